/*
 * Drives the password dialog through AskNewPassword(), which gives back the confirmed password or
 * an empty text. Each script types into the first box until eight accepted characters bring up the
 * second, repeats the password there, and then presses a button or closes the dialog. On agreement
 * cmdOK is enabled; on a mismatch the dialog reports it and returns to an empty first box. The
 * checks follow the counters, the visible box, the focus and the returned text.
 */
#include "access/frmpsword.h"
#include "core/globals.h"
#include "loginhelpers.h"
#include "support/testenv.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace logintest;

namespace {
// The result is a plain QWidget, so it can be handed to type(), compose() and the mouse and key
// helpers whatever the control is.
QWidget* w(QDialog* d, const char* name) { return child<QWidget>(d, QString::fromLatin1(name)); }
QString labelText(QDialog* d, const char* name) { return child<QLabel>(d, QString::fromLatin1(name))->text(); }
const QString kMismatch = QStringLiteral("Las 2 contraseñas no coinciden. Favor de volver a escribirlas.");
} // namespace

// Test methods have to be private slots, and nothingHandedBack_data() feeds its rows to
// nothingHandedBack() by the shared name.
class PsWordTest : public logintest::LoginTest {
    Q_OBJECT
private slots:
    void firstAndSecondEntry()
    {
        mirvotest::windows().expect("frmPsWord", [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Mirvo"));
            QCOMPARE(labelText(d, "LblInfo"),
                     QStringLiteral(" Escriba la contraseña de exactamente 8 letras y/o números "));
            QCOMPARE(labelText(d, "LblPsWrd1"), QStringLiteral(" Escriba aquí su contraseña "));
            QVERIFY(!w(d, "TextPsWrd2")->isVisible());
            QVERIFY(!w(d, "cmdOK")->isEnabled());
            QVERIFY(!w(d, "lblPwdrActived")->isVisible());
            QTest::keyClick(w(d, "TextPsWrd1"), Qt::Key_Backspace); // empty: nothing changes
            QCOMPARE(labelText(d, "lblNum1"), QStringLiteral("0"));
            // Eight keys are sent but just "A", "b", "ñ" and "1" count, so the counter stops at 4
            // and the dialog stays on the first box.
            type(w(d, "TextPsWrd1"), QStringLiteral("Ab -.*ñ1"));
            QCOMPARE(labelText(d, "lblNum1"), QStringLiteral("4")); // blank, "-", "." and "*" ignored
            QCOMPARE(child<QLineEdit>(d, "TextPsWrd1")->text(), QStringLiteral("****"));
            // One letter is added and taken back, leaving four. "CDEZ" then brings the count to
            // eight, which switches to the second box without a further key.
            type(w(d, "TextPsWrd1"), "x");
            QTest::keyClick(w(d, "TextPsWrd1"), Qt::Key_Backspace);
            type(w(d, "TextPsWrd1"), "CDEZ");
            QVERIFY(!w(d, "TextPsWrd1")->isVisible());
            QVERIFY(w(d, "TextPsWrd2")->isVisible());
            QCOMPARE(labelText(d, "LblPsWrd2"), QStringLiteral(" Escriba aquí nuevamente su contraseña "));
            // The repeated text shows what the first box really held: "Abñ1" followed by "CDEZ",
            // without the ignored signs or the deleted "x".
            type(w(d, "TextPsWrd2"), QStringLiteral("Abñ1CDEZ"));
            QCOMPARE(labelText(d, "LblInfo"), QStringLiteral(" Escriba y guarde en un lugar seguro la contraseña "));
            QVERIFY(w(d, "lblPwdrActived")->isVisible());
            QVERIFY(w(d, "cmdOK")->isEnabled());
            type(w(d, "TextPsWrd2"), "Q"); // after the confirmation keys change nothing
            QTest::keyClick(w(d, "TextPsWrd2"), Qt::Key_Backspace);
            QTest::mouseClick(w(d, "cmdOK"), Qt::LeftButton);
        });
        // The box showed just stars, so the returned text is what proves that the real characters,
        // with their capitals and the accented letter, were kept.
        QCOMPARE(AskNewPassword(), QStringLiteral("Abñ1CDEZ"));
    }

    // Accented letters typed with dead keys come as composed text: they count and show "*".
    void composedLettersCount()
    {
        mirvotest::windows().expect("frmPsWord", [](QDialog* d) {
            type(w(d, "TextPsWrd1"), "Ab");
            // Two typed letters and three accepted out of the four composed ones give 5. The lone
            // accent is dropped without spoiling the letters around it, and "123" then completes
            // the eight.
            compose(w(d, "TextPsWrd1"), QStringLiteral("á´éÜ"));
            QCOMPARE(labelText(d, "lblNum1"), QStringLiteral("5")); // "´" is no password letter
            QCOMPARE(child<QLineEdit>(d, "TextPsWrd1")->text(), QStringLiteral("*****"));
            type(w(d, "TextPsWrd1"), "123");
            type(w(d, "TextPsWrd2"), "Ab");
            compose(w(d, "TextPsWrd2"), QStringLiteral("áéÜ"));
            type(w(d, "TextPsWrd2"), "123");
            QVERIFY(w(d, "cmdOK")->isEnabled());
            QTest::mouseClick(w(d, "cmdOK"), Qt::LeftButton);
        });
        QCOMPARE(AskNewPassword(), QStringLiteral("AbáéÜ123"));
    }

    void mismatchStartsAgain()
    {
        mirvotest::boxes().expectMessage(kMismatch);
        mirvotest::windows().expect("frmPsWord", [](QDialog* d) {
            type(w(d, "TextPsWrd1"), "PASSWORD");
            type(w(d, "TextPsWrd2"), "password"); // other capitals: a mismatch here
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Information));
            QVERIFY(w(d, "TextPsWrd1")->isVisible());
            QVERIFY(!w(d, "TextPsWrd2")->isVisible());
            QCOMPARE(child<QLineEdit>(d, "TextPsWrd1")->text(), QString());
            // Both counters go back to zero, so nothing of the first attempt can count towards the
            // second. The same dialog then accepts a new pair.
            QCOMPARE(labelText(d, "lblNum1"), QStringLiteral("0"));
            QCOMPARE(labelText(d, "lblNum2"), QStringLiteral("0"));
            QVERIFY(!w(d, "cmdOK")->isEnabled());
            type(w(d, "TextPsWrd1"), "password");
            type(w(d, "TextPsWrd2"), "password");
            QTest::mouseClick(w(d, "cmdOK"), Qt::LeftButton);
        });
        QCOMPARE(AskNewPassword(), QStringLiteral("password"));
    }

    // Typed without the mouse: the focus goes from the first entry to the second, back to the first
    // after a mismatch, and to "Aceptar" once both agree; Enter then hands the password back.
    void keyboardAlone()
    {
        mirvotest::boxes().expectMessage(kMismatch);
        mirvotest::windows().expect("frmPsWord", [](QDialog* d) {
            // The window has to be active before the focus can be checked, as
            // QApplication::focusWidget() reports the focus of the active window.
            QVERIFY(mirvotest::activate(d));
            QCOMPARE(QApplication::focusWidget(), w(d, "TextPsWrd1"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // nothing to accept yet
            QVERIFY(d->isVisible());
            type(QApplication::focusWidget(), "CLAVE123");
            QCOMPARE(QApplication::focusWidget(), w(d, "TextPsWrd2"));
            type(QApplication::focusWidget(), "CLAVE124");
            QCOMPARE(QApplication::focusWidget(), w(d, "TextPsWrd1"));
            // The same call twice goes to two different boxes: the eighth character of the first
            // moves the focus to TextPsWrd2, and focusWidget() is asked again for the second.
            type(QApplication::focusWidget(), "CLAVE123");
            type(QApplication::focusWidget(), "CLAVE123");
            QCOMPARE(QApplication::focusWidget(), w(d, "cmdOK"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(AskNewPassword(), QStringLiteral("CLAVE123"));
    }

    void nothingHandedBack_data()
    {
        QTest::addColumn<bool>("confirmFirst");
        QTest::addColumn<bool>("byClosing");
        // The last two rows reach an enabled cmdOK first, so they prove that a confirmed password
        // is handed back just by accepting it.
        QTest::newRow("Cancelar at once") << false << false;
        QTest::newRow("Cancelar after the confirmation") << true << false;
        QTest::newRow("closed after the confirmation") << true << true;
    }
    void nothingHandedBack()
    {
        QFETCH(bool, confirmFirst);
        QFETCH(bool, byClosing);
        Prog().MasterKey = "untouched";
        mirvotest::windows().expect("frmPsWord", [&](QDialog* d) {
            if (confirmFirst) {
                type(w(d, "TextPsWrd1"), "PASSWORD");
                type(w(d, "TextPsWrd2"), "PASSWORD");
            }
            // Closing the window takes a different path from cmdCancel, and both must drop the
            // password.
            if (byClosing)
                d->close();
            else
                QTest::mouseClick(w(d, "cmdCancel"), Qt::LeftButton);
        });
        // QCOMPARE treats a null and an empty QString as equal, so this check does not tell one
        // from the other.
        QCOMPARE(AskNewPassword(), QString());
        // The dialog just returns its result; storing it is the caller's work, so a preset master
        // password has to stay as it was.
        QCOMPARE(Prog().MasterKey, QStringLiteral("untouched"));
    }
};
MIRVO_TEST_CLASS(PsWordTest)
#include "tst_psword.moc"
