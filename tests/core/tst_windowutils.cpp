/*
 * Runs the progress window and the window helpers against live Qt widgets and checks what is left
 * on screen or passed back. Message boxes, modal windows and the desktop opener go through test
 * hooks, so a test queues the expected answer first, calls the helper, then reads what was
 * recorded. The helpers keep state between calls (last percent, window factory, opener), which is
 * why init() resets it and tests that install a lambda take it out again.
 */
#include "core/globals.h"
#include "core/windowutils.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/desktopopen.h"
#include "platform/sys/doevents.h"
#include "platform/sys/vberror.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/vberrors.h"
#include "support/testmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window whose closing can be turned down: ignoring the event makes QWidget::close() return
// false and leaves the window visible.
class Stubborn : public QWidget {
public:
    bool refuse = true;
    void closeEvent(QCloseEvent* event) override
    {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};
} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Unloading does not forget the last percent drawn (see lastPercentSurvivesTheWindow), so
        // ResetShowProgress() is needed too; otherwise a test that repeats the previous test's
        // percent would draw nothing.
        UnloadProgressWindow();
        ResetShowProgress();
        ResetProgramState();
        mirvotest::windows().reset();
    }
    // init() already clears up before the next test; this covers the last one, whose window would
    // otherwise outlive the class.
    void cleanup() { UnloadProgressWindow(); }

    void loadingShowsTextAndHidesBar()
    {
        Prog().HideProgressBar = true;
        Prog().ProgressText = QStringLiteral("Inicializando...");
        FrmSowProcess* window = ShowProgressWindow();
        QCOMPARE(mirvotest::windows().shown(), QStringList{QStringLiteral("frmSowProcess")});
        QCOMPARE(window->windowTitle(), QStringLiteral("Mirvo"));
        QCOMPARE(window->lblTrabajando->text(), QStringLiteral("Inicializando..."));
        // isHidden() reports an explicit hide of the bar itself, whereas !isVisible() would also
        // be true if just the parent were not shown.
        QVERIFY(window->ProgressBar->isHidden());
        // The request to hide the bar is used up by one showing, so the next window has its bar
        // again.
        QVERIFY(!Prog().HideProgressBar);
        QVERIFY(!window->isModal());
    }

    void barShownByDefault()
    {
        Prog().ProgressText = QStringLiteral("Procesando datos...");
        FrmSowProcess* window = ShowProgressWindow();
        QVERIFY(!window->ProgressBar->isHidden());
        QCOMPARE(window->ProgressBar->minimum(), 0);
        QCOMPARE(window->ProgressBar->maximum(), 100);
    }

    void percentIsClamped_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("shown");
        QTest::newRow("150") << 150 << 100;
        QTest::newRow("-5 after 50") << -5 << 0;
        QTest::newRow("42") << 42 << 42;
    }
    void percentIsClamped()
    {
        QFETCH(int, given);
        QFETCH(int, shown);
        // The first call makes the window and leaves 50 in it, so that -5, clamped to 0, is a
        // change. Without it a first 0 would create no window and ProgressWindow() below would be
        // null.
        int start = 50;
        ShowProgress(start);
        int percent = given;
        ShowProgress(percent);
        // ShowProgress() takes its argument by reference and writes the clamped value back: 150
        // comes back as 100.
        QCOMPARE(percent, shown);
        QCOMPARE(ProgressWindow()->ProgressBar->value(), shown);
    }

    // Events are pumped when the percent changes, not per call: ten calls with 30 raise
    // DoEventsCount() by one.
    void samePercentDrawsOnce()
    {
        const int before = DoEventsCount();
        for (int i = 0; i < 10; ++i) {
            int percent = 30;
            ShowProgress(percent);
        }
        QCOMPARE(DoEventsCount(), before + 1);
    }

    // After a reset, 0 counts as no change, so not even the window is created.
    void firstZeroDrawsNothing()
    {
        int percent = 0;
        ShowProgress(percent);
        QVERIFY(!ProgressWindow());
    }

    // The last percent is kept outside the window. Repeating 60 after the unload is therefore no
    // change: no new window and no event pumping.
    void lastPercentSurvivesTheWindow()
    {
        int percent = 60;
        ShowProgress(percent);
        UnloadProgressWindow();
        const int before = DoEventsCount();
        ShowProgress(percent);
        QVERIFY(!ProgressWindow());
        QCOMPARE(DoEventsCount(), before);
    }
};

class WindowUtilsTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    void init()
    {
        // Must come first: m_home is read from AppFolder() after the base class has prepared the
        // folder.
        FreshFolderTest::init();
        m_home = AppFolder();
        SetHelpFile(QString());
        m_opened.clear();
        // The lambda reads m_viewerWorks when it is called, so a test can make the viewer fail
        // after init(). It captures this, hence the removal in cleanup().
        SetDesktopOpener([this](const QUrl& url) {
            m_opened.append(url);
            return m_viewerWorks;
        });
        m_viewerWorks = true;
    }
    void cleanup()
    {
        SetDesktopOpener(nullptr);
        FreshFolderTest::cleanup();
    }

    void helpFileOpensAsSpelledOnDisk()
    {
        // The temporary QFile creates an empty file and closes it at the end of the statement; the
        // name is all that ShowHelp() needs here.
        QFile(m_home + "MIRVO.CHM").open(QIODevice::WriteOnly);
        ShowHelp(nullptr);
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_home + "MIRVO.CHM")});
    }

    void anotherHelpFileOfTheProgramFolder()
    {
        QFile(m_home + "mirvo.pdf").open(QIODevice::WriteOnly);
        ShowHelp(nullptr);
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_home + "mirvo.pdf")});
    }

    void noHelpFileReachesTheCaller()
    {
        QCOMPARE(mirvotest::VbErrorNumberOf([] { ShowHelp(nullptr); }), vberr::FileNotFound);
        QVERIFY(m_opened.isEmpty());
    }

    // The file exists but the opener returns false, which must give a different error number from
    // a missing file.
    void viewerThatFailsReachesTheCaller()
    {
        QFile(m_home + "Mirvo.chm").open(QIODevice::WriteOnly);
        m_viewerWorks = false;
        QCOMPARE(mirvotest::VbErrorNumberOf([] { ShowHelp(nullptr); }), vberr::InvalidProcedureCall);
    }

    void unloadAllStopsAtARefusal()
    {
        // Set to true so that the check below proves UnloadAllForms() switches it off.
        QApplication::setQuitOnLastWindowClosed(true);
        // These windows live on the stack, so UnloadAllForms() may close them but must not delete
        // them.
        QWidget first;
        Stubborn main;
        QWidget last;
        first.show();
        main.show();
        last.show();
        UnloadAllForms();
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        QVERIFY(main.isVisible()); // refused: the walk stops there
        main.refuse = false;
        UnloadAllForms();
        QVERIFY(!first.isVisible());
        QVERIFY(!main.isVisible());
        QVERIFY(!last.isVisible());
    }

    void drugWindowIsNewAtEachOpening()
    {
        // A QPointer turns null when its dialog is destroyed, which is how the test sees that
        // neither window is left behind.
        QList<QPointer<QDialog>> made;
        SetFarmacosWindowFactory([&made] {
            auto* window = new QDialog;
            window->setObjectName(QStringLiteral("frmFarmacos"));
            made << window;
            return window;
        });
        QStringList seen;
        // Reads the mark before setting it: a reused window would report "yes" at the second
        // opening instead of an empty string.
        const auto step = [&seen](QDialog* window) {
            seen << window->property("opened").toString();
            window->setProperty("opened", QStringLiteral("yes"));
            window->accept();
        };
        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), step).expect(QStringLiteral("frmFarmacos"), step);
        ShowFarmacosModal();
        ShowFarmacosModal();
        // The factory holds a reference to the local list, so it must be gone before this method
        // returns.
        SetFarmacosWindowFactory(nullptr);
        // Each opening starts from a fresh window, and none is left behind.
        QCOMPARE(seen, QStringList({QString(), QString()}));
        QCOMPARE(made.size(), 2);
        QVERIFY(!made[0] && !made[1]);
        ShowFarmacosModal(); // no drug window registered: nothing is shown
    }

    void centring_data()
    {
        QTest::addColumn<QRect>("reference");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        // Horizontally the spare width is halved, 100 + (1000 - 200) / 2 = 500; vertically 40% of
        // the spare height goes above, 50 + (500 - 100) * 0.4 = 210.
        QTest::newRow("smaller form") << QRect(100, 50, 1000, 500) << QSize(200, 100) << QPoint(500, 210);
        // Spare width 801 gives 400.5, rounded to the even 400; in the next row 803 gives 401.5,
        // rounded to 402.
        QTest::newRow("half to even, down") << QRect(0, 0, 1001, 500) << QSize(200, 100) << QPoint(400, 160);
        QTest::newRow("half to even, up") << QRect(0, 0, 1003, 500) << QSize(200, 100) << QPoint(402, 160);
        // No clamping to the reference: (300 - 500) / 2 = -100 and (200 - 400) * 0.4 = -80.
        QTest::newRow("larger form goes negative") << QRect(0, 0, 300, 200) << QSize(500, 400) << QPoint(-100, -80);
    }
    void centring()
    {
        QFETCH(QRect, reference);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QWidget ref;
        QWidget form;
        ref.setGeometry(reference);
        form.resize(size);
        ref.show();
        form.show();
        CenterForm(&form, &ref);
        // Compares the distance between the two frames and adds the nominal origin back, so a
        // shift or frame the platform gives the reference window does not matter.
        QCOMPARE(form.frameGeometry().topLeft() - ref.frameGeometry().topLeft() + reference.topLeft(), expected);
        QCOMPARE(form.size(), size);
    }

    void tabStopsOff()
    {
        QWidget form;
        auto* text = new QLineEdit(&form);
        auto* button = new QPushButton(QStringLiteral("Aceptar"), &form);
        // Same type as the button above, yet it keeps its tab stop: the exemption goes by the
        // object name.
        auto* menuLike = new QPushButton(&form);
        menuLike->setObjectName(QStringLiteral("mnuArchivo"));
        auto* label = new QLabel(QStringLiteral("Nombre"), &form);
        DisableTabStops(&form);
        QVERIFY(!(text->focusPolicy() & Qt::TabFocus));
        QVERIFY(text->focusPolicy() & Qt::ClickFocus); // still takes a click
        QVERIFY(!(button->focusPolicy() & Qt::TabFocus));
        QVERIFY(menuLike->focusPolicy() & Qt::TabFocus);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }

    void stretchWidePictureIntoSquare()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* source = new QLabel(&window);
        auto* target = new QLabel(&window);
        auto* fullScreen = new QPushButton(&window);
        // StretchPicture() is not handed this button, so the name is what connects them. It starts
        // disabled to make the enabling visible.
        fullScreen->setObjectName(QStringLiteral("cmdFullScr"));
        fullScreen->setEnabled(false);
        layout->addWidget(fullScreen);
        QPixmap picture(200, 100);
        picture.fill(Qt::red);
        source->setPixmap(picture);
        // The window is never shown, so the layout would not size the target; the fixed size gives
        // the drawing its 100 x 100.
        target->setFixedSize(100, 100);
        StretchPicture(source, target);
        const QImage drawn = target->pixmap().toImage();
        QCOMPARE(drawn.size(), QSize(100, 100));
        // Fills the width, equal bands above and below.
        QCOMPARE(drawn.pixelColor(50, 50), QColor(Qt::red));
        // 200 x 100 scaled to width 100 is 50 high, leaving bands of 25: rows 25 to 74 are red.
        // Rows 26 and 73 sit just inside those edges, 10 and 90 in the bands.
        QCOMPARE(drawn.pixelColor(0, 26), QColor(Qt::red));
        QCOMPARE(drawn.pixelColor(99, 73), QColor(Qt::red));
        QVERIFY(drawn.pixelColor(50, 10) != QColor(Qt::red));
        QVERIFY(drawn.pixelColor(50, 90) != QColor(Qt::red));
        QVERIFY(fullScreen->isEnabled());
    }

    void stretchWithoutPictureReports()
    {
        QWidget window;
        auto* source = new QLabel(&window);
        auto* target = new QLabel(&window);
        auto* fullScreen = new QPushButton(&window);
        fullScreen->setObjectName(QStringLiteral("cmdFullScr"));
        fullScreen->setEnabled(false);
        // With no picture the failure is reported in a box and StretchPicture() returns normally;
        // the box has to be queued before the call.
        mirvotest::boxes().expectMessage(
            QStringLiteral("Existe un error al estrechar la imagen, \r\nError Nº 11 = División por cero."));
        StretchPicture(source, target);
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::OKOnly | vb::Critical));
        QVERIFY(!fullScreen->isEnabled());
    }

private:
    QString m_home;
    // Filled by the opener installed in init(), in call order.
    QList<QUrl> m_opened;
    bool m_viewerWorks = true;
};

MIRVO_TEST_CLASS(ProgressWindowTest)
MIRVO_TEST_CLASS(WindowUtilsTest)
#include "tst_windowutils.moc"
