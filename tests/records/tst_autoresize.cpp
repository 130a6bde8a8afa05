/*
 * Checks that AutoResize places a window's controls, and sizes their fonts, from the layout that
 * CaptureLayout recorded. Each test builds its own Host, which shows a 400 x 300 window and
 * captures it, then resizes that window and compares the controls with values worked out from the
 * captured ones. Further tests cover the minimum outer size, the disabled state, the kept aspect
 * ratio and a second capture.
 */
#include "records/autoresize.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <memory>

namespace {
// A window of 400 x 300 with a button, a frame holding a label, the note box, a control
// tagged "NO" and a docked status bar.
struct Host {
    // Owns the controls below through Qt's parent links (inner through frame), so the raw pointers
    // are good only while the Host lives.
    std::unique_ptr<QWidget> window{new QWidget};
    QPushButton* button;
    QFrame* frame;
    QLabel* inner;
    QTextEdit* note;
    QLabel* untouched;
    AutoResize* resize;

    Host()
    {
        window->resize(400, 300);
        button = new QPushButton(QStringLiteral("Aceptar"), window.get());
        button->setGeometry(10, 20, 100, 30);
        QFont f = button->font();
        // A fixed size of 10 points makes the expected fonts plain: 20 when doubled, 5 when
        // halved.
        f.setPointSizeF(10);
        button->setFont(f);
        frame = new QFrame(window.get());
        frame->setGeometry(200, 100, 150, 100);
        inner = new QLabel(QStringLiteral("Dentro"), frame);
        // Relative to the frame, not the window; the same ratios still apply, so x 5 becomes 10 at
        // double width.
        inner->setGeometry(5, 10, 60, 20);
        inner->setFont(f);
        note = new QTextEdit(window.get());
        note->setObjectName(QStringLiteral("txtHistory"));
        note->setGeometry(10, 200, 180, 80);
        note->setFont(f);
        untouched = new QLabel(window.get());
        // The tag keeps this label out of the layout: five controls exist, yet LayoutCount gives
        // 4.
        untouched->setProperty(AutoResize::TagProperty, QStringLiteral("NO"));
        untouched->setGeometry(1, 1, 5, 5);
        resize = new AutoResize(window.get());
        // Minimums are set in twips. 100 pixels lies below the smallest size the scaling rows ask
        // for, 200 x 150, so it does not disturb them.
        resize->setWMin(100 * AutoResize::TwipsPerPixel);
        resize->setHMin(100 * AutoResize::TwipsPerPixel);
        window->resize(400, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Must come last, with the window exposed at 400 x 300 and the controls in place: these
        // sizes are the base of every later ratio.
        resize->CaptureLayout();
    }
    void resizeInner(int w, int h)
    {
        window->resize(w, h);
        // Lets the event loop deliver the resize before the caller compares anything.
        QTest::qWait(20);
    }
};
} // namespace

class AutoResizeTest : public QObject {
    Q_OBJECT
private slots:
    void scalesWithTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("fontRatio");
        // The font follows the smaller of the two ratios: 800 x 300 gives 2.0 and 1.0, so 1.0; 400
        // x 450 gives 1.0 and 1.5, so 1.0 again.
        QTest::newRow("doubled") << 800 << 600 << 2.0;
        QTest::newRow("only wider") << 800 << 300 << 1.0;
        QTest::newRow("only taller") << 400 << 450 << 1.0;
        QTest::newRow("halved") << 200 << 150 << 0.5;
    }
    void scalesWithTheWindow()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, fontRatio);
        Host host;
        QCOMPARE(host.resize->LayoutCount(), 4); // button, frame, label inside, note box
        host.resizeInner(width, height);
        // The divisors are floating point, as 200 / 400 in integers would be 0. Position and size
        // are rounded separately: halved, the inner label's x is 2.5 and becomes 3.
        const double wr = width / 400.0, hr = height / 300.0;
        QCOMPARE(host.button->geometry(), QRect(qRound(10 * wr), qRound(20 * hr), qRound(100 * wr), qRound(30 * hr)));
        QCOMPARE(host.frame->geometry(), QRect(qRound(200 * wr), qRound(100 * hr), qRound(150 * wr), qRound(100 * hr)));
        QCOMPARE(host.inner->geometry(), QRect(qRound(5 * wr), qRound(10 * hr), qRound(60 * wr), qRound(20 * hr)));
        QCOMPARE(host.button->font().pointSizeF(), 10 * fontRatio);
        QCOMPARE(host.inner->font().pointSizeF(), 10 * fontRatio);
        // The note box is placed like the others but keeps its font.
        QCOMPARE(host.note->geometry().topLeft(), QPoint(qRound(10 * wr), qRound(200 * hr)));
        QCOMPARE(host.note->font().pointSizeF(), 10.0);
        QCOMPARE(host.untouched->geometry(), QRect(1, 1, 5, 5));
    }
    void sizesNeverDrift()
    {
        Host host;
        // The odd sizes run from 523 x 311 to 671 x 403 and force rounding. Scaling from the
        // current geometry would pile up those errors; scaling from the recorded one comes back
        // exactly.
        for (int i = 0; i < 5; ++i) {
            host.resizeInner(523 + i * 37, 311 + i * 23);
            host.resizeInner(400, 300);
        }
        QCOMPARE(host.button->geometry(), QRect(10, 20, 100, 30));
        QCOMPARE(host.button->font().pointSizeF(), 10.0);
    }
    void minimumSizeHolds()
    {
        Host host;
        // In twips, 15 to the pixel: 12030 is 802 pixels and 8550 is 570, both above the 300 x 200
        // asked for below.
        host.resize->setWMin(12030);
        host.resize->setHMin(8550);
        host.resizeInner(300, 200);
        // The minimum is compared with the outer size, title bar and borders included.
        const QRect outer = host.window->frameGeometry();
        QVERIFY2(outer.width() >= 12030 / 15 && outer.height() >= 8550 / 15,
                 qPrintable(QStringLiteral("%1 x %2").arg(outer.width()).arg(outer.height())));
    }
    void disabledDoesNothing()
    {
        Host host;
        host.resize->setEnabled(false);
        // A minimum of 802 pixels must not widen the window either while the object is disabled.
        host.resize->setWMin(12030);
        host.resizeInner(300, 200);
        QCOMPARE(host.window->width(), 300);
        QCOMPARE(host.button->geometry(), QRect(10, 20, 100, 30));
    }
    void keepsAspectRatio()
    {
        Host host;
        host.resizeInner(800, 600);
        host.resize->setKeepAspectRatio(true);
        // What the desktop's borders and title bar add to the client size; zero where there are
        // none.
        const QSize frame = host.window->frameGeometry().size() - host.window->size();
        // The ratio is height over width of the outer window: 600 / 800 = 0.75 if there is no
        // frame.
        QCOMPARE(host.resize->AspectRatioValue(), double(600 + frame.height()) / (800 + frame.width()));
        host.resize->setAspectRatioValue(0.75);
        // Makes the outer width exactly 1000, so the height must become 1000 x 0.75 = 750 whatever
        // height was asked.
        host.resizeInner(1000 - frame.width(), 600);
        QCOMPARE(host.window->frameGeometry().height(), 750);
        host.resize->setKeepAspectRatio(false);
        QCOMPARE(host.resize->AspectRatioValue(), 0.0);
    }
    void recordsAfreshAtEveryLoad()
    {
        Host host;
        host.resizeInner(800, 600);
        new QPushButton(host.window.get()); // a control added before the next load
        host.resize->CaptureLayout();
        // The four controls of the Host and the new button. Adding to the first record instead of
        // replacing it would give 9.
        QCOMPARE(host.resize->LayoutCount(), 5);
    }
};

MIRVO_TEST_CLASS(AutoResizeTest)
#include "tst_autoresize.moc"
