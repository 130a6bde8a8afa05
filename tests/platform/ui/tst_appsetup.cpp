// Enter on a focused button: clicks it in a window, goes to the default button in a dialog.
// An access key moves the focus to its button first: the box left checks itself and may keep
// the focus, and then the button is not clicked.
#include "platform/ui/appsetup.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Puts two buttons side by side, one with the focus and one the default, so that the button
// clicked tells which rule Enter followed.
class EnterOnButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void enterOnAFocusedButton_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("window, Enter") << false << int(Qt::Key_Return) << 0 << "focused";
        // The keypad's Enter is a key of its own and carries KeypadModifier, so that modifier must
        // not block the click as Shift does in the next row.
        QTest::newRow("window, keypad Enter") << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "focused";
        // An empty text means that neither button may be clicked.
        QTest::newRow("window, Shift+Enter") << false << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "";
        QTest::newRow("dialog, Enter") << true << int(Qt::Key_Return) << 0 << "default";
    }
    void enterOnAFocusedButton()
    {
        QFETCH(bool, dialog);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, clicked);
        std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        auto* layout = new QHBoxLayout(window.get());
        auto* focused = new QPushButton(QStringLiteral("&Activar"));
        auto* byDefault = new QPushButton(QStringLiteral("C&ontinuar"));
        layout->addWidget(focused);
        layout->addWidget(byDefault);
        // Buttons in a dialog are auto-default by default, and one with the focus would then take
        // Enter for itself. Turning this off leaves byDefault as the only default button.
        for (QPushButton* b : {focused, byDefault})
            b->setAutoDefault(false);
        byDefault->setDefault(true);
        // Clicks are appended, so a button clicked twice gives "focusedfocused" and fails the
        // comparison too.
        QString got;
        connect(focused, &QPushButton::clicked, [&] { got += QStringLiteral("focused"); });
        connect(byDefault, &QPushButton::clicked, [&] { got += QStringLiteral("default"); });
        window->show();
        // Keyboard focus exists only in an active window, so this wait has to come before
        // setFocus().
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(got, clicked);
    }
};

MIRVO_TEST_CLASS(EnterOnButtonsTest)

namespace {
// A box whose leaving check refuses an empty text: it takes the focus back, at once or once the
// event loop runs again, as the program's boxes do.
class CheckedBox : public QLineEdit {
public:
    bool deferred = false;
    // Must point to a list before the box first loses the focus: focusOutEvent writes through it
    // unconditionally.
    QStringList* log = nullptr;

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        // The base class finishes its own handling first, because the check below may give the
        // focus back to the box before this function returns.
        QLineEdit::focusOutEvent(event);
        // Switching windows or opening a popup menu is not leaving the box, so the text is not
        // checked then.
        if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
        *log << QStringLiteral("check ") + text();
        if (!text().isEmpty()) return;
        // The timer fires on the next turn of the event loop, so until then the focus really is on
        // the other widget. Having the box as its context, it is dropped if the box is destroyed
        // first.
        if (deferred)
            QTimer::singleShot(0, this, [this] { setFocus(); });
        else
            setFocus();
    }
};
} // namespace

class AccessKeysTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the rows, which all count on the access key moving the focus ahead of the
    // click.
    void initTestCase() { MoveFocusOnAccessKeys(); }

    void accessKeyRunsTheLeavingCheckFirst_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deferred");
        QTest::addColumn<QStringList>("log");
        // Alt+G takes the focus from the box, which logs "check Rex" and lets it go; the click
        // then finds the focus on the button. With an empty text the log ends after "check ", as
        // the box takes the focus back.
        QTest::newRow("accepted") << "Rex" << false << QStringList{"check Rex", "clicked, focus on button"};
        QTest::newRow("refused") << "" << false << QStringList{"check "};
        // The hard case: the button holds the focus for a moment before the box takes it back, so
        // a click made at once would come too early.
        QTest::newRow("refused a moment later") << "" << true << QStringList{"check "};
    }
    void accessKeyRunsTheLeavingCheckFirst()
    {
        QFETCH(QString, typed);
        QFETCH(bool, deferred);
        QFETCH(QStringList, log);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* box = new CheckedBox;
        auto* save = new QPushButton(QStringLiteral("&Guardar"));
        layout->addWidget(box);
        layout->addWidget(save);
        QStringList got;
        box->log = &got;
        box->deferred = deferred;
        connect(save, &QPushButton::clicked, [&] {
            got << (save->hasFocus() ? QStringLiteral("clicked, focus on button") : QStringLiteral("clicked"));
        });
        window.show();
        QVERIFY(mirvotest::activate(&window));
        box->setFocus();
        box->setText(typed);
        mirvotest::accessKey(&window, Qt::Key_G);
        // Lets the event loop run, so that a late refusal or click happens before the log is
        // compared.
        QTest::qWait(150);
        QCOMPARE(got, log);
        QCOMPARE(QApplication::focusWidget(), typed.isEmpty() ? static_cast<QWidget*>(box) : save);
        // The button that has the focus already is clicked at once.
        if (!typed.isEmpty()) {
            // No box is left this time, so no check is logged, and the click must have happened
            // when accessKey returns: nothing waits before the comparison.
            got.clear();
            mirvotest::accessKey(&window, Qt::Key_G);
            QCOMPARE(got, QStringList{"clicked, focus on button"});
        }
    }
};

MIRVO_TEST_CLASS(AccessKeysTest)

// An Alt+letter that is no access key of the window does nothing: no box types its letter, in
// a window or a dialog, while the keys that are access keys still act.
class UnmatchedAccessKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpSpanishApplication(); }

    // Two kinds of window times three kinds of box give six rows, named like "dialog, plain".
    void anAltLetterWithoutAKeyTypesNothing_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("box");
        for (bool dialog : {false, true})
            for (const char* box : {"line", "plain", "rich"})
                QTest::addRow("%s, %s", dialog ? "dialog" : "window", box) << dialog << QString::fromLatin1(box);
    }
    void anAltLetterWithoutAKeyTypesNothing()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, box);
        std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        auto* layout = new QHBoxLayout(window.get());
        QWidget* edit = box == QLatin1String("line")    ? static_cast<QWidget*>(new QLineEdit)
                        : box == QLatin1String("plain") ? static_cast<QWidget*>(new QPlainTextEdit)
                                                        : static_cast<QWidget*>(new QTextEdit);
        // The only access key in the window is C, so G and 5 match nothing.
        auto* store = new QPushButton(QStringLiteral("A&ctualizar"));
        layout->addWidget(edit);
        layout->addWidget(store);
        int stored = 0;
        connect(store, &QPushButton::clicked, [&] { ++stored; });
        window->show();
        QVERIFY(mirvotest::activate(window.get()));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("Perro"));
        for (Qt::Key key : {Qt::Key_G, Qt::Key_5})
            mirvotest::accessKey(window.get(), key);
        // Shift held along with Alt must not let the letter through either.
        QTest::keyClick(edit->windowHandle(), Qt::Key_G, Qt::AltModifier | Qt::ShiftModifier);
        // QLineEdit keeps its text in the property "text", the two multi-line boxes in
        // "plainText".
        const QString text = edit->property(box == QLatin1String("line") ? "text" : "plainText").toString();
        QCOMPARE(text, QStringLiteral("Perro"));
        QCOMPARE(stored, 0);
        // The matching key must still click, and only once. Without this step, a window that
        // swallowed all Alt keys would pass.
        mirvotest::accessKey(window.get(), Qt::Key_C);
        QTest::qWait(150);
        QCOMPARE(stored, 1);
    }
};

MIRVO_TEST_CLASS(UnmatchedAccessKeysTest)
#include "tst_appsetup.moc"
