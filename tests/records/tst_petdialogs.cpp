// The pet dialogs through the main window: the alert editor and the alert window, the age
// calculator, the default "Otros datos" text and the identification window.
#include "tst_petfixture.h"

#include "records/frmage.h"
#include "records/frmalert.h"
#include "records/frmshowid.h"

#include "core/agetext.h"
#include "core/globals.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/sys/cp1252.h"
#include "support/testmain.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

using namespace notefixture;
using namespace petfixture;

namespace {
// Every test runs at this fixed moment, so "today" is 05/03/2026 in both the date stamps and the
// age calculator, whatever the day the tests are run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
const QString kCopied =
    QStringLiteral("La copia de identificación se encuentra en el PORTAPAPELES,\r\ny puede pegarlo "
                   "en su procesador de palabras.\r\nActive su procesador de palabras. Al estar "
                   "activado su \r\nprocesador de palabras use las teclas [Control] [v],\r\no elija "
                   "[pegar] en el menú [Edición]");

// Searches the whole widget tree below the dialog by object name and type. A miss returns null
// after a warning that gives the name; callers use the result at once, so the name must be the one
// set in the dialog and T the control's class or a base of it.
template <class T> T* child(QDialog* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!found) qWarning("no %s", name);
    return found;
}
// Sends a real click through Qt's event handling instead of calling a slot, so a disabled button
// would not react.
void press(QDialog* dialog, const char* name) { QTest::mouseClick(child<QPushButton>(dialog, name), Qt::LeftButton); }
} // namespace

// Each dialog is tested from a handler queued with windows().expect() before the click or call
// that opens it. The handler runs while that call is still in progress, so it must also close the
// dialog; afterwards an empty pending() proves that the window did appear. Message boxes follow
// the same order: the text is expected first, then the action is taken. Results are read back from
// the database, not only from the screen. A failed check inside a handler or helper leaves just
// that function, not the test that called it.
class PetDialogsTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // The pets given, the first with a note.
    void startWith(const QStringList& pets, const QStringList& alerts = {})
    {
        QVERIFY(startProgram(pets,
                             {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"),
                               QStringLiteral("d"), QStringLiteral("t")}},
                             alerts));
    }
    // A missing pet or an empty column both come back as an empty string, so this cannot tell one
    // from the other.
    QString storedAlert(const QString& pet) { return storedPet(pet).value(QStringLiteral("Aviso")).toString(); }

private slots:
    void init()
    {
        // This init hides the base one, so the base has to be called by name. The clock is set
        // here, before a test starts the program.
        MainWindowFixture::init();
        SetClockForTests(kNow);
    }

    // Each row gives the alert stored at the start, what is done in the editor and what the
    // database must hold afterwards. Only cmdOK may change the stored text, and it trims it: "
    // Muerde  " becomes "Muerde", and three blanks become an empty alert.
    void alertEditor_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");  // null: the box is left as it is
        QTest::addColumn<QString>("button"); // "" closes the window by its frame
        QTest::addColumn<QString>("stored");
        QTest::newRow("applied, trimmed") << ""
                                          << "  Muerde  "
                                          << "cmdOK"
                                          << "Muerde";
        QTest::newRow("blanks clear it") << "Alergia"
                                         << "   "
                                         << "cmdOK"
                                         << "";
        QTest::newRow("cancel keeps it") << "Alergia"
                                         << "Otra cosa"
                                         << "cmdCancel"
                                         << "Alergia";
        QTest::newRow("cancel without alert") << ""
                                              << "Algo"
                                              << "cmdCancel"
                                              << "";
        // QString() is null, while "" is only empty. The test asks isNull() for the typed text, so
        // this row skips typing, and isEmpty() for the button, so it takes the close() branch.
        QTest::newRow("closed by its frame") << "Alergia" << QString() << ""
                                             << "Alergia";
    }
    void alertEditor()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, stored);
        startWith({QStringLiteral("Bruno")}, {before});
        // A pet with a stored alert brings up the alert window as soon as its notes are opened, so
        // its handler must be queued before openNotes(). Without an alert no window comes, and a
        // queued handler would stay pending.
        if (!before.isEmpty())
            mirvotest::windows().expect(QStringLiteral("frmAlerta"), [](QDialog* d) { press(d, "cmdExit"); });
        // The alert window comes with a beep, which has to be allowed beforehand.
        mirvotest::boxes().allowBeeps();
        openNotes();
        QVERIFY(Inside(w)->cmdIDAviso->isVisible());
        mirvotest::windows().expect(QStringLiteral("frmIDAviso"), [&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Editor de alertas"));
            auto* box = child<QPlainTextEdit>(d, "txtIDAviso");
            QCOMPARE(box->toPlainText(), before);
            QCOMPARE(child<QLabel>(d, "lblMainInfo")->text(), FrmIDAviso::InfoText());
            if (!typed.isNull()) {
                // With everything selected, the first key replaces the old text, so "Alergia"
                // followed by three typed blanks leaves only the blanks.
                box->selectAll();
                QTest::keyClicks(box, typed);
            }
            if (button.isEmpty())
                d->close();
            else
                press(d, qPrintable(button));
        });
        click(Inside(w)->cmdIDAviso);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(storedAlert(QStringLiteral("Bruno")), stored);
        // Prog() is state shared by the whole program; the flag must be clear in every row,
        // including those that cancel or close the editor by its frame.
        QVERIFY(!Prog().CancelFlag);
        // The editor opened again shows what is stored now.
        mirvotest::windows().expect(QStringLiteral("frmIDAviso"), [&](QDialog* d) {
            QCOMPARE(child<QPlainTextEdit>(d, "txtIDAviso")->toPlainText(), stored);
            press(d, "cmdCancel");
        });
        click(Inside(w)->cmdIDAviso);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(storedAlert(QStringLiteral("Bruno")), stored);
    }

    void alertTakes210Characters()
    {
        startWith({QStringLiteral("Bruno")});
        openNotes();
        mirvotest::windows().expect(QStringLiteral("frmIDAviso"), [&](QDialog* d) {
            auto* box = child<QPlainTextEdit>(d, "txtIDAviso");
            // This is 211 keystrokes: 209 times "a", then "b" as character 210, which is kept, and
            // "c" as character 211, which the box refuses.
            QTest::keyClicks(box, QString(209, QLatin1Char('a')) + QStringLiteral("bc"));
            QCOMPARE(box->toPlainText().size(), 210);
            press(d, "cmdOK");
        });
        click(Inside(w)->cmdIDAviso);
        const QString alert = QString(209, QLatin1Char('a')) + QLatin1Char('b');
        QCOMPARE(storedAlert(QStringLiteral("Bruno")), alert);
        // Shown whole, in red, each time the notes are opened.
        w->Toolbar_ButtonClick(QStringLiteral("ID"));
        mirvotest::boxes().allowBeeps();
        // The number of boxes recorded so far is also the index of the next one, so at(before)
        // below is the first box that openNotes() causes. It must be the beep.
        const int before = mirvotest::boxes().shown().size();
        mirvotest::windows().expect(QStringLiteral("frmAlerta"), [&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Información importante"));
            auto* text = child<QTextEdit>(d, "rtfAlertaText");
            QCOMPARE(text->toPlainText(), alert);
            QTextCursor cursor(text->document());
            // charFormat() describes the character before the cursor, so position 1 checks the
            // first letter and position 210 the last one.
            cursor.setPosition(1);
            QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));
            cursor.setPosition(210);
            QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));
            // The caret has to be at the start, so that a long alert is read from its top.
            QCOMPARE(text->textCursor().position(), 0);
            // Read and closed from the keyboard: Enter is "&Aceptar".
            d->activateWindow();
            // focusWidget() is null while no window of the program is active, so the key can be
            // sent only after the activation has arrived.
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!d->isVisible());
        });
        openNotes();
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(mirvotest::boxes().shown().at(before).kind, RecordedBox::Beep);
    }

    // A line break is stored as two characters, and counts as two of the 210.
    void alertCountsALineBreakAsTwo()
    {
        startWith({QStringLiteral("Bruno")});
        openNotes();
        mirvotest::windows().expect(QStringLiteral("frmIDAviso"), [&](QDialog* d) {
            auto* box = child<QPlainTextEdit>(d, "txtIDAviso");
            QTest::keyClicks(box, QString(207, QLatin1Char('a')));
            QTest::keyClick(box, Qt::Key_Return);
            // The count so far is 207 letters plus 2 for the line break, 209 in all. "b" makes 210
            // and stays; "c" would make 211 and is refused. The box itself shows the break as a
            // single "\n", so its own text is only 209 characters long.
            QTest::keyClicks(box, QStringLiteral("bc"));
            QCOMPARE(box->toPlainText(), QString(207, QLatin1Char('a')) + QStringLiteral("\nb"));
            press(d, "cmdOK");
        });
        click(Inside(w)->cmdIDAviso);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(storedAlert(QStringLiteral("Bruno")), QString(207, QLatin1Char('a')) + QStringLiteral("\r\nb"));
    }

    // Stored with CR LF line ends like every other multi-line field; read with either.
    void alertKeepsItsLines_data()
    {
        // Both rows must look the same on screen and end up the same in the database, whichever
        // line end they started with.
        QTest::addColumn<QString>("before");
        QTest::newRow("stored with CR LF") << "Uno\r\nDos";
        QTest::newRow("stored with LF") << "Uno\nDos";
    }
    void alertKeepsItsLines()
    {
        QFETCH(QString, before);
        startWith({QStringLiteral("Bruno")}, {before});
        mirvotest::boxes().allowBeeps();
        mirvotest::windows().expect(QStringLiteral("frmAlerta"), [](QDialog* d) {
            QCOMPARE(child<QTextEdit>(d, "rtfAlertaText")->toPlainText(), QStringLiteral("Uno\nDos"));
            press(d, "cmdExit");
        });
        openNotes();
        mirvotest::windows().expect(QStringLiteral("frmIDAviso"), [&](QDialog* d) {
            auto* box = child<QPlainTextEdit>(d, "txtIDAviso");
            QCOMPARE(box->toPlainText(), QStringLiteral("Uno\nDos"));
            // Typed keys go in at the cursor, so it is moved behind "Dos" first; the new line
            // would otherwise land elsewhere in the text.
            box->moveCursor(QTextCursor::End);
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClicks(box, QStringLiteral("Tres"));
            press(d, "cmdOK");
        });
        click(Inside(w)->cmdIDAviso);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        // Applying rewrites all the line ends, not just the one typed: in the LF row the old break
        // between "Uno" and "Dos" becomes CR LF too.
        QCOMPARE(storedAlert(QStringLiteral("Bruno")), QStringLiteral("Uno\r\nDos\r\nTres"));
    }

    void noAlertNoWindow()
    {
        startWith({QStringLiteral("Bruno")});
        openNotes();
        // Nothing was expected here, so pending() would prove nothing; the list of windows
        // actually shown is checked instead.
        QVERIFY(!mirvotest::windows().shown().contains(QStringLiteral("frmAlerta")));
    }

    // Opens the calculator three times in one session: cancelled, applied with a past day and
    // applied with a future day. Each part relies on the state left by the one before, so their
    // order matters.
    void ageCalculator()
    {
        startWith({QStringLiteral("Bruno")});
        // Cancel leaves the box alone.
        mirvotest::windows().expect(QStringLiteral("frmAge"), [&](QDialog* d) {
            auto* calendar = child<QCalendarWidget>(d, "Calendar");
            QCOMPARE(calendar->selectedDate(), QDate(2020, 1, 15));
            // On opening no day has been picked yet, so there is nothing to apply and the button
            // is disabled, although the calendar already shows the pet's birth date.
            QVERIFY(!child<QPushButton>(d, "cmdOK")->isEnabled());
            QCOMPARE(child<QLabel>(d, "lbldate")->text(), QStringLiteral("15/enero/2020"));
            QCOMPARE(child<QLabel>(d, "lblAgeID")->text(), AgeText(QStringLiteral("15/01/2020")));
            press(d, "cmdCancel");
        });
        click(Inside(w)->cmdCalculateAge);
        QCOMPARE(Inside(w)->txtBirthDate->text(), QStringLiteral("15/01/2020"));
        // Cancelling must not mark the record as edited either, even though the box holds the same
        // text as before.
        QVERIFY(!Inside(w)->datID->anyDataChanged());

        // A day picked: both labels follow it, and Aplicar writes it.
        mirvotest::windows().expect(QStringLiteral("frmAge"), [&](QDialog* d) {
            auto* calendar = child<QCalendarWidget>(d, "Calendar");
            // Selecting a date from code emits selectionChanged() but not clicked() or
            // activated(), so it does not count as a pick and the button has to stay disabled.
            calendar->setSelectedDate(QDate(2024, 6, 9));
            QVERIFY(!child<QPushButton>(d, "cmdOK")->isEnabled());
            // The next day chosen from the keyboard.
            auto* days = calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
            QVERIFY(days);
            days->setFocus();
            // Right moves the selection from 9 to 10 June, and Return confirms the day, which is
            // what enables cmdOK.
            QTest::keyClick(days, Qt::Key_Right);
            QTest::keyClick(days, Qt::Key_Return);
            QCOMPARE(calendar->selectedDate(), QDate(2024, 6, 10));
            QVERIFY(child<QPushButton>(d, "cmdOK")->isEnabled());
            QCOMPARE(child<QLabel>(d, "lbldate")->text(), QStringLiteral("10/junio/2024"));
            QCOMPARE(child<QLabel>(d, "lblAgeID")->text(), AgeText(QStringLiteral("10/06/2024")));
            press(d, "cmdOK");
        });
        click(Inside(w)->cmdCalculateAge);
        QCOMPARE(Inside(w)->txtBirthDate->text(), QStringLiteral("10/06/2024"));
        QCOMPARE(Inside(w)->txtAgeID->text(), AgeText(QStringLiteral("10/06/2024")));
        QCOMPARE(Inside(w)->lblAgeHist->text(), Inside(w)->txtAgeID->text());
        // Applying fills the box in the main window and leaves it as an unsaved edit; the click on
        // cmdEditID below stores it, and only then is the database read.
        QVERIFY(Inside(w)->datID->DataChanged(Inside(w)->txtBirthDate));
        click(Inside(w)->cmdEditID);
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("BirthDate")).toDate(), QDate(2024, 6, 10));

        // Any year: a day far ahead becomes today; a text that is no date opens on today.
        Inside(w)->txtBirthDate->setText(QStringLiteral("no"));
        mirvotest::windows().expect(QStringLiteral("frmAge"), [&](QDialog* d) {
            auto* calendar = child<QCalendarWidget>(d, "Calendar");
            QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 5));
            QVERIFY(calendar->maximumDate() >= QDate(2100, 12, 31));
            calendar->setSelectedDate(QDate(2100, 2, 1));
            QCOMPARE(calendar->selectedDate(), QDate(2100, 2, 1));
            // The signal is emitted by hand because setSelectedDate() does not send it, and cmdOK
            // becomes usable only after a day is picked. The calendar accepts 1 February 2100; the
            // change to today happens when the date is applied.
            emit calendar->clicked(QDate(2100, 2, 1));
            press(d, "cmdOK");
        });
        click(Inside(w)->cmdCalculateAge);
        QCOMPARE(Inside(w)->txtBirthDate->text(), QStringLiteral("05/03/2026"));
        QCOMPARE(Inside(w)->txtAgeID->text(), AgeText(QDate(2026, 3, 5)));
        // Reloads the boxes from the record, so the unsaved date is dropped before the test ends.
        Inside(w)->datID->UpdateControls();
    }

    void otherDataDefaultText()
    {
        startWith({QStringLiteral("Bruno")});
        // The name is joined without a separator, so AppFolder() has to end with one.
        const QString path = AppFolder() + QStringLiteral("Otros datos.txt");
        retype(Inside(w)->txtObservaciones, QStringLiteral("Vacunas: si\nChip: no"));
        click(Inside(w)->cmdSaveText);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is in Windows-1252. The "\n" of the box is written as CR LF, and one more CR LF
        // follows the last line.
        QCOMPARE(FromCp1252(file.readAll()), QStringLiteral("Vacunas: si\r\nChip: no\r\n"));
        // The same QFile object is opened again below, and opening it while it is still open would
        // fail.
        file.close();
        // Overwritten each time: the box's text and one line end.
        retype(Inside(w)->txtObservaciones, QStringLiteral("Corto"));
        click(Inside(w)->cmdSaveText);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The new content is 7 bytes where the first save wrote 23, so anything left of the longer
        // text would show up here.
        QCOMPARE(file.readAll(), QByteArray("Corto\r\n"));
        file.close();
        // The label reads it back into the box.
        Inside(w)->datID->UpdateControls();
        // The pet has no stored other data, so the reload empties the box. The text that appears
        // after the click can then come only from the file.
        QCOMPARE(Inside(w)->txtObservaciones->toPlainText(), QString());
        QTest::mouseClick(Inside(w)->lblOtrosDatos, Qt::LeftButton);
        QCOMPARE(Inside(w)->txtObservaciones->toPlainText(), QStringLiteral("Corto"));
        // Several lines come back as they were typed, and are stored with the pet.
        retype(Inside(w)->txtObservaciones, QStringLiteral("Uno\nDos"));
        click(Inside(w)->cmdSaveText);
        Inside(w)->datID->UpdateControls();
        QTest::mouseClick(Inside(w)->lblOtrosDatos, Qt::LeftButton);
        QCOMPARE(Inside(w)->txtObservaciones->toPlainText(), QStringLiteral("Uno\nDos"));
        click(Inside(w)->cmdEditID);
        // No line end follows "Dos": the one that saving adds to the file is taken off again on
        // reading and does not reach the pet's record.
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Notas")).toString(),
                 QStringLiteral("Uno\r\nDos"));
    }

    // The label reads the file whatever its letter case and its encoding; a missing or
    // unreadable file is reported and leaves the box as it was.
    void otherDataLabelReadsTheFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // The byte F3 is "ó" in Windows-1252 but does not form valid UTF-8 before "n"; the next
        // row writes the same letter as the two UTF-8 bytes C3 B3. Both rows must show the same
        // word, without the final line end.
        QTest::newRow("Windows-1252") << "Otros datos.txt" << QByteArray("Vacunaci\xf3n\r\n") << u"Vacunación"_qs;
        QTest::newRow("UTF-8") << "Otros datos.txt" << QByteArray("Vacunaci\xc3\xb3n\r\n") << u"Vacunación"_qs;
        // This file has no line end after its last line, so nothing may be cut from "Peso".
        QTest::newRow("other letter case") << "OTROS DATOS.TXT" << QByteArray("Chip\r\nPeso") << u"Chip\nPeso"_qs;
    }
    void otherDataLabelReadsTheFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        startWith({QStringLiteral("Bruno")});
        QFile file(AppFolder() + fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk, so the program finds the whole file when the label is
        // clicked.
        file.close();
        QTest::mouseClick(Inside(w)->lblOtrosDatos, Qt::LeftButton);
        QCOMPARE(Inside(w)->txtObservaciones->toPlainText(), shown);
    }

    void otherDataLabelWithoutAFile()
    {
        startWith({QStringLiteral("Bruno")});
        retype(Inside(w)->txtObservaciones, QStringLiteral("Escrito"));
        // Text left in the shared state must appear neither in the message nor in the box.
        Prog().WorkText = QStringLiteral("NOTA EN MAYUSCULAS");
        // A file of another name, close to it, is not the one.
        QFile near(AppFolder() + QStringLiteral("Otros datos.txt.bak"));
        QVERIFY(near.open(QIODevice::WriteOnly));
        near.close();
        mirvotest::boxes().expectMessage(
            QStringLiteral("El archivo 'Otros datos.txt' no existe.\r\n"
                           "Por favor coloque el texto predeterminado que desea\r\n"
                           "se muestre en 'Otros datos' y guárdelo con el botón\r\n"
                           "de abajo, solo admite 210 caracteres como máximo."));
        QTest::mouseClick(Inside(w)->lblOtrosDatos, Qt::LeftButton);
        // The expected text was given beforehand; the style and title of that same box are checked
        // from the record of what was shown.
        const RecordedBox told = mirvotest::boxes().shown().last();
        QCOMPARE(told.style, int(vb::Information | vb::OKOnly));
        QCOMPARE(told.title, QStringLiteral("Mirvo"));
        QCOMPARE(Inside(w)->txtObservaciones->toPlainText(), QStringLiteral("Escrito"));
        // Reading this file always fails, even with every permission.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), AppFolder() + QStringLiteral("Otros datos.txt")));
        // The link exists, so the program gets past the "no existe" check and fails while reading:
        // the start of a process's memory is not mapped, so a read from offset 0 returns an error.
        // This needs the Linux /proc file system. Removing the read permission would not stop an
        // administrator account.
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 75 en modFile/OpenTextFile() *"));
        QTest::mouseClick(Inside(w)->lblOtrosDatos, Qt::LeftButton);
        QCOMPARE(Inside(w)->txtObservaciones->toPlainText(), QStringLiteral("Escrito"));
    }

    void identificationWindow()
    {
        // The second pet has an apostrophe in its name, so each lookup by name on the way to the
        // window has to cope with a quote inside the text.
        makeDatabases({QStringLiteral("Bruno"), QStringLiteral("O'Malley")},
                      {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"), QStringLiteral("d"),
                        QStringLiteral("t")}});
        // The details are filled in before the program starts, so it loads them as ordinary stored
        // data. Phone and address have two lines each to test how they are copied.
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Sexo='M', Peso='12', Especie='Canino', "
                                        "Raza='Boxer', Color='Cafe', Tel=?, Domicilio=?, Notas='Chip' "
                                        "WHERE IDPac = 2"),
                         {QStringLiteral("555\r\n556"), QStringLiteral("Calle 1\r\nCentro")});
        QVERIFY(startProgram());
        openNotesOf(QStringLiteral("O'Malley"));
        const QString age = AgeText(QStringLiteral("15/01/2020"));
        mirvotest::windows().expect(QStringLiteral("frmShowID"), [&](QDialog* d) {
            auto* window = static_cast<FrmShowID*>(d);
            QCOMPARE(window->txtAnimalName->text(), QStringLiteral("O'Malley"));
            QCOMPARE(window->txtAgeID->text(), age);
            QVERIFY(window->txtNameID->isReadOnly());
            QVERIFY(window->txtDomicilio->isReadOnly());
            QVERIFY(!window->txtObservaciones->isReadOnly());
            // The box appears during the click on cmdCopy, so its text must be expected before the
            // button is pressed.
            mirvotest::boxes().expectMessage(kCopied);
            press(d, "cmdCopy");
            // The stored CR LF breaks reach the clipboard as plain "\n", and the address starts on
            // a line of its own below its label.
            QCOMPARE(Clipboard::GetText(),
                     QStringLiteral("Identificación:\nNombre: O'Malley   Sexo: M   Edad: ") + age +
                         QStringLiteral("\nEspecie: Canino\nRaza: Boxer\nColor: Cafe\nPeso: 12\nPropietario: Dueño "
                                        "de O'Malley\nDomicilio: \nCalle 1\nCentro\nTeléfono: 555\n556\nOtros datos: "
                                        "Chip\n"));
            press(d, "cmdFecha");
            press(d, "cmdFecha");
            // Each stamp is the date and one space, added at the end with nothing put before it:
            // "Chip" plus two stamps gives "Chip05/03/2026 05/03/2026 ".
            QCOMPARE(window->txtObservaciones->toPlainText(), QStringLiteral("Chip05/03/2026 05/03/2026 "));
            QCOMPARE(d->windowTitle(), QStringLiteral(" Identificación de la mascotapaciente - No se permiten "
                                                      "modificaciones en esta sección"));
            // A click on the window's background closes it.
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
        });
        click(Inside(w)->cmdShowID);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        // Closing by a click on the background stores the other data too; no save or exit button
        // was pressed.
        QCOMPARE(storedPet(QStringLiteral("O'Malley")).value(QStringLiteral("Notas")).toString(),
                 QStringLiteral("Chip05/03/2026 05/03/2026 "));
        // The pets view shows the new text.
        w->Toolbar_ButtonClick(QStringLiteral("ID"));
        QCOMPARE(Inside(w)->txtObservaciones->toPlainText(), QStringLiteral("Chip05/03/2026 05/03/2026 "));
    }

    // Another workstation renames the shown pet and gives its old name to a new pet between the
    // show and "Identificación": the window shows, and stamps, the pet the main window shows.
    void identificationWindowFindsTheShownPetByItsKey()
    {
        // The pets get their keys in this order, so "Rex" is number 3, the row renamed below.
        startWith({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Rex")});
        openNotesOf(QStringLiteral("Rex"));
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Mascotas = 'Rex Gomez' WHERE IDPac = 3"));
        executeElsewhere(
            QStringLiteral("INSERT INTO Identificacion (Mascotas, Propietario) VALUES ('Rex', 'Otro dueño')"));
        mirvotest::windows().expect(QStringLiteral("frmShowID"), [&](QDialog* d) {
            auto* window = static_cast<FrmShowID*>(d);
            QCOMPARE(window->txtAnimalName->text(), QStringLiteral("Rex Gomez"));
            // The owner tells the two pets apart: the new "Rex" belongs to "Otro dueño", so a
            // lookup by the old name would show that owner here.
            QCOMPARE(window->txtNameID->text(), QStringLiteral("Dueño de Rex"));
            press(d, "cmdFecha");
            press(d, "cmdExit");
        });
        click(Inside(w)->cmdShowID);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(storedPet(QStringLiteral("Rex Gomez")).value(QStringLiteral("Notas")).toString(),
                 QStringLiteral("05/03/2026 "));
        // The new pet with the old name must stay without a stamp.
        QCOMPARE(storedPet(QStringLiteral("Rex")).value(QStringLiteral("Notas")).toString(), QString());
    }

    // "Otros datos" typed in the identification window while another workstation stores its own
    // or deletes the pet: "Salida" writes nothing, says so in the program's words and keeps the
    // window open with the text typed. After a change, the next "Salida" stores the text over the
    // one the message showed; after the deletion the window closes with nothing stored.
    void identificationWindowOnAConflict_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("stored"); // the pet's other data at the end; invalid: no pet
        QTest::newRow("other data stored elsewhere")
            << QStringLiteral("UPDATE Identificacion SET Notas = 'Chip B' WHERE IDPac = 1")
            << QStringLiteral("Otra estación de trabajo cambió esta mascota mientras tanto.\r\nNo se guardó nada: se "
                              "conserva lo que guardó la otra estación, y lo que usted escribió sigue en pantalla.\r\n"
                              "Los otros datos guardados son:\r\nChip B\r\n«Salida» guarda su texto en su lugar.")
            << QVariant(QStringLiteral("Chip vomito (A)"));
        QTest::newRow("pet deleted elsewhere")
            << QStringLiteral("DELETE FROM Identificacion WHERE IDPac = 1")
            << QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo.\r\nLos otros datos no "
                              "se guardaron.")
            << QVariant();
    }
    void identificationWindowOnAConflict()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, message);
        QFETCH(QVariant, stored);
        makeDatabases({QStringLiteral("Bruno")}, {});
        // There is only one pet, so the update needs no WHERE. "Chip" is the text the window loads
        // and later finds changed or gone.
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Notas = 'Chip'"));
        QVERIFY(startProgram());
        mirvotest::windows().expect(QStringLiteral("frmShowID"), [&](QDialog* d) {
            auto* window = static_cast<FrmShowID*>(d);
            window->txtObservaciones->setFocus();
            window->txtObservaciones->moveCursor(QTextCursor::End);
            QTest::keyClicks(window->txtObservaciones, QStringLiteral(" vomito (A)"));
            // This runs while the window is open and after the typing, so the window still holds
            // the "Chip" it read and learns of the change only when it tries to store.
            executeElsewhere(elsewhere);
            mirvotest::boxes().expectMessage(message);
            press(d, "cmdExit");
            QVERIFY(d->isVisible());
            QCOMPARE(window->txtObservaciones->toPlainText(), QStringLiteral("Chip vomito (A)"));
            const QVariantMap row = storedPet(QStringLiteral("Bruno"));
            // For a deleted pet the row has no such field, so value() gives an invalid QVariant,
            // equal to the QVariant() expected. In the other row the text of the other workstation
            // must still be there after the refused save.
            QCOMPARE(row.value(QStringLiteral("Notas")), stored.isValid() ? QVariant(QStringLiteral("Chip B")) : QVariant());
            // No message is expected this time. The first row now writes "Chip vomito (A)" over
            // "Chip B"; the second closes without storing.
            press(d, "cmdExit");
        });
        click(Inside(w)->cmdShowID);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        // Compared as QVariant, not as text, so that a pet that no longer exists is not taken for
        // one with empty other data.
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Notas")), stored);
    }

    // "Fecha" adds the date whole or not at all: other data holds 210 characters.
    void dateStampThatDoesNotFitIsRefused_data()
    {
        QTest::addColumn<int>("before"); // characters of other data already stored
        QTest::addColumn<bool>("fits");
        // The stamp "05/03/2026 " has 11 characters: 199 + 11 is exactly 210, while 200 + 11 is
        // 211 and must be refused whole, leaving the 200 characters as they were.
        QTest::newRow("fits exactly") << 199 << true;
        QTest::newRow("one too many") << 200 << false;
    }
    void dateStampThatDoesNotFitIsRefused()
    {
        QFETCH(int, before);
        QFETCH(bool, fits);
        makeDatabases({QStringLiteral("Bruno")}, {});
        const QString notes(before, QLatin1Char('x'));
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Notas = ?"), {notes});
        QVERIFY(startProgram());
        // The window is built directly here, not through the main window, so the pet it loads has
        // to be named before it is constructed.
        Prog().ShowIDPetName = QStringLiteral("Bruno");
        const QString stamped = fits ? notes + QStringLiteral("05/03/2026 ") : notes;
        {
            FrmShowID window;
            if (!fits)
                mirvotest::boxes().expectMessage(QStringLiteral(
                    "El campo es demasiado pequeño para aceptar la cantidad de datos que intentó agregar."));
            press(&window, "cmdFecha");
            QCOMPARE(window.txtObservaciones->toPlainText(), stamped);
            // Closing stores the text, so the database is read only after this block.
            window.close();
        }
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Notas")).toString(), stamped);
    }

    void identificationWindowOfNoPetAndForPartialAccess()
    {
        startWith({QStringLiteral("Bruno")});
        // A name that matches no pet: empty boxes, the labels still copied.
        Prog().ShowIDPetName = QStringLiteral("Nadie");
        {
            FrmShowID window;
            QCOMPARE(window.txtAnimalName->text(), QString());
            QCOMPARE(window.txtAgeID->text(), QString());
            // The gaps are the fixed parts of the text with nothing between them: one space after
            // each label, then three before the next one.
            QVERIFY(window.CopyText().startsWith(QStringLiteral("Identificación:\nNombre:    Sexo:    Edad: \n")));
            QVERIFY(window.CopyText().endsWith(QStringLiteral("Otros datos: \n")));
        }
        // Partial access: other data cannot be changed here.
        Prog().UserFullAccess = false;
        Prog().ShowIDPetName = QStringLiteral("Bruno");
        {
            FrmShowID window;
            QCOMPARE(window.txtAnimalName->text(), QStringLiteral("Bruno"));
            QVERIFY(window.txtObservaciones->isReadOnly());
            QVERIFY(!window.cmdFecha->isEnabled());
            // Read-only stops the user, not setPlainText(), so this puts a changed text in the box
            // anyway. The check below then proves that closing with partial access does not store
            // it.
            window.txtObservaciones->setPlainText(QStringLiteral("cambiado"));
            window.close();
        }
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Notas")).toString(), QString());
    }
};

MIRVO_TEST_CLASS(PetDialogsTest)
#include "tst_petdialogs.moc"
