/*
 * Drives the master-password and user window through ShowUserWindow() and checks what it shows and
 * what it leaves in the settings store and in Prog(). A test seeds the state it needs, queues the
 * expected messages and dialog scripts, and then opens the window; each frmKeys script works on
 * the live dialog and ends by pressing a button that closes it. Password dialogs open from inside
 * that script, so theirs are queued behind it in the order of the clicks. Stored users are
 * compared as plain records of the form name-password*level, such as "Ana-ANAPASS1*1".
 */
#include "access/credentials.h"
#include "access/frmkeys.h"
#include "access/frmpsword.h"
#include "core/globals.h"
#include "loginhelpers.h"
#include "platform/sys/settingsbackend.h"
#include "platform/sys/vberror.h"
#include "platform/ui/appsetup.h"
#include "support/testenv.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace logintest;

namespace {
// Eight characters, the exact length the password dialog takes, so the same text can be preset in
// Prog() or typed through confirmPassword().
const QString kMaster = QStringLiteral("ABCDEFGH");
const QString kNotStored =
    QStringLiteral("Existe un error en la contraseña maestra y no \r\npuede grabar,  por favor, inténtelo de nuevo.");
const QString kDuplicate = QStringLiteral("El usuario ya está registrado.\r\nSi desea cambiar su nivel de acceso, "
                                          "\r\nelimínelo primero y proceda a darlo \r\nde alta nuevamente.");

// Looks the control up as a plain QWidget, so one helper serves frames, buttons and line edits
// wherever just visibility, focus or a click target matters.
QWidget* w(QDialog* d, const char* name) { return child<QWidget>(d, QString::fromLatin1(name)); }
void click(QDialog* d, const char* name) { QTest::mouseClick(w(d, name), Qt::LeftButton); }
QString text(QDialog* d, const char* name) { return child<QLineEdit>(d, QString::fromLatin1(name))->text(); }

// Fills the name and level boxes and presses "Dar de alta"; the password dialog must be scripted.
void addUser(QDialog* d, const QString& name, int level)
{
    // The box can still hold the name of an entry selected earlier. Without clear() the typed keys
    // would be added to that text.
    auto* box = child<QLineEdit>(d, "txtUsersAndKeys");
    box->clear();
    QTest::keyClicks(box, name);
    // Level 0 presses neither button, which leaves the level unset; 1 presses cmdNivel1 and any
    // other value presses cmdNivel2.
    if (level) click(d, level == 1 ? "cmdNivel1" : "cmdNivel2");
    click(d, "cmdSetPassword");
}

// The stored users as plain records, in their stored order.
QStringList storedRecords()
{
    // Reads the store and not the open window, so a call from inside a script tells what has been
    // saved up to that moment.
    QStringList out;
    for (const QString& value : login::StoredUserValues())
        out << login::DecodeCredential(value);
    return out;
}
} // namespace

// The test methods must stay private slots, because Qt Test finds them by name through the
// meta-object. A slot ending in _data supplies the rows for the slot of the same name without the
// ending. Q_OBJECT stands in a .cpp file here, so the matching .moc has to be included after the
// class.
class KeysTest : public logintest::LoginTest {
    Q_OBJECT
private slots:
    void setTheFirstMasterPassword()
    {
        // Cancelled: the reminder twice, then the refusal, nothing stored. Confirmed: stored at once.
        mirvotest::boxes()
            .expectMessage(kImportant)
            .expectMessage(kImportant)
            .expectMessage(kNotStored)
            .expectMessage(kImportant)
            .expectMessage(kImportant);
        // The first press of cmdSetMainKey meets the cancelling script and the second the
        // confirming one. Swapping the two frmPsWord entries would store the password on the first
        // press and break the checks between the clicks.
        mirvotest::windows()
            .expect("frmKeys",
                    [](QDialog* d) {
                        QCOMPARE(d->windowTitle(), QStringLiteral("Clave Maestra y Alta de Usuarios"));
                        // Each face is wide enough for the title.
                        QVERIFY(d->width() >= TitleBarWidth(d->windowTitle()));
                        QCOMPARE(child<QPushButton>(d, "cmdSetMainKey")->text(),
                                 QStringLiteral("&Establecer Clave Maestra"));
                        // With no master password known, the window offers just the frame for
                        // setting it; the two user frames stay hidden until one has been stored.
                        QVERIFY(w(d, "fraMainKey")->isVisible());
                        QVERIFY(!w(d, "fraUsersAndKeys")->isVisible());
                        QVERIFY(!w(d, "fraRegisteredUsers")->isVisible());
                        // The two exit buttons trade places in the Tab order: cmdExit_1 is
                        // reachable while the master-password frame stands alone, cmdExit_0 once
                        // the whole editor is open. The same pair is checked the other way round
                        // after the password is set.
                        QVERIFY(w(d, "cmdExit_1")->focusPolicy() & Qt::TabFocus);
                        QVERIFY(!(w(d, "cmdExit_0")->focusPolicy() & Qt::TabFocus));
                        click(d, "cmdSetMainKey");
                        // Nothing may reach the "MK" section after a cancelled dialog, and the
                        // window must still show its first face, so the user can try again.
                        QVERIFY(!settings::SectionExists("MK"));
                        QVERIFY(!w(d, "fraUsersAndKeys")->isVisible());
                        click(d, "cmdSetMainKey");
                        QVERIFY(w(d, "fraUsersAndKeys")->isVisible());
                        QVERIFY(d->width() >= TitleBarWidth(d->windowTitle()));
                        QCOMPARE(child<QPushButton>(d, "cmdSetMainKey")->text(),
                                 QStringLiteral("Establecer Nueva Clave Maestra"));
                        QVERIFY(!(w(d, "cmdExit_1")->focusPolicy() & Qt::TabFocus));
                        QVERIFY(w(d, "cmdExit_0")->focusPolicy() & Qt::TabFocus);
                        QVERIFY(w(d, "txtUsersAndKeys")->focusPolicy() & Qt::TabFocus);
                        QCOMPARE(lines(d), QStringList{"No hay usuarios registrados"});
                        click(d, "cmdCancel"); // the master password stays stored
                    })
            .expect("frmPsWord", cancelPassword())
            .expect("frmPsWord", confirmPassword(QStringLiteral("ÑandúÁ90")));
        ShowUserWindow();
        // The first box shown is the kImportant reminder, so this checks the style of the reminder
        // and not that of the refusal.
        QCOMPARE(mirvotest::boxes().shown().first().style, int(vb::Critical));
        // GetMainKey() loads the stored master password into Prog(). Going through the store also
        // proves that the accented letters survive being saved and read back.
        login::GetMainKey();
        QCOMPARE(Prog().MasterKey, QStringLiteral("ÑandúÁ90"));
    }

    void keyboardOfBothFaces()
    {
        // The master-password frame alone offers its two keys; once the password is set the whole
        // editor is walked in its own order, the bottom "Salir" first.
        using mirvotest::TabDirection;
        // Each expected list begins with the control that has the focus when tabCycle() is called.
        // With two stops the ring reads the same in both directions, which is why frameAlone
        // serves for both checks.
        const QStringList frameAlone{"cmdExit_1", "cmdSetMainKey"};
        const QStringList wholeEditor{"txtUsersAndKeys", "cmdNivel1", "cmdNivel2", "cmdSetPassword",
                                      "cmdDeleteUser",   "cmdCancel", "cmdExit_0", "cmdSetMainKey"};
        mirvotest::boxes().expectMessage(kImportant).expectMessage(kImportant);
        mirvotest::windows()
            .expect("frmKeys",
                    [&](QDialog* d) {
                        QVERIFY(mirvotest::activate(d));
                        QCOMPARE(QApplication::focusWidget(), w(d, "cmdExit_1"));
                        QCOMPARE(mirvotest::tabCycle(), frameAlone);
                        QCOMPARE(mirvotest::tabCycle(TabDirection::Backward), frameAlone);
                        // This one key press runs the whole first-password path, with both
                        // reminders and the first scripted password dialog. By the next line the
                        // editor is open and the focus has moved to the name box.
                        mirvotest::accessKey(d, Qt::Key_E); // "&Establecer Clave Maestra"
                        QVERIFY(w(d, "txtUsersAndKeys")->hasFocus());
                        QCOMPARE(mirvotest::tabCycle(), wholeEditor);
                        // A backward walk also starts at the focused name box. The plain reversal
                        // runs from cmdSetMainKey to txtUsersAndKeys, so its last element is moved
                        // to the front: txtUsersAndKeys, cmdSetMainKey, cmdExit_0, and so on down
                        // to cmdNivel1.
                        QStringList backwards(wholeEditor.rbegin(), wholeEditor.rend());
                        backwards.prepend(backwards.takeLast());
                        QCOMPARE(mirvotest::tabCycle(TabDirection::Backward), backwards);

                        // A user added by keyboard alone: name, Tab to "2=Parcial", Space, Tab to
                        // "Dar de alta", Space; then Shift+Tab back to the bottom "Salir".
                        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Eva"));
                        // The focus is asked for again at every press because it moves: Tab to
                        // cmdNivel1, Tab to cmdNivel2, Space chooses level 2, Tab to
                        // cmdSetPassword, Space opens the second password dialog.
                        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Space})
                            QTest::keyClick(QApplication::focusWidget(), key);
                        QCOMPARE(lines(d), QStringList{"Eva"});
                        QVERIFY(w(d, "txtUsersAndKeys")->hasFocus());
                        // Two steps back from the name box pass over cmdSetMainKey and land on
                        // cmdExit_0, as in the backward ring above.
                        for (int press = 0; press < 2; ++press)
                            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                        QCOMPARE(QApplication::focusWidget(), w(d, "cmdExit_0"));
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                    })
            .expect("frmPsWord", confirmPassword(kMaster))
            .expect("frmPsWord", confirmPassword("EVAPASS2"));
        ShowUserWindow();
        // One record joins all three inputs: the typed name, the password from the second dialog
        // and the level chosen with Space.
        QCOMPARE(storedRecords(), QStringList{"Eva-EVAPASS2*2"});
    }

    void wholeEditorOpensOnItsFirstKey()
    {
        // A master password in Prog() is enough for the whole editor to open; none is put in the
        // store here.
        Prog().MasterKey = kMaster;
        mirvotest::windows().expect("frmKeys", [](QDialog* d) {
            QVERIFY(mirvotest::activate(d));
            QCOMPARE(QApplication::focusWidget(), w(d, "cmdExit_0"));
            mirvotest::accessKey(d, Qt::Key_C); // "&Cancelar"
        });
        ShowUserWindow();
        QVERIFY(!settings::SectionExists("2U"));
    }

    void newMasterPasswordCancelledKeepsTheOldOne()
    {
        // Both places are filled: Prog() makes the window open with the whole editor, and the
        // store is what GetMainKey() reads at the end of the test.
        storeMaster(kMaster);
        Prog().MasterKey = kMaster;
        mirvotest::boxes().expectMessage(kImportant).expectMessage(kImportant).expectMessage(kNotStored);
        mirvotest::windows()
            .expect("frmKeys",
                    [](QDialog* d) {
                        QVERIFY(w(d, "fraUsersAndKeys")->isVisible()); // whole editor at once
                        QCOMPARE(child<QPushButton>(d, "cmdSetMainKey")->text(),
                                 QStringLiteral("Establecer Nueva Clave Maestra"));
                        // Adding Ana before the failed change shows that the two are independent:
                        // the cancelled master password neither drops the new user nor stops the
                        // exit from storing her.
                        addUser(d, "Ana", 1);
                        click(d, "cmdSetMainKey");
                        click(d, "cmdExit_0");
                    })
            .expect("frmPsWord", confirmPassword("ANAPASS1"))
            .expect("frmPsWord", cancelPassword());
        ShowUserWindow();
        // Cleared first, so that the comparison can pass just with a value read back from the
        // store and not with the one preset above.
        Prog().MasterKey.clear();
        login::GetMainKey();
        QCOMPARE(Prog().MasterKey, kMaster);
        QCOMPARE(storedRecords(), QStringList{"Ana-ANAPASS1*1"});
        // Storing at least one user leaves "*" in UserPassword. Removing all of them leaves it
        // empty, and leaving without storing does not touch it; other tests check those two cases.
        QCOMPARE(Prog().UserPassword, QStringLiteral("*"));
    }

    void addUsersAndLeave()
    {
        Prog().MasterKey = kMaster;
        mirvotest::windows()
            .expect("frmKeys",
                    [](QDialog* d) {
                        QCOMPARE(lines(d), QStringList{"No hay usuarios registrados"});
                        addUser(d, "Ana", 1);
                        QCOMPARE(lines(d), QStringList{"Ana"}); // the placeholder is gone
                        // After a successful add the name and level boxes are emptied for the next
                        // user, and the counter follows the list.
                        QCOMPARE(text(d, "txtUsersAndKeys"), QString());
                        QCOMPARE(text(d, "txtNivel"), QString());
                        QCOMPARE(text(d, "txtNumOfUsers"), QStringLiteral("1"));
                        addUser(d, "Bob", 2);
                        addUser(d, "ana", 2); // another user: capitals count
                        QCOMPARE(lines(d), (QStringList{"Ana", "Bob", "ana"}));
                        QCOMPARE(text(d, "txtNumOfUsers"), QStringLiteral("3"));
                        // Selecting a line loads that user's fields into the boxes. Row 1 is Bob,
                        // so the level "2" and the password from the second dialog must appear, in
                        // plain text.
                        list(d)->setCurrentRow(1);
                        QCOMPARE(text(d, "txtUsersAndKeys"), QStringLiteral("Bob"));
                        QCOMPARE(text(d, "txtNivel"), QStringLiteral("2"));
                        QCOMPARE(text(d, "txtPassWord"), QStringLiteral("BOBPASS2"));
                        // Leaves by the other exit button, which has to store the list just as
                        // cmdExit_0 does.
                        click(d, "cmdExit_1");
                    })
            .expect("frmPsWord", confirmPassword("ANAPASS1"))
            .expect("frmPsWord", confirmPassword("BOBPASS2"))
            .expect("frmPsWord", confirmPassword("anapass3"));
        ShowUserWindow();
        QCOMPARE(storedRecords(), (QStringList{"Ana-ANAPASS1*1", "Bob-BOBPASS2*2", "ana-anapass3*2"}));
        QCOMPARE(Prog().UserPassword, QStringLiteral("*"));
        QCOMPARE(Prog().MasterKey, kMaster); // the user window leaves the master password alone
    }

    void refusals_data()
    {
        // Each row breaks one rule and keeps the others. Level 0 is the value for which the test
        // presses no level button, so it stands for a user who chose none.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "" << 1 << "Sin nombre de usuario no se puede registrar.";
        QTest::newRow("no level") << "Eva" << 0 << "Sin nivel de acceso para usuario no se puede registrar.";
        // The signs "-" and "*" separate the fields of a record. A name holding one would make the
        // text ambiguous: "Eva-Luz" with a password would give two dashes, with no way to tell
        // where the name ends.
        QTest::newRow("dash in the name")
            << "Eva-Luz" << 1 << "El nombre de usuario no puede contener los signos \"-\" ni \"*\".";
        QTest::newRow("star in the name")
            << "Eva*" << 2 << "El nombre de usuario no puede contener los signos \"-\" ni \"*\".";
        QTest::newRow("outside the code page") << QStringLiteral("Eva \u4e2d") << 2
                                               << "El nombre de usuario contiene caracteres que no se pueden guardar.";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(int, level);
        QFETCH(QString, message);
        Prog().MasterKey = kMaster;
        mirvotest::boxes().expectMessage(message);
        mirvotest::windows().expect("frmKeys", [&](QDialog* d) {
            auto* box = child<QLineEdit>(d, "txtUsersAndKeys");
            box->setText(name); // typed text; no password is asked (no frmPsWord scripted)
            if (level) click(d, level == 1 ? "cmdNivel1" : "cmdNivel2");
            click(d, "cmdSetPassword");
            QCOMPARE(lines(d), QStringList{"No hay usuarios registrados"});
            click(d, "cmdExit_0");
        });
        ShowUserWindow();
        // A refused name must not count as a change: leaving with the exit button writes no user
        // section at all.
        QVERIFY(!settings::SectionExists("2U"));
    }

    void duplicateNameSelectsTheEntry()
    {
        Prog().MasterKey = kMaster;
        // Two users are stored, so the duplicate sits at row 1 and the selection check can tell it
        // from a list that simply selects its first line.
        storeUsers({"Ana-ANAPASS1*1", "Bob-BOBPASS2*2"});
        mirvotest::boxes().expectMessage(kDuplicate);
        mirvotest::windows()
            .expect("frmKeys",
                    [](QDialog* d) {
                        addUser(d, "Bob", 1);
                        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Exclamation));
                        QCOMPARE(lines(d), (QStringList{"Ana", "Bob"}));
                        QCOMPARE(list(d)->currentRow(), 1);
                        // The box shows the stored level 2 and not the level 1 pressed for the
                        // refused entry, so the existing user's data has replaced what was typed.
                        QCOMPARE(text(d, "txtNivel"), QStringLiteral("2"));
                        // The dialog handed to this script is the FrmKeys window, which the
                        // static_cast relies on. A refused duplicate must leave the list marked as
                        // unchanged.
                        QVERIFY(!static_cast<FrmKeys*>(d)->usersChanged());
                        click(d, "cmdExit_0");
                    })
            .expect("frmPsWord", confirmPassword("OTRAPAS1"));
        ShowUserWindow();
        QCOMPARE(storedRecords(), (QStringList{"Ana-ANAPASS1*1", "Bob-BOBPASS2*2"}));
    }

    void removeUsers()
    {
        Prog().MasterKey = kMaster;
        storeUsers({"Ana-ANAPASS1*1", "Bob-BOBPASS2*2", "Eva-EVAPASS3*1"});
        mirvotest::boxes().allowBeeps();
        mirvotest::windows().expect("frmKeys", [](QDialog* d) {
            QCOMPARE(text(d, "txtNumOfUsers"), QStringLiteral("3"));
            click(d, "cmdDeleteUser"); // empty name box: only a beep
            QCOMPARE(mirvotest::boxes().shown().last().kind, RecordedBox::Beep);
            QCOMPARE(lines(d).size(), 3);
            // Selecting Bob fills the name box, which the delete button needs; with that box empty
            // the press above removed nothing.
            list(d)->setCurrentRow(1);
            click(d, "cmdDeleteUser");
            QCOMPARE(lines(d), (QStringList{"Ana", "Eva"}));
            QCOMPARE(list(d)->currentRow(), 0); // the previous line
            QCOMPARE(text(d, "txtNumOfUsers"), QStringLiteral("2"));
            click(d, "cmdExit_0");
        });
        ShowUserWindow();
        QCOMPARE(storedRecords(), (QStringList{"Ana-ANAPASS1*1", "Eva-EVAPASS3*1"}));
        // Counts the raw values too. Three users were stored and two remain, so a leftover third
        // value would show up here.
        QCOMPARE(settings::GetAll("2U").size(), 2);
    }

    void removeEveryUser()
    {
        Prog().MasterKey = kMaster;
        // A value that is neither empty nor "*", so the final check proves that the exit itself
        // cleared it.
        Prog().UserPassword = "leftover";
        storeUsers({"Ana-ANAPASS1*1"});
        mirvotest::windows().expect("frmKeys", [](QDialog* d) {
            list(d)->setCurrentRow(0);
            click(d, "cmdDeleteUser");
            // The emptied list stays blank; the "No hay usuarios registrados" line shown for an
            // empty store does not come back.
            QCOMPARE(lines(d), QStringList());
            click(d, "cmdExit_0");
        });
        ShowUserWindow();
        QVERIFY(!settings::SectionExists("2U"));
        QCOMPARE(Prog().UserPassword, QString());
    }

    void everyUserRemovedWhileTheStoreFails()
    {
        // The list cannot be removed from the store: reported, the window stays, the user
        // window does not say that the users are gone.
        Prog().MasterKey = kMaster;
        Prog().UserPassword = "leftover";
        storeUsers({"Ana-ANAPASS1*1"});
        // An empty key stands for the removal of the whole section. The hook fails just that step
        // and lets writes of single users through.
        login::SetCredentialWriteHookForTests([](const QString& section, const QString& key) {
            if (section == QLatin1String("2U") && key.isEmpty()) RaiseVbError(vberr::PathFileAccessError);
        });
        mirvotest::boxes().expectMessage("Error no. 75 en frmKeys\\cmdExit.*");
        mirvotest::windows().expect("frmKeys", [](QDialog* d) {
            list(d)->setCurrentRow(0);
            click(d, "cmdDeleteUser");
            click(d, "cmdExit_0");
            QVERIFY(d->isVisible());
            // Checked while the window is still open: the failed removal must have left the stored
            // record as it was. After that, cmdCancel closes the window without another attempt to
            // store.
            QCOMPARE(storedRecords(), QStringList{"Ana-ANAPASS1*1"});
            click(d, "cmdCancel");
        });
        ShowUserWindow();
        QCOMPARE(Prog().UserPassword, QStringLiteral("leftover"));
    }

    void addAndRemoveRewritesTheList()
    {
        Prog().MasterKey = kMaster;
        storeUsers({"Ana-ANAPASS1*1"});
        QStringList written;
        // The hook just notes the key of each write and raises nothing, so the test can tell a
        // rewritten list from one left alone, even when both hold the same records.
        login::SetCredentialWriteHookForTests([&](const QString&, const QString& key) { written << key; });
        mirvotest::windows()
            .expect("frmKeys",
                    [](QDialog* d) {
                        addUser(d, "Kim", 1);
                        list(d)->setCurrentRow(1);
                        click(d, "cmdDeleteUser");
                        click(d, "cmdExit_0");
                    })
            .expect("frmPsWord", confirmPassword("KIMPASS1"));
        ShowUserWindow();
        // Kim is added at row 1 and removed again, so the list ends as it began. It still counts
        // as changed and is written once, with Ana under "User 0".
        QCOMPARE(written, QStringList{"User 0"});
        QCOMPARE(storedRecords(), QStringList{"Ana-ANAPASS1*1"});
    }

    void leavingWithoutStoring_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("button");
        QTest::newRow("Salir, nothing changed") << false << "cmdExit_0";
        QTest::newRow("Cancelar after changes") << true << "cmdCancel";
    }
    void leavingWithoutStoring()
    {
        QFETCH(bool, change);
        QFETCH(QString, button);
        Prog().MasterKey = kMaster;
        Prog().UserPassword = "unchanged";
        storeUsers({"Ana-ANAPASS1*1", "Bob-BOBPASS2*2"});
        // A copy of the raw values, keys included, so that renumbered or newly encoded entries
        // would be noticed as well as changed users.
        const auto before = settings::GetAll("2U");
        QStringList written;
        login::SetCredentialWriteHookForTests([&](const QString&, const QString& key) { written << key; });
        mirvotest::windows().expect("frmKeys", [&](QDialog* d) {
            if (change) {
                list(d)->setCurrentRow(0);
                click(d, "cmdDeleteUser");
                // Queued from inside the running script, because the other row opens no password
                // dialog and so must not have one scripted.
                mirvotest::windows().expect("frmPsWord", confirmPassword("KIMPASS1"));
                addUser(d, "Kim", 2);
            }
            QTest::mouseClick(w(d, qPrintable(button)), Qt::LeftButton);
        });
        ShowUserWindow();
        // Covers both ways out: cmdExit_0 has nothing to store when the list is unchanged, and
        // cmdCancel drops one removal and one added user.
        QVERIFY(written.isEmpty());
        QCOMPARE(settings::GetAll("2U"), before);
        QCOMPARE(Prog().UserPassword, QStringLiteral("unchanged"));
    }

    void thePlaceholderCannotBeRemoved()
    {
        Prog().MasterKey = kMaster;
        mirvotest::boxes().expectMessage("Error no. 5 en Existe un error al eliminar usuario..*");
        mirvotest::windows().expect("frmKeys", [](QDialog* d) {
            // The placeholder is an ordinary line of the list, so selecting it copies its text
            // into the name box. The delete button then has a name to work on, and the attempt
            // must end in error 5 with the line still there.
            list(d)->setCurrentRow(0);
            QCOMPARE(text(d, "txtUsersAndKeys"), QStringLiteral("No hay usuarios registrados"));
            click(d, "cmdDeleteUser");
            QCOMPARE(lines(d), QStringList{"No hay usuarios registrados"});
            click(d, "cmdExit_0");
        });
        ShowUserWindow();
        QVERIFY(!settings::SectionExists("2U"));
    }

    void failedWriteKeepsTheWindowAndTheUsers()
    {
        Prog().MasterKey = kMaster;
        storeUsers({"Ana-ANAPASS1*1", "Bob-BOBPASS2*2", "Eva-EVAPASS3*1"});
        // With Ana gone the list is numbered anew from zero: Bob takes "User 0" and Eva "User 1".
        // The error therefore hits Eva's write and not Bob's.
        login::SetCredentialWriteHookForTests([](const QString&, const QString& key) {
            if (key == QLatin1String("User 1")) RaiseVbError(vberr::PathFileAccessError);
        });
        mirvotest::boxes().expectMessage("Error no. 75 en frmKeys\\cmdExit.*");
        mirvotest::windows().expect("frmKeys", [](QDialog* d) {
            list(d)->setCurrentRow(0);
            click(d, "cmdDeleteUser"); // Ana goes
            click(d, "cmdExit_0");
            QVERIFY(d->isVisible()); // the failure keeps the window open
            // All three old records must be readable after the failure, Ana included. A
            // half-replaced list would lose a user or hold one twice.
            QCOMPARE(storedRecords(), (QStringList{"Ana-ANAPASS1*1", "Bob-BOBPASS2*2", "Eva-EVAPASS3*1"}));
            // Removing the hook lets the second press succeed, which shows that the window still
            // holds the edited list and can be retried without repeating the deletion.
            login::SetCredentialWriteHookForTests(nullptr);
            click(d, "cmdExit_0"); // the store works again
        });
        ShowUserWindow();
        QCOMPARE(storedRecords(), (QStringList{"Bob-BOBPASS2*2", "Eva-EVAPASS3*1"}));
        QCOMPARE(settings::GetAll("2U").size(), 2);
    }

    void listFollowsTheStoredOrder()
    {
        Prog().MasterKey = kMaster;
        QStringList records;
        // Twelve entries bring in two-digit numbers. Sorted as text, "User 10" would come before
        // "User 2", so a list following the key text would fail the comparison.
        for (int i = 0; i < 12; ++i)
            records << QStringLiteral("User%1-PASSWORD*1").arg(i);
        storeUsers(records);
        mirvotest::windows().expect("frmKeys", [](QDialog* d) {
            QStringList expected;
            for (int i = 0; i < 12; ++i)
                expected << QStringLiteral("User%1").arg(i);
            QCOMPARE(lines(d), expected);
            click(d, "cmdCancel");
        });
        ShowUserWindow();
    }

    void unreadableRecordStopsTheWindow()
    {
        Prog().MasterKey = kMaster;
        // The text has neither "-" nor "*", so it cannot be split into name, password and level.
        // The error must leave ShowUserWindow() before a dialog appears, which is why no window is
        // scripted.
        settings::Save("2U", "User 0", login::EncodeCredential("no signs at all"));
        QVERIFY_THROWS_EXCEPTION(VbError, ShowUserWindow());
        QVERIFY(mirvotest::windows().shown().isEmpty());
    }

    void fullList()
    {
        // 32699 stored users (all the same record: the count is what matters here).
        Prog().MasterKey = kMaster;
        {
            QSettings store;
            // The record is encoded once and the same value stored under every key, as encoding it
            // 32699 times would add nothing to the test.
            const QString value = login::EncodeCredential("Someone-PASSWORD*2");
            for (int i = 0; i < 32699; ++i)
                store.setValue(QStringLiteral("2U/User %1").arg(i), value);
        }
        const QString full = QStringLiteral("Ventana de edición llena.\r\nNo es posible agregar más usuarios.");
        mirvotest::boxes().expectMessage(full);
        mirvotest::windows()
            .expect("frmKeys",
                    [](QDialog* d) {
                        QCOMPARE(list(d)->count(), 32699);
                        // 32699 stored users leave room for one more: "Last" brings the list to
                        // 32700, the limit, and the next two are refused.
                        addUser(d, "Last", 1);
                        QCOMPARE(list(d)->count(), 32700);
                        addUser(d, "One more", 1);
                        // Both refused users still need a scripted password dialog, but just one
                        // message is queued, since the second refusal is silent.
                        addUser(d, "Yet another", 1); // the message once per window
                        QCOMPARE(list(d)->count(), 32700);
                        click(d, "cmdCancel");
                    })
            .expect("frmPsWord", confirmPassword("LASTPAS1"))
            .expect("frmPsWord", confirmPassword("MOREPAS1"))
            .expect("frmPsWord", confirmPassword("MOREPAS2"));
        ShowUserWindow();
    }
};
MIRVO_TEST_CLASS(KeysTest)
#include "tst_keys.moc"
