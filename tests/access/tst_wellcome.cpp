/*
 * The login window is driven with clicks, keys and composed letters over settings written
 * beforehand, and the outcome is read from ShowLoginWindow, ProgramEnded and Prog(). What happens
 * inside a window is queued before the call that opens it, because that call returns only when the
 * window has closed; windows opened from within it are queued inside the outer script. A stored
 * master password makes the window open as a login prompt, otherwise it opens as a welcome. The
 * scripts must also bring each window to a close, by "Continuar", by cancelling, by closing it or
 * by a third wrong password.
 */
#include "access/credentials.h"
#include "access/frmwellcome.h"
#include "core/globals.h"
#include "loginhelpers.h"
#include "platform/sys/endprogram.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/settingsbackend.h"
#include "support/testenv.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace logintest;

namespace {
// Passwords have eight characters. The window checks the entry as soon as the eighth is typed, so
// the tests press no key to submit it; seven characters count as a damaged master password.
const QString kMaster = QStringLiteral("ABCDEFGH");
// Each record is name, "-", password, "*", level. Level 1 gives full access and level 2 does not.
// The position here is also the index in cboUsers, and the third record brings letters outside
// ASCII into both name and password.
const QStringList kUsers = {QStringLiteral("Ana-ANAPASS1*1"), QStringLiteral("Bob-bobpass2*2"),
                            QStringLiteral("Íñigo-ñáéíóúÜÑ*2")};

QWidget* w(QDialog* d, const char* name) { return child<QWidget>(d, QString::fromLatin1(name)); }
QString frameTitle(QDialog* d) { return child<QGroupBox>(d, "fraWellcome")->title(); }
void click(QDialog* d, const char* name) { QTest::mouseClick(w(d, name), Qt::LeftButton); }
void chooseUser(QDialog* d, int index)
{
    // Starts from the current entry: from -1, index 1 takes two presses, and index -1 takes none.
    // It moves only downwards, and the index must exist, since Down on the last entry changes
    // nothing and the loop would not end.
    auto* combo = child<QComboBox>(d, "cboUsers");
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
}
void typePassword(QDialog* d, const QString& text) { type(w(d, "txtPsWrd"), text); }

// The login prompt is up: the user list and the password entry, no Continuar.
void checkLoginPrompt(QDialog* d)
{
    // The title alone does not prove the prompt, because the face after a master login has the
    // same one. The visible entry and the three disabled keys tell them apart.
    QCOMPARE(frameTitle(d), QStringLiteral("Contraseña"));
    QVERIFY(!w(d, "lblInfo")->isVisible());
    QVERIFY(w(d, "cboUsers")->isVisible());
    QVERIFY(w(d, "txtPsWrd")->isVisible());
    QVERIFY(!w(d, "cmdCP")->isVisible());
    QVERIFY(!w(d, "cmdActivePasword")->isEnabled());
    QVERIFY(!w(d, "cmdDesactivePasword")->isEnabled());
    QVERIFY(!w(d, "cmdModifyUsers")->isEnabled());
}
} // namespace

class WellcomeTest : public logintest::LoginTest {
    Q_OBJECT
private slots:
    void welcomeWithoutMasterPassword()
    {
        // No settings are stored here, so the window opens with the welcome face, and the master
        // password can be activated but neither removed nor used to change users.
        mirvotest::windows().expect("frmWellcome", [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Base de datos para consultorio veterinario"));
            QCOMPARE(frameTitle(d), QStringLiteral("Información inicial"));
            const QString info = child<QLabel>(d, "lblInfo")->text();
            QVERIFY(info.startsWith(QStringLiteral("Para obtener ayuda presione la tecla [F1] en cualquier sección")));
            QVERIFY(info.endsWith(QStringLiteral("[Enter].\r\nSe recomienda encarecidamente que active la contraseña "
                                                 "maestra.")));
            QVERIFY(w(d, "lblInfo")->isVisible());
            for (const char* hidden : {"lblPsWord", "txtPsWrd", "cboUsers", "lblUSerList", "lblPassWord"})
                QVERIFY2(!w(d, hidden)->isVisible(), hidden);
            QVERIFY(w(d, "cmdActivePasword")->isEnabled());
            QVERIFY(!w(d, "cmdDesactivePasword")->isEnabled());
            QVERIFY(!w(d, "cmdModifyUsers")->isEnabled());
            QCOMPARE(child<QPushButton>(d, "cmdCP")->text(), QStringLiteral("C&ontinuar "));
            QVERIFY(w(d, "cmdCP")->isVisible());
            QCOMPARE(child<QLineEdit>(d, "txtWeb")->text(), QStringLiteral("www.example.com"));
            // A plain QDialog closes itself on Escape, so this checks that the window holds that
            // back.
            QTest::keyClick(d, Qt::Key_Escape); // no cancel key: the window stays
            QVERIFY(d->isVisible());
            QVERIFY(!HourglassShown());         // the normal pointer while the window waits
            QTest::keyClick(d, Qt::Key_Return); // Enter is "Continuar"
        });
        // Set to false first, so that the true found afterwards must come from the login itself.
        Prog().UserFullAccess = false;
        QVERIFY(ShowLoginWindow());
        QVERIFY(Prog().UserFullAccess);
        QCOMPARE(Prog().UserName, QString());
        QVERIFY(!ProgramEnded());
        QVERIFY(HourglassShown()); // the start-up goes on loading
        // ShowLoginWindow leaves the hourglass on for the start-up that would follow. Here nothing
        // follows, so the pointer is put back before the next test.
        SetDefaultPointer();
    }

    void login_data()
    {
        // Index in the user list, with -1 for no choice. "asMaster" and "full" are separate
        // because a level 1 user has full access without the master's keys.
        QTest::addColumn<int>("choose");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asMaster");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("name");
        QTest::newRow("master, no user chosen") << -1 << "ABCDEFGH" << true << true << "";
        QTest::newRow("master in small letters") << -1 << "abcdefgh" << true << true << "";
        QTest::newRow("user of level 1") << 0 << "ANAPASS1" << false << true << "Ana";
        QTest::newRow("user of level 2, other capitals") << 1 << "BOBPASS2" << false << false << "Bob";
        QTest::newRow("accented password, other capitals")
            << 2 << QStringLiteral("ÑÁÉÍÓÚüñ") << false << false << QStringLiteral("Íñigo");
        // The master password is accepted whoever is chosen, and the chosen name is still reported
        // as the user's.
        QTest::newRow("user chosen, then the master") << 1 << "ABCDEFGH" << true << true << "Bob";
        // Of the 13 characters typed, the blank, "-", "*", "." and "!" are dropped, which leaves
        // the eight of ABCDEFGH. If they counted, the check would come too early, at "AB -*.CD".
        QTest::newRow("ignored characters do not count") << -1 << "AB -*.CD!EFGH" << true << true << "";
    }
    void login()
    {
        QFETCH(int, choose);
        QFETCH(QString, typed);
        QFETCH(bool, asMaster);
        QFETCH(bool, full);
        QFETCH(QString, name);
        storeMaster(kMaster);
        storeUsers(kUsers);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            checkLoginPrompt(d);
            QCOMPARE(child<QComboBox>(d, "cboUsers")->count(), 3);
            QCOMPARE(child<QComboBox>(d, "cboUsers")->itemText(2), QStringLiteral("Íñigo"));
            // No user is preselected, so leaving the list alone really tests the login without a
            // name.
            QCOMPARE(child<QComboBox>(d, "cboUsers")->currentText(), QString());
            chooseUser(d, choose);
            // Backspace on an empty entry must leave it ready for the full password that follows.
            QTest::keyClick(w(d, "txtPsWrd"), Qt::Key_Backspace); // nothing to remove
            typePassword(d, typed);
            QVERIFY(!w(d, "txtPsWrd")->isVisible());
            QVERIFY(w(d, "cmdCP")->isVisible());
            QVERIFY(w(d, "lblInfo")->isVisible());
            // Only the master may change the users or remove the passwords. A user, even one of
            // level 1, gets the information face with both keys disabled.
            QCOMPARE(w(d, "cmdModifyUsers")->isEnabled(), asMaster);
            QCOMPARE(w(d, "cmdDesactivePasword")->isEnabled(), asMaster);
            QCOMPARE(frameTitle(d), asMaster ? QStringLiteral("Contraseña") : QStringLiteral("Información inicial"));
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        QVERIFY(!ProgramEnded());
        QCOMPARE(Prog().UserFullAccess, full);
        QCOMPARE(Prog().UserName, name);
        QVERIFY(!Prog().EndOnUnload);
    }

    void composedLettersInTheLogin()
    {
        storeMaster(kMaster);
        storeUsers(kUsers);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            chooseUser(d, 2);
            // Six of the eight letters arrive first and must show as six asterisks. The last two
            // complete the password and start the check, just as typed keys do, and capitals are
            // ignored here as well.
            compose(w(d, "txtPsWrd"), QStringLiteral("ñÁÉÍÓÚ"));
            QCOMPARE(child<QLineEdit>(d, "txtPsWrd")->text(), QStringLiteral("******"));
            compose(w(d, "txtPsWrd"), QStringLiteral("Üñ"));
            QVERIFY(w(d, "cmdCP")->isVisible());
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        QCOMPARE(Prog().UserName, QStringLiteral("Íñigo"));
    }

    void masterPasswordWithoutUsers()
    {
        storeMaster(kMaster);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            auto* combo = child<QComboBox>(d, "cboUsers");
            // The single entry is a notice and not a user, so a count of 1 does not mean that
            // someone is registered.
            QCOMPARE(combo->count(), 1);
            QCOMPARE(combo->currentText(), QStringLiteral("No hay usuarios registrados"));
            QVERIFY(!(combo->focusPolicy() & Qt::TabFocus)); // skipped by Tab
            typePassword(d, "abcdEFGH");
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        QVERIFY(Prog().UserFullAccess);
    }

    // Tab in the login prompt: the user list is a stop only while it lists users; the disabled
    // keys and the hidden "Continuar" are passed over.
    void loginPromptTabStops_data()
    {
        QTest::addColumn<bool>("withUsers");
        QTest::newRow("users stored") << true;
        QTest::newRow("no users") << false;
    }
    void loginPromptTabStops()
    {
        QFETCH(bool, withUsers);
        storeMaster(kMaster);
        if (withUsers) storeUsers(kUsers);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            // Keyboard focus is given only in an active window; without this the walk through the
            // tab stops would not start from the password entry.
            QVERIFY(mirvotest::activate(d));
            w(d, "txtPsWrd")->setFocus();
            QStringList stops = mirvotest::tabCycle();
            // Sorted because only the set of stops is under test, not their order. The expected
            // list is alphabetical too, and "cboUsers" at the front keeps it so.
            stops.sort();
            QStringList expected{"cmdCancel", "txtPsWrd"};
            if (withUsers) expected.prepend("cboUsers");
            QCOMPARE(stops, expected);
            // The tab stops are already checked; this login only closes the window so that
            // ShowLoginWindow can return.
            typePassword(d, kMaster);
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
    }

    // The whole login by keyboard: a name chosen in the list sends the focus to the password, where
    // Enter does nothing yet; a wrong password leaves it there, emptied; the right one brings "Continuar" up focused, and
    // Enter admits.
    void loginByKeyboardAlone()
    {
        storeMaster(kMaster);
        storeUsers(kUsers);
        mirvotest::boxes().expectMessage(kWrongOnce);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            QVERIFY(mirvotest::activate(d));
            w(d, "cboUsers")->setFocus();
            // Keys go to whatever holds the focus and not to a named control, so a focus that
            // moved to the wrong place makes the next step fail.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // "Ana"
            QCOMPARE(QApplication::focusWidget(), w(d, "txtPsWrd"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "Continuar" is not up yet
            QVERIFY(d->isVisible());
            // The eighth letter starts the check and brings up the message. Afterwards the entry
            // must be empty and focused again, ready for another try without the mouse.
            type(QApplication::focusWidget(), "ANAPASSX");
            QCOMPARE(QApplication::focusWidget(), w(d, "txtPsWrd"));
            QCOMPARE(child<QLineEdit>(d, "txtPsWrd")->text(), QString());
            // Ana is not chosen again: the choice outlasts the failed attempt, as the name checked
            // at the end shows.
            type(QApplication::focusWidget(), "anapass1");
            QCOMPARE(QApplication::focusWidget(), w(d, "cmdCP"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QVERIFY(ShowLoginWindow());
        QCOMPARE(Prog().UserName, QStringLiteral("Ana"));
        QVERIFY(Prog().UserFullAccess);
    }

    void twoWrongPasswordsThenTheRightOne()
    {
        storeMaster(kMaster);
        storeUsers(kUsers);
        // Two failures are allowed and give the same message. A third would end the program, so
        // the right password has to come now.
        mirvotest::boxes().expectMessage(kWrongOnce).expectMessage(kWrongOnce);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            typePassword(d, "ZZZZZZZZ");
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Information));
            QVERIFY(w(d, "txtPsWrd")->isVisible());
            QCOMPARE(child<QLineEdit>(d, "txtPsWrd")->text(), QString());
            // A user's password counts as wrong until the user is chosen.
            typePassword(d, "ANAPASS1");
            // Both complete entries count as failures, the second although it is a valid password,
            // because no user was chosen.
            QCOMPARE(static_cast<FrmWellcome*>(d)->failedAttempts(), 2);
            chooseUser(d, 0);
            typePassword(d, "ANAP");
            QCOMPARE(child<QLineEdit>(d, "txtPsWrd")->text(), QStringLiteral("****"));
            QTest::keyClick(w(d, "txtPsWrd"), Qt::Key_Backspace);
            // The window keeps the real letters apart from the asterisks it shows, and Backspace
            // must shorten both. ANAP loses its last letter, and the five of PASS1 then bring ANA
            // to eight.
            QCOMPARE(static_cast<FrmWellcome*>(d)->typedPassword(), QStringLiteral("ANA"));
            QCOMPARE(child<QLineEdit>(d, "txtPsWrd")->text(), QStringLiteral("***"));
            type(w(d, "txtPsWrd"), "PASS1");
            QVERIFY(w(d, "cmdCP")->isVisible());
            // Sent to the dialog and not to the button, which shows that Enter works as
            // "Continuar" once the login has succeeded.
            QTest::keyClick(d, Qt::Key_Return);
        });
        QVERIFY(ShowLoginWindow());
        QCOMPARE(Prog().UserName, QStringLiteral("Ana"));
        QVERIFY(Prog().UserFullAccess);
    }

    void thirdWrongPasswordEndsTheProgram()
    {
        storeMaster(kMaster);
        storeUsers(kUsers);
        mirvotest::boxes().expectMessage(kWrongOnce).expectMessage(kWrongOnce).expectMessage(kWrongLast);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            typePassword(d, "ZZZZZZZZ");
            // Choosing a user between two attempts must not set the count of failures back.
            chooseUser(d, 1);
            typePassword(d, "ANAPASS1"); // Ana's password while Bob is chosen
            QVERIFY(!ProgramEnded());
            typePassword(d, "12345678");
            // The program is marked as ended inside the third check itself, before the window's
            // call returns.
            QVERIFY(ProgramEnded());
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
            QVERIFY(!d->isVisible());
        });
        // False tells the start-up not to go on.
        QVERIFY(!ShowLoginWindow());
    }

    void waysOut_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ends");
        QTest::newRow("welcome, Cancelar") << "welcome"
                                           << "cancel" << true;
        // The only row that does not end the program: without a master password there is nothing
        // to get past, so closing the window goes on like "Continuar".
        QTest::newRow("welcome, closed") << "welcome"
                                         << "close" << false;
        QTest::newRow("login prompt, Cancelar") << "prompt"
                                                << "cancel" << true;
        QTest::newRow("login prompt, closed") << "prompt"
                                              << "close" << true;
        // A correct password is not enough. Until "Continuar" is pressed, closing the window still
        // ends the program, for the master and for a user alike.
        QTest::newRow("master logged in, closed") << "master"
                                                  << "close" << true;
        QTest::newRow("user logged in, closed") << "user"
                                                << "close" << true;
        QTest::newRow("user logged in, Cancelar") << "user"
                                                  << "cancel" << true;
    }
    void waysOut()
    {
        QFETCH(QString, face);
        QFETCH(QString, action);
        QFETCH(bool, ends);
        // The stored settings decide the face: with none the welcome appears, with a master
        // password the prompt does.
        if (face != "welcome") {
            storeMaster(kMaster);
            storeUsers(kUsers);
        }
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            if (face == "master") typePassword(d, kMaster);
            if (face == "user") {
                chooseUser(d, 1);
                typePassword(d, "bobpass2");
            }
            if (action == "cancel")
                click(d, "cmdCancel");
            else
                d->close();
            QCOMPARE(ProgramEnded(), ends);
        });
        QCOMPARE(ShowLoginWindow(), !ends);
        QCOMPARE(ProgramEnded(), ends);
    }

    void activateThenCloseGoesOn()
    {
        // Activar from the welcome face, a master password set in the user window: the window
        // becomes the login prompt; closing it lets the start-up go on with full access.
        mirvotest::boxes().expectMessage(kImportant).expectMessage(kImportant);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            // The two scripts are queued in the order the windows open: frmPsWord comes up from
            // the click on cmdSetMainKey, while the script of frmKeys is still running.
            mirvotest::windows()
                .expect("frmKeys",
                        [](QDialog* k) {
                            // The users' part stays hidden until there is a master password, and
                            // appears as soon as one has been set.
                            QVERIFY(!w(k, "fraUsersAndKeys")->isVisible());
                            QTest::mouseClick(w(k, "cmdSetMainKey"), Qt::LeftButton);
                            QVERIFY(w(k, "fraUsersAndKeys")->isVisible());
                            QTest::mouseClick(w(k, "cmdExit_0"), Qt::LeftButton);
                        })
                .expect("frmPsWord", confirmPassword("NUEVA123"));
            click(d, "cmdActivePasword");
            checkLoginPrompt(d);
            QCOMPARE(child<QLabel>(d, "lblPsWord")->text(),
                     QStringLiteral("Una vez más. Elija nombre de usuario y escriba la contraseña para tener acceso "
                                    "al programa."));
            QCOMPARE(child<QComboBox>(d, "cboUsers")->currentText(), QStringLiteral("No hay usuarios registrados"));
            QCOMPARE(d->focusWidget(), w(d, "txtPsWrd")); // no user to choose
            // Closing this prompt goes on, unlike the prompt in waysOut, because the window began
            // without a password and the program was already open to this user.
            d->close();
        });
        QVERIFY(ShowLoginWindow());
        QVERIFY(Prog().UserFullAccess);
        // Reads the key again from the settings, so the comparison proves that it was stored and
        // not merely left in memory.
        login::GetMainKey();
        QCOMPARE(Prog().MasterKey, QStringLiteral("NUEVA123"));
    }

    void activateCancelledStaysWelcome()
    {
        mirvotest::boxes()
            .expectMessage(kImportant)
            .expectMessage(kImportant)
            .expectMessage(
                "Existe un error en la contraseña maestra y no \r\npuede grabar,  por favor, inténtelo de nuevo.");
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            mirvotest::windows()
                .expect("frmKeys",
                        [](QDialog* k) {
                            // The password dialog is cancelled, so the user window is left without
                            // a master password. That brings the third message, and the welcome
                            // stays as it was.
                            QTest::mouseClick(w(k, "cmdSetMainKey"), Qt::LeftButton);
                            QTest::mouseClick(w(k, "cmdExit_1"), Qt::LeftButton);
                        })
                .expect("frmPsWord", cancelPassword());
            click(d, "cmdActivePasword");
            QCOMPARE(frameTitle(d), QStringLiteral("Información inicial"));
            QVERIFY(w(d, "cmdCP")->isVisible());
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        // The cancelled attempt must not leave a section behind, or the next start would ask for a
        // password nobody set.
        QVERIFY(!settings::SectionExists("MK"));
    }

    void deactivate_data()
    {
        QTest::addColumn<bool>("thenContinue");
        QTest::newRow("then Continuar") << true;
        QTest::newRow("then closed") << false;
    }
    void deactivate()
    {
        QFETCH(bool, thenContinue);
        storeMaster(kMaster);
        storeUsers(kUsers);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            typePassword(d, kMaster);
            click(d, "cmdDesactivePasword");
            // Both sections go at once, before "Continuar": MK with the master password and 2U
            // with the users, who could not be used without it.
            QVERIFY(!settings::SectionExists("MK"));
            QVERIFY(!settings::SectionExists("2U"));
            QCOMPARE(frameTitle(d), QStringLiteral("Información inicial"));
            QVERIFY(w(d, "cmdActivePasword")->isEnabled());
            QVERIFY(!w(d, "cmdDesactivePasword")->isEnabled());
            QVERIFY(!w(d, "cmdModifyUsers")->isEnabled());
            QCOMPARE(d->focusWidget(), w(d, "cmdCP"));
            if (thenContinue)
                click(d, "cmdCP");
            else
                d->close();
        });
        // The face is the welcome again, yet closing it ends the program, unlike a window that
        // opened as the welcome. Only "Continuar" goes on, with full access.
        QCOMPARE(ShowLoginWindow(), thenContinue);
        QCOMPARE(ProgramEnded(), !thenContinue);
        if (thenContinue) QVERIFY(Prog().UserFullAccess);
    }

    void masterOfWrongLengthOpensTheWelcome()
    {
        // Saved directly with seven letters, one short of the length required, to stand for a
        // damaged setting.
        settings::Save("MK", "MPW", login::EncodeCredential("ABCDEFG"));
        storeUsers(kUsers);
        mirvotest::boxes().expectMessage("Existe un error grave en la contraseña maestra \r\nque la ha desactivado, "
                                         "deberá volver a escribirla.");
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            QCOMPARE(frameTitle(d), QStringLiteral("Información inicial"));
            QVERIFY(w(d, "cmdActivePasword")->isEnabled());
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        // The users are removed with the faulty master password, so no user list remains without a
        // master over it.
        QVERIFY(!settings::SectionExists("2U"));
        QVERIFY(!settings::SectionExists("MK"));
    }

    void unreadableUserRecord()
    {
        storeMaster(kMaster);
        settings::Save("2U", "User 0", login::EncodeCredential("Ana-ANAPASS1*1"));
        // This record has neither "-" nor "*", so it cannot be split into name, password and
        // level. Reading stops there: Ana, before it, is kept, and Eva, after it, is not listed
        // although her record is good.
        settings::Save("2U", "User 1", login::EncodeCredential("Bob without signs"));
        settings::Save("2U", "User 2", login::EncodeCredential("Eva-EVAPASS1*1"));
        mirvotest::boxes().expectMessage(
            "Error al intentar obtener nombres de usuarios y sus claves.Intentélo nuevamente. Si el error persiste "
            "escriba la clave maestra, desactive las claves y active las contraseñas nuevamente.\"");
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            auto* combo = child<QComboBox>(d, "cboUsers");
            QCOMPARE(combo->count(), 1);
            QCOMPARE(combo->itemText(0), QStringLiteral("Ana"));
            chooseUser(d, 0);
            // A user read before the fault can still log in, so one bad record does not shut out
            // those ahead of it.
            typePassword(d, "anapass1");
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        QCOMPARE(Prog().UserName, QStringLiteral("Ana"));
    }

    void userWindowThatCannotOpenIsReported()
    {
        storeMaster(kMaster);
        settings::Save("2U", "User 0", login::EncodeCredential("Ana-ANAPASS1*1"));
        settings::Save("2U", "User 1", login::EncodeCredential("Bob without signs"));
        // The same bad record is met twice: first when the login window reads the users, then when
        // "Modificar" opens the user window. The "*" at the end of each expected text leaves the
        // rest of the message open.
        mirvotest::boxes()
            .expectMessage("Error al intentar obtener nombres de usuarios y sus claves.*")
            .expectMessage("Error no. 5 en Existe un error al escribir la clave de acceso. Si el error persiste "
                           "necesitará reinstalar Mirvo..*");
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            typePassword(d, kMaster);
            click(d, "cmdModifyUsers");
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Exclamation));
            // The failed opening must not cost the master the login already made; "Continuar" is
            // still there and gives full access.
            QVERIFY(w(d, "cmdCP")->isVisible()); // still the master's face
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        QVERIFY(Prog().UserFullAccess);
    }

    void masterStillAdmittedAfterModificar()
    {
        // Ana chosen, the master password typed, every user removed in the user window:
        // "Continuar" must still admit the master.
        storeMaster(kMaster);
        storeUsers(kUsers);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            chooseUser(d, 0);
            typePassword(d, kMaster);
            mirvotest::windows().expect("frmKeys", [](QDialog* k) {
                auto* list = child<QListWidget>(k, "lstRegisteredUsers");
                QCOMPARE(list->count(), 3);
                // Removes the last row each time until the list is empty. The row is set before
                // each click because the delete key works on the current one.
                while (list->count() > 0) {
                    list->setCurrentRow(list->count() - 1);
                    QTest::mouseClick(w(k, "cmdDeleteUser"), Qt::LeftButton);
                }
                QTest::mouseClick(w(k, "cmdExit_0"), Qt::LeftButton);
            });
            click(d, "cmdModifyUsers");
            // With no user left the whole section goes. The window must still not fall back to
            // asking for a password, as the next check shows.
            QVERIFY(!settings::SectionExists("2U"));
            QVERIFY(w(d, "cmdCP")->isVisible());
            click(d, "cmdCP");
            QVERIFY(!d->isVisible());
        });
        QVERIFY(ShowLoginWindow());
        QVERIFY(Prog().UserFullAccess);
        // The name chosen before the login is still reported, although Ana's record has been
        // removed meanwhile.
        QCOMPARE(Prog().UserName, QStringLiteral("Ana"));
    }

    void newMasterPasswordThroughModificar()
    {
        // The master changes the master password in the user window: the login prompt that
        // follows takes the new one and refuses the old one.
        storeMaster(kMaster);
        storeUsers(kUsers);
        // In the order they appear: two notices while the new master password is set, then the
        // refusal of the old one at the prompt.
        mirvotest::boxes().expectMessage(kImportant).expectMessage(kImportant).expectMessage(kWrongOnce);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            typePassword(d, kMaster);
            mirvotest::windows()
                .expect("frmKeys",
                        [](QDialog* k) {
                            QTest::mouseClick(w(k, "cmdSetMainKey"), Qt::LeftButton);
                            QTest::mouseClick(w(k, "cmdExit_0"), Qt::LeftButton);
                        })
                .expect("frmPsWord", confirmPassword("OTRA9876"));
            click(d, "cmdModifyUsers");
            checkLoginPrompt(d); // the users read at load left a record: asked again
            typePassword(d, kMaster);
            // The old password is counted as an ordinary failure, which proves that the prompt
            // compares with the new key. The count starts from 0, as the master's first login was
            // correct.
            QCOMPARE(static_cast<FrmWellcome*>(d)->failedAttempts(), 1);
            typePassword(d, "otra9876");
            QVERIFY(w(d, "cmdModifyUsers")->isEnabled());
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        QVERIFY(Prog().UserFullAccess);
        QCOMPARE(Prog().MasterKey, QStringLiteral("OTRA9876"));
        // Counts the stored values, to show that a change of master password leaves the user
        // records in place.
        QCOMPARE(login::StoredUserValues().size(), 3); // the users were not touched
    }

    void modificarWithSavedUsersAsksAgain()
    {
        storeMaster(kMaster);
        mirvotest::windows().expect("frmWellcome", [&](QDialog* d) {
            typePassword(d, kMaster);
            mirvotest::windows()
                .expect("frmKeys",
                        [](QDialog* k) {
                            // The name, the level and then the password, in that order: the last
                            // click opens the dialog answered by the script queued below.
                            QTest::keyClicks(w(k, "txtUsersAndKeys"), "Eva");
                            QTest::mouseClick(w(k, "cmdNivel2"), Qt::LeftButton);
                            QTest::mouseClick(w(k, "cmdSetPassword"), Qt::LeftButton);
                            QTest::mouseClick(w(k, "cmdExit_0"), Qt::LeftButton);
                        })
                .expect("frmPsWord", confirmPassword("EVAPASS9"));
            click(d, "cmdModifyUsers");
            // There were no users when the window opened. Now that one is stored, the master's
            // face gives way to the prompt, and the new user can log in without a restart.
            checkLoginPrompt(d);
            QCOMPARE(child<QComboBox>(d, "cboUsers")->itemText(0), QStringLiteral("Eva"));
            QCOMPARE(d->focusWidget(), w(d, "cboUsers")); // a user to choose first
            chooseUser(d, 0);
            typePassword(d, "evapass9");
            click(d, "cmdCP");
        });
        QVERIFY(ShowLoginWindow());
        QCOMPARE(Prog().UserName, QStringLiteral("Eva"));
        // Eva was given level 2, and the full access of the master who created her must not carry
        // over to her login.
        QVERIFY(!Prog().UserFullAccess);
    }
};
// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
MIRVO_TEST_CLASS(WellcomeTest)
#include "tst_wellcome.moc"
