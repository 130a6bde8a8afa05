// Pet records through the main window: new, save, update, cancel and delete with the stored
// rows, photo files and messages checked; the duplicate-name refusal, partial access, the
// save question when a changed pet is left and refused writes.
#include "tst_petfixture.h"

#include "core/globals.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/sys/vberror.h"
#include "platform/ui/picturebox.h"
#include "platform/ui/datacombo.h"
#include "reports/petphoto.h"
#include "support/craftedschema.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QTimer>

#include <optional>
#include <stdexcept>

using namespace notefixture;
using namespace petfixture;

namespace {
// The start on an empty pets table shows this text, and so do a cancelled addition there and the
// deletion of the last pet. Tests queue it before each of those steps.
const QString kTitleEmpty = QStringLiteral("No hay registros, proceda a agregar a una mascota, y guárdela. \r\n"
                                           "Para agregar la mascota debe hacer clic en botón [Nuevo].\r\n"
                                           "Observe hacia donde apunta la mano.");
// The quick-locate list asks with this text, while the Next button and closing the window ask with
// kAskPet. The closing star stands for whatever follows in the box, as in the expected "Error no.
// *" whose full text one test reads afterwards.
const QString kAskMove =
    QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.*");
// With partial access this text meets the update, delete, photo delete and alert commands, and
// also a move away from a changed pet. Storing a new pet does not bring it up.
const QString kNoPermission = QStringLiteral("No tiene permiso para modificar datos en la identificación. Informe al "
                                             "administrador del programa.");
const QString kNotTheProgramsFile =
    QStringLiteral("La base de datos [MIRVODAT.MDB] no es una base de datos válida de Mirvo: contiene elementos que "
                   "Mirvo no crea.*");
// Expected wherever a save carries a name that another stored pet bears, in any case: "bruno"
// against Bruno, "ÑANDÚ" against Ñandú. It differs from the "ya está anotada" text, which comes up
// when the name box is left during an addition.
const QString kDuplicate = QStringLiteral("El nombre de este registro ya existe.\r\nNo se admiten duplicados.");
const QString kLocked =
    QStringLiteral("Otro usuario está revisando estos registros, espere un minuto e inténtelo de nuevo.");
// The %1 takes the name of the pet as stored, filled in with arg() at each use. The box is
// answered with OK or Cancel, not with Yes or No.
const QString kDeleteQuestion = QStringLiteral("¿Está seguro que desea eliminar esta mascota?\r\n%1\r\nNo podrá "
                                               "recuperar los datos borrados.\r\nTambién se eliminan todas sus notas "
                                               "de consulta.");
// init() sets the program's clock to this moment, 5 March 2026 at 9:07, so nothing in a test
// depends on the day or hour of the run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
// Carries a failed check out of the file dialog's handler. QVERIFY leaves by a plain return, which
// does not fit a handler returning bool, so the handler only lowers this flag; init() raises it
// again and cleanup() turns a lowered flag into a failure.
bool dialogAsExpected = true;
// Logs the text of the condition that failed and goes on, so one run names each mismatch of the
// dialog and the handler still answers it.
#define EXPECT_DIALOG(condition)                                                                                       \
    if (!(condition)) {                                                                                                \
        qWarning("file dialog: %s", #condition);                                                                       \
        dialogAsExpected = false;                                                                                      \
    }
} // namespace

// Each test starts the program on databases of its own, works the window as a user would and then
// compares the boxes with the rows read back from the file. Message boxes and file dialogs open
// inside the click that causes them, so their expectations and answers are queued before that
// click, in the order in which they come up; an empty pending() then shows that all of them came.
// executeElsewhere() and TableHeldElsewhere play another workstation, whose writes the window does
// not hear of until it reads the pets again.
class PetRecordsTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // A click on a row of the quick-locate list.
    void pickFromList(int row)
    {
        // The list has to be open before the click, since its view has to lay out the rows for
        // visualRect() to give a place. That place is in viewport coordinates, hence the click on
        // the viewport. Rows count from 0 in name order: with Bruno, Luna and Zeus stored, row 2
        // is Zeus.
        DataCombo* combo = Inside(w)->dbcboIDShowNames;
        combo->showList();
        QListView* list = combo->listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // A picture file in the program folder.
    QString pictureFile(const QString& name, const QColor& colour = Qt::red)
    {
        // One flat colour and a size of 40 by 30 make the picture recognisable after the lossy
        // conversion to JPEG: tests compare the size exactly and a pixel's colour within a small
        // margin. The file goes beside the Fotos folder, not into it, so listings of Fotos show
        // only what the program wrote.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = AppFolder() + name;
        image.save(path);
        return path;
    }
    // The photo file dialog, answered with `path` (empty: cancelled).
    void pickPhotoFile(const QString& path, const QString& thenMessage = QString())
    {
        // The handler runs later, inside the click at the end of this method, and holds its own
        // copy of the path. Its return value is the user's answer: false for a cancelled dialog,
        // true for a file chosen.
        mirvotest::boxes().expectFileDialog([path](FileDialogRequest& request) {
            EXPECT_DIALOG(request.title == QStringLiteral("¿En dónde están las Fotografías?"));
            EXPECT_DIALOG(request.action == FileDialogRequest::Open);
            EXPECT_DIALOG(request.filterIndex == 2);
            // The filter is a row of pairs, a description and its patterns, parted by bars. The
            // tests hand over PNG files, which the picture patterns do not list; that works
            // because the handler fills in the file name itself and nothing is picked from a
            // filtered list.
            EXPECT_DIALOG(request.filter ==
                          QStringLiteral("Todos los archivos (*.*)|*.*|Imagenes (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif|"
                                         "Archivos Bitmap (*.bmp)|*.bmp|Archivos JPG (*.jpg)|*.jpg|Archivos GIF "
                                         "(*.gif)|*.gif"));
            if (path.isEmpty()) return false;
            request.fileName = path;
            return true;
        });
        // Queued after the dialog because the complaint about a file comes up once the file has
        // been chosen, still within the same click.
        if (!thenMessage.isEmpty()) mirvotest::boxes().expectMessage(thenMessage);
        click(Inside(w)->cmdInsertFileFoto);
    }

private slots:
    // Qt Test runs this before each test function and each data row. The conversion and delete
    // hooks are cleared here as well as in cleanup(), so no test begins with a replacement set by
    // the one before it.
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(kNow);
        SetBmpToJpgForTests(nullptr);
        FrmHistoria::SetPetDeleteHookForTests(nullptr);
        dialogAsExpected = true;
    }
    void cleanup()
    {
        // Mismatches noted by EXPECT_DIALOG during the test become a failure here, where QVERIFY
        // can be used.
        QVERIFY(dialogAsExpected);
        // Some replacements hold references to local variables of the test that set them. Those
        // variables are gone by now, so the hook must not stay set.
        SetBmpToJpgForTests(nullptr);
        FrmHistoria::SetPetDeleteHookForTests(nullptr);
        MainWindowFixture::cleanup();
    }

    // Follows one addition from the New button to the stored row. The pets get their numbers in
    // the order given, Bruno 1 and Zeus 2, so the window announces 3 for the new one and the row
    // must get that number.
    void newPetIsStoredWithItsDefaultsInNameOrder()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Zeus")}));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Bruno"));
        click(Inside(w)->cmdNewID);
        QVERIFY(Inside(w)->AddingPet);
        // While a pet is being added the save and cancel buttons stand in place of the browsing
        // ones, and the ways out to another pet, to the notes or out of the program are shut. The
        // same controls are checked again after the save.
        QVERIFY(Inside(w)->fraIDSaveCancel->isVisible());
        QVERIFY(!Inside(w)->fraIDControls->isVisible());
        QVERIFY(!Inside(w)->cmdSearchName->isEnabled());
        QVERIFY(!Inside(w)->dbcboIDShowNames->isEnabled());
        for (const char* key : {"ID", "Hist", "Exit"})
            QVERIFY2(!keyEnabled(key), key);
        QVERIFY(!Inside(w)->mnuFileExit->isEnabled());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QString());
        QCOMPARE(Inside(w)->lblIDPacID->text(), QStringLiteral("3"));
        QVERIFY(Inside(w)->txtAnimalName->hasFocus());

        // keyClicks() types without leaving the box, so the blanks stay for now. The next retype()
        // moves the focus to the sex box, and that is what trims the name.
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("  Milo "));
        retype(Inside(w)->txtSexo, QStringLiteral("m"));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Milo")); // trimmed on leaving
        retype(Inside(w)->txtEspecie, QStringLiteral("Canino"));
        // The weight is kept as the text typed: the comma must come back as a comma, not turned
        // into a point or cut to 12.
        retype(Inside(w)->txtPeso, QStringLiteral("12,5"));
        retype(Inside(w)->txtNameID, QStringLiteral("Ana Ruiz"));
        retype(Inside(w)->txtTel, QStringLiteral("555 1234"));
        click(Inside(w)->cmdSaveID);

        QVERIFY(!Inside(w)->AddingPet);
        QVERIFY(Inside(w)->fraIDControls->isVisible());
        QVERIFY(!Inside(w)->fraIDSaveCancel->isVisible());
        QVERIFY(Inside(w)->dbcboIDShowNames->isEnabled());
        QVERIFY(keyEnabled("Hist"));
        QVERIFY(keyEnabled("Exit"));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Milo"));
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("3"));
        const QVariantMap row = storedPet(QStringLiteral("Milo"));
        QCOMPARE(row.value(QStringLiteral("IDPac")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("Sexo")).toString(), QStringLiteral("M"));
        QCOMPARE(row.value(QStringLiteral("Especie")).toString(), QStringLiteral("Canino"));
        QCOMPARE(row.value(QStringLiteral("Peso")).toString(), QStringLiteral("12,5"));
        QCOMPARE(row.value(QStringLiteral("Propietario")).toString(), QStringLiteral("Ana Ruiz"));
        // This field was not typed anywhere, so the value shows a default stored with a new pet.
        QCOMPARE(row.value(QStringLiteral("NoDepurable")).toBool(), true);
        // No photo was inserted, so saving must not leave a file in the photo folder.
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        // In its place in name order: Bruno, Milo, Zeus.
        click(Inside(w)->cmdNextID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Zeus"));
        click(Inside(w)->cmdFirstID);
        click(Inside(w)->cmdNextID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Milo"));
        // The name counts at once for the next addition, in any case.
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("MILO"));
        mirvotest::boxes().expectMessage(QStringLiteral("MILO\r\nError esta mascota ya está anotada."));
        // Moving the focus out of the name box is what starts the check for a taken name. The
        // message carries the name as typed, MILO, while the window then shows the stored
        // spelling, Milo, and the addition is over with nothing stored.
        Inside(w)->txtSexo->setFocus();
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Milo"));
        QCOMPARE(storedNames().size(), 3);
    }

    // A name made of blanks counts as no name. The refusal must leave the addition open: the owner
    // typed before it is still in its box and is stored by the second save without being typed
    // again.
    void blankNameIsNotSaved()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("   "));
        retype(Inside(w)->txtNameID, QStringLiteral("Ana"));
        mirvotest::boxes().expectMessage(kNoName);
        click(Inside(w)->cmdSaveID);
        QVERIFY(Inside(w)->AddingPet);
        QVERIFY(Inside(w)->fraIDSaveCancel->isVisible());
        QVERIFY(Inside(w)->txtAnimalName->hasFocus());
        QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Ana"));
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Bruno")});
        // Corrected and saved.
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Kira"));
        click(Inside(w)->cmdSaveID);
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(storedPet(QStringLiteral("Kira")).value(QStringLiteral("Propietario")).toString(),
                 QStringLiteral("Ana"));
    }

    // Each row pairs a stored name with another spelling of it that must count as the same name.
    void takenNameEndsTheAddition_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("other case") << QStringLiteral("Rex") << QStringLiteral("REX");
        // An apostrophe would end a quoted text early if the name went into a query as it stands.
        QTest::newRow("apostrophe") << QStringLiteral("O'Malley") << QStringLiteral("o'malley");
        // These characters have a meaning of their own in search patterns, and here they must
        // count as plain letters of the name.
        QTest::newRow("brackets and wildcards") << QStringLiteral("[Ka*t?]%_") << QStringLiteral("[KA*T?]%_");
        // Folding the case of A to Z alone would leave Ñ and ñ, Ú and ú different, and the name
        // would pass as free.
        QTest::newRow("accented capitals") << QStringLiteral("Ñandú") << QStringLiteral("ÑANDÚ");
    }
    void takenNameEndsTheAddition()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QVERIFY(startProgram({QStringLiteral("Abel"), stored, QStringLiteral("Zoe")}));
        // The addition starts from Zoe, so ending up on the pet that bears the name takes a real
        // move and not a mere return to the pet shown before.
        showPet(QStringLiteral("Zoe"));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, typed);
        mirvotest::boxes().expectMessage(typed + QStringLiteral("\r\nError esta mascota ya está anotada."));
        Inside(w)->txtBirthDate->setFocus();
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(Inside(w)->txtAnimalName->text(), stored); // the pet that bears the name
        // The quick-locate box keeps what was typed while the name box shows the stored spelling:
        // in the first row REX here and Rex there.
        QCOMPARE(Inside(w)->dbcboIDShowNames->Text(), typed);
        QVERIFY(Inside(w)->fraIDControls->isVisible());
        QCOMPARE(storedNames().size(), 3);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
    }

    // The four buttons are given by object name and looked up in the window. Acting after the move
    // to Luna, any of them could do harm: save or change her row, or take away or replace her
    // photo.
    void takenNameLeftByClickingSaveOrCancel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("save") << QStringLiteral("cmdSaveID");
        QTest::newRow("cancel") << QStringLiteral("cmdCancelID");
        QTest::newRow("photo delete") << QStringLiteral("cmdDelPhoto");
        QTest::newRow("photo from a file") << QStringLiteral("cmdInsertFileFoto");
    }
    void takenNameLeftByClickingSaveOrCancel()
    {
        // The click that takes the focus from the name box ends the addition on the pet that
        // bears the name; the button itself then does nothing more.
        QFETCH(QString, button);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        // The photo belongs to Luna, number 2, and exists both as a file and in her row, so a
        // photo delete that slipped through would show in either place.
        const QString photo = AppFolder() + QStringLiteral("Fotos/x@2.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(photo, "JPG");
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'x@2.jpg' WHERE IDPac = 2"));
        // The row was changed behind the window's back; reading the pets again brings the photo
        // name into the window.
        Inside(w).SetAllFromID();
        showPet(QStringLiteral("Zeus"));
        // Luna's whole row is kept for comparison, so a change in any field shows, not just one in
        // the photo name.
        const QVariantMap before = storedPet(QStringLiteral("Luna"));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("luna"));
        mirvotest::boxes().expectMessage(QStringLiteral("luna\r\nError esta mascota ya está anotada."));
        // One mouse click does two things in turn: the press takes the focus from the name box,
        // which brings up the message and ends the addition, and then the button gets its click.
        // In the row for the photo from a file no dialog is queued, as none may open.
        click(w->findChild<QPushButton*>(button));
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(storedNames().size(), 3);
        QCOMPARE(storedPet(QStringLiteral("Luna")), before);
        QVERIFY(QFile::exists(photo));
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("x@2.jpg"));
        // Moving to Luna fills the boxes from her row, and that must not count as an edit, or the
        // next move would ask to save.
        QVERIFY(!Inside(w)->datID->anyDataChanged());
        // The next click acts as usual.
        click(Inside(w)->cmdNextID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Zeus"));
    }

    // Rexo begins with the typed name, and R_x would match it if the underscore stood for any one
    // character. Neither is the same name, so Rex must be accepted and stored as the third pet.
    void similarNamesAreNotTaken()
    {
        // Wildcards and a longer name are not matches of a stored name.
        QVERIFY(startProgram({QStringLiteral("Rexo"), QStringLiteral("R_x")}));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Rex"));
        Inside(w)->txtBirthDate->setFocus();
        QVERIFY(Inside(w)->AddingPet);
        click(Inside(w)->cmdSaveID);
        QCOMPARE(storedNames().size(), 3);
    }

    // A name check that relied on names read at the start would get both directions wrong: it
    // would still hold Luna and Zeus as taken and would not know Lunita.
    void namesGivenUpMayBeTakenAgain()
    {
        // Renamed here, or deleted at another workstation: the names are free for a new pet.
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        showPet(QStringLiteral("Luna"));
        retype(Inside(w)->txtAnimalName, QStringLiteral("Lunita"));
        click(Inside(w)->cmdEditID);
        // The window is not told of this deletion and does not read the pets again before the next
        // addition, so the name check itself has to notice that Zeus is gone.
        executeElsewhere(QStringLiteral("DELETE FROM Identificacion WHERE Mascotas = 'Zeus'"));
        for (const QString& name : {QStringLiteral("Luna"), QStringLiteral("Zeus")}) {
            click(Inside(w)->cmdNewID);
            QTest::keyClicks(Inside(w)->txtAnimalName, name);
            Inside(w)->txtSexo->setFocus();
            QVERIFY2(Inside(w)->AddingPet, qPrintable(name));
            click(Inside(w)->cmdSaveID);
            QVERIFY(storedNames().contains(name));
        }
        // The new name of the renamed pet is taken.
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("lunita"));
        mirvotest::boxes().expectMessage(QStringLiteral("lunita\r\nError esta mascota ya está anotada."));
        Inside(w)->txtSexo->setFocus();
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Lunita"));
    }

    // The name check on leaving the box is passed first, and the name is taken only afterwards.
    // The refusal therefore comes from the save itself, and the addition has to survive it with
    // its texts.
    void duplicateReachingTheDatabaseKeepsTheAdditionOpen()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Nala"));
        // Typing the breed moves the focus out of the name box while Nala is still free, so the
        // name check is over before the other workstation stores its pet.
        retype(Inside(w)->txtRaza, QStringLiteral("Mestiza"));
        // Another workstation stores the same name meanwhile.
        executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('NALA')"));
        mirvotest::boxes().expectMessage(kDuplicate);
        click(Inside(w)->cmdSaveID);
        QVERIFY(Inside(w)->AddingPet);
        QVERIFY(Inside(w)->fraIDSaveCancel->isVisible());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Nala"));
        QCOMPARE(Inside(w)->txtRaza->text(), QStringLiteral("Mestiza"));
        // The name corrected, the same addition is stored.
        retype(Inside(w)->txtAnimalName, QStringLiteral("Nala II"));
        click(Inside(w)->cmdSaveID);
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(storedPet(QStringLiteral("Nala II")).value(QStringLiteral("Raza")).toString(),
                 QStringLiteral("Mestiza"));
        // The three are Bruno, the other workstation's NALA and Nala II.
        QCOMPARE(storedNames().size(), 3);
    }

    // Luna is the middle one of three pets, so falling back to the first or the last pet after the
    // cancel would show. The owner is compared too, as the other boxes must be filled from her row
    // again and not just the name.
    void cancelReturnsToThePetShownBefore()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        showPet(QStringLiteral("Luna"));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Tom"));
        click(Inside(w)->cmdCancelID);
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Dueño de Luna"));
        QVERIFY(Inside(w)->fraIDControls->isVisible());
        QVERIFY(keyEnabled("Hist"));
        QCOMPARE(storedNames().size(), 3);
    }

    // Takes the empty table through its states: locked boxes with a hint, an addition, a cancel
    // back to the hint, and the first pet stored.
    void newOnAnEmptyTable()
    {
        makeDatabases({}, {});
        mirvotest::boxes().expectMessage(kTitleEmpty);
        QVERIFY(startProgram());
        // With no pet to show, typing would have no row to go to, so the boxes are locked until
        // New opens an addition.
        QVERIFY(Inside(w)->txtNameID->isReadOnly());
        click(Inside(w)->cmdNewID);
        QVERIFY(!Inside(w)->txtNameID->isReadOnly());
        QVERIFY(!Inside(w)->txtAnimalName->isReadOnly());
        QVERIFY(Inside(w)->cmdInsertFileFoto->isEnabled());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QString());
        QCOMPARE(Inside(w)->lblIDPacID->text(), QStringLiteral("1"));
        // The name box takes 21 characters again.
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        // Of the 26 letters typed the first 21 stay, a to u. On the empty table the same box shows
        // a hint of 24 characters, longer than a name may be, so the limit has to be back in force
        // once an addition starts.
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("abcdefghijklmnopqrstu"));
        // Cancel: the empty table again.
        mirvotest::boxes().expectMessage(kTitleEmpty);
        click(Inside(w)->cmdCancelID);
        // After the cancel the name box shows the hint again instead of the letters typed, and the
        // boxes are locked as at the start.
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Clic en el botón [Nuevo]"));
        QVERIFY(Inside(w)->txtNameID->isReadOnly());
        QVERIFY(storedNames().isEmpty());
        // And the first pet stored.
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Primero"));
        click(Inside(w)->cmdSaveID);
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Primero")});
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("1"));
        // The browsing buttons come back with the first pet, though the program started without
        // one.
        QVERIFY(Inside(w)->cmdEditID->isVisible());
    }

    // A box is light yellow exactly while it holds the focus, whatever moved the focus away:
    // a command that put the window in another state, a refusal that sent the focus back to
    // the name box, pets read in again, a move made while another window (a message box on a
    // desktop) was active.
    void noBoxStaysYellowWithoutTheFocus_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("cancel on the empty table") << QStringLiteral("cancel on the empty table");
        QTest::newRow("taken name") << QStringLiteral("taken name");
        QTest::newRow("pets read in again") << QStringLiteral("pets read in again");
        QTest::newRow("moved under another window") << QStringLiteral("moved under another window");
    }
    void noBoxStaysYellowWithoutTheFocus()
    {
        QFETCH(QString, path);
        // The path's name steers the whole test: one path needs the empty table, two others browse
        // the stored pets, and the remaining one tries to add a name already taken.
        const bool empty = path == QLatin1String("cancel on the empty table");
        if (empty) mirvotest::boxes().expectMessage(kTitleEmpty);
        QVERIFY(startProgram(empty ? QStringList() : QStringList{QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const bool browsing = path == QLatin1String("pets read in again") || path == QLatin1String("moved under another window");
        if (!browsing) {
            click(Inside(w)->cmdNewID);
            // On the taken-name path this is luna against the stored Luna, so the click into the
            // phone box below is refused and the focus goes elsewhere. On the empty table Rex is
            // free, and the phone box gets the focus.
            QTest::keyClicks(Inside(w)->txtAnimalName, empty ? QStringLiteral("Rex") : QStringLiteral("luna"));
        }
        if (path == QLatin1String("taken name"))
            mirvotest::boxes().expectMessage(QStringLiteral("luna\r\nError esta mascota ya está anotada."));
        QTest::mouseClick(Inside(w)->txtTel, Qt::LeftButton);
        if (empty) {
            QTest::keyClicks(Inside(w)->txtTel, QStringLiteral("555"));
            mirvotest::boxes().expectMessage(kTitleEmpty);
            click(Inside(w)->cmdCancelID);
        } else if (path == QLatin1String("pets read in again")) {
            // The new phone number shows that the button really read the pets again while the
            // phone box was the one in use.
            executeElsewhere(QStringLiteral("UPDATE Identificacion SET Tel = '777' WHERE Mascotas = 'Bruno'"));
            click(Inside(w)->cmdRefresh);
            QCOMPARE(Inside(w)->txtTel->toPlainText(), QStringLiteral("777"));
        } else if (path == QLatin1String("moved under another window")) {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            // The pets window is not active at this moment, so Qt only notes which box is to have
            // the focus. The phone box lost it when the other window came up, and the name box
            // gets it when the pets window is active again; the colours must have followed both
            // steps.
            Inside(w)->txtAnimalName->setFocus();
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QVERIFY(Inside(w)->txtAnimalName->hasFocus());
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QStringList wrong;
        // The comparison catches both faults: a yellow box without the focus and a focused box
        // that is not yellow. Gathering the names first lets the failure list each wrong box at
        // once.
        for (QWidget* box : Inside(w).petBoxes())
            if ((box->palette().color(QPalette::Base) == FocusColour::Focused) != box->hasFocus())
                wrong << box->objectName();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(' ')));
    }

    // Also covers the line breaks of the address box: typed as a bare LF, they are stored as CR
    // LF.
    void updateStoresTheShownPet()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        showPet(QStringLiteral("Luna"));
        retype(Inside(w)->txtRaza, QStringLiteral("Siames"));
        retype(Inside(w)->txtDomicilio, QStringLiteral("Calle 1\nPiso 2"));
        click(Inside(w)->cmdEditID);
        const QVariantMap row = storedPet(QStringLiteral("Luna"));
        QCOMPARE(row.value(QStringLiteral("Raza")).toString(), QStringLiteral("Siames"));
        QCOMPARE(row.value(QStringLiteral("Domicilio")).toString(), QStringLiteral("Calle 1\r\nPiso 2"));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        // After the save the boxes and the row agree, so a move from here would not ask to save.
        QVERIFY(!Inside(w)->datID->anyDataChanged());
        // Renamed: the quick-locate list follows.
        retype(Inside(w)->txtAnimalName, QStringLiteral("Lunita"));
        click(Inside(w)->cmdEditID);
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Lunita")}));
        // Rows count from 0, so this is the second name, in the place where Luna stood.
        QCOMPARE(Inside(w)->dbcboIDShowNames->ListText(1), QStringLiteral("Lunita"));
    }

    // A line break pasted into a one-line box is stored as a blank, by every save: the pet's
    // lines (the agenda's among them) stay one line each.
    void oneLineBoxesStoreNoLineBreak_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("stored");
        // The pair CR LF makes one blank, not two. The rows below add a bare LF and a bare CR,
        // which give one blank each.
        QTest::newRow("new pet's name, CR LF") << true << "txtAnimalName" << "Mascotas" << "Rex\r\nLuna"
                                               << "Rex Luna";
        QTest::newRow("name, LF") << false << "txtAnimalName" << "Mascotas" << "Rex\nLuna" << "Rex Luna";
        // The break at the end would leave a blank there, and the stored name must not end in one.
        QTest::newRow("name, trailing CR LF") << false << "txtAnimalName" << "Mascotas" << "Rex\r\n" << "Rex";
        QTest::newRow("species, CR") << false << "txtEspecie" << "Especie" << "Gato\rX" << "Gato X";
        QTest::newRow("breed") << false << "txtRaza" << "Raza" << "Siames\r\nCruza" << "Siames Cruza";
        // Two line breaks in a row make two blanks: they are replaced one by one and not drawn
        // together.
        QTest::newRow("colour") << false << "txtColor" << "Color" << "Gris\r\n\r\nBlanco" << "Gris  Blanco";
        QTest::newRow("weight") << false << "txtPeso" << "Peso" << "1\r\n2" << "1 2";
        QTest::newRow("owner") << false << "txtNameID" << "Propietario" << "Ana\nRuiz" << "Ana Ruiz";
    }
    void oneLineBoxesStoreNoLineBreak()
    {
        QFETCH(bool, adding);
        QFETCH(QString, box);
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(QString, stored);
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        if (adding) {
            mirvotest::accessKey(w, Qt::Key_N);
            QVERIFY(Inside(w)->AddingPet);
        }
        auto* edit = w->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        // Pasting is the way a line break gets into a one-line box, so the text goes through the
        // clipboard and Ctrl+V instead of being typed.
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // Guards the test itself: if the box had dropped the break while pasting, the checks below
        // would pass without the save having done anything.
        QVERIFY(edit->text().contains(QLatin1Char('\n')) || edit->text().contains(QLatin1Char('\r')));
        if (adding) {
            retype(Inside(w)->txtNameID, QStringLiteral("Ana"));
            mirvotest::accessKey(w, Qt::Key_G);
        } else {
            mirvotest::accessKey(w, Qt::Key_C);
        }
        QVERIFY(!Inside(w)->AddingPet);
        // When the name is what was pasted, the row has to be looked up under the cleaned name; in
        // the other cases the pet is still Bruno.
        const QString name = field == QLatin1String("Mascotas") ? stored : QStringLiteral("Bruno");
        QCOMPARE(storedPet(name).value(field).toString(), stored);
        // The box must show the cleaned text as well, so that window and row agree after the save.
        QCOMPARE(edit->text(), stored);
    }

    // In the first two rows Luna is to be renamed to the name of the other stored pet, written in
    // another case; in the last one her name is emptied.
    void updateRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("other"); // the other pet stored
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("taken name") << QStringLiteral("Bruno") << QStringLiteral("bruno") << kDuplicate;
        QTest::newRow("taken accented name") << QStringLiteral("Ñandú") << QStringLiteral("ÑANDÚ") << kDuplicate;
        QTest::newRow("no name") << QStringLiteral("Bruno") << QString() << kNoName;
    }
    void updateRefusedWithAMessage()
    {
        QFETCH(QString, other);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QVERIFY(startProgram({other, QStringLiteral("Luna")}));
        showPet(QStringLiteral("Luna"));
        retype(Inside(w)->txtAnimalName, name);
        // The colour goes along as a witness: it is a valid change, so finding it stored would
        // show that a refused update had written part of the row.
        retype(Inside(w)->txtColor, QStringLiteral("Gris"));
        mirvotest::boxes().expectMessage(message);
        click(Inside(w)->cmdEditID);
        // Nothing stored, the typed texts stay for correction.
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Color")).toString(), QString());
        QCOMPARE(Inside(w)->txtAnimalName->text(), name);
        QCOMPARE(Inside(w)->txtColor->text(), QStringLiteral("Gris"));
        // The mark of an update under way must be down after a refusal too; the corrected update
        // that follows has to go through.
        QVERIFY(!Inside(w)->UpdatingRecord);
        retype(Inside(w)->txtAnimalName, QStringLiteral("Luna"));
        click(Inside(w)->cmdEditID);
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Color")).toString(), QStringLiteral("Gris"));
    }

    // Another program changes the file's schema while the pets are shown (a computed field or
    // default, a check or index of its own, a retyped schema row): the save is refused with the
    // message of a file that is not the program's, and nothing is stored, a computed value least
    // of all. (Crafts that take the pets table away are the start's to refuse.)
    void saveIntoAFileChangedElsewhere_data()
    {
        QTest::addColumn<QStringList>("craft");
        for (const crafted::Craft& craft : crafted::ProgramFileCrafts())
            if (!craft.statements.contains(QStringLiteral("DROP TABLE Identificacion")))
                QTest::newRow(craft.name) << craft.statements;
    }
    void saveIntoAFileChangedElsewhere()
    {
        QFETCH(QStringList, craft);
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        // Run() gives back an error text, so the empty string means that the changes did get into
        // the file. Without this check a craft that failed would leave nothing to refuse.
        QCOMPARE(crafted::Run(mainDbPath(), craft), QString());
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Milo"));
        retype(Inside(w)->txtNameID, QStringLiteral("Ana Ruiz"));
        mirvotest::boxes().expectMessage(kNotTheProgramsFile);
        click(Inside(w)->cmdSaveID);
        // Counted in the file directly and not through the program's own reading, which is the
        // part under test here. The one row is Bruno.
        QCOMPARE(crafted::Count(mainDbPath(), "SELECT count(*) FROM Identificacion"), 1);
    }

    // The window still shows Luna although her row is gone. The update must say so, drop what was
    // typed and show a pet that exists.
    void updateOfAPetDeletedElsewhere()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        showPet(QStringLiteral("Luna"));
        executeElsewhere(QStringLiteral("DELETE FROM Identificacion WHERE Mascotas = 'Luna'"));
        retype(Inside(w)->txtColor, QStringLiteral("Gris"));
        mirvotest::boxes().expectMessage(QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo."));
        click(Inside(w)->cmdEditID);
        QVERIFY(!Inside(w)->UpdatingRecord);
        // Either neighbour is accepted: the test requires a pet that is still stored, not a
        // particular one.
        QVERIFY(Inside(w)->txtAnimalName->text() == QStringLiteral("Bruno") ||
                Inside(w)->txtAnimalName->text() == QStringLiteral("Zeus"));
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("2"));
    }

    // Goes through each way in which a user without full access could change a stored pet, with a
    // note, a photo and an alert on Luna as things to lose.
    void partialAccessChangesNothing()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")},
                             {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"),
                               QStringLiteral("d"), QStringLiteral("t")}}));
        const QString photo = AppFolder() + QStringLiteral("Fotos/x@2.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(photo, "JPG");
        executeElsewhere(
            QStringLiteral("UPDATE Identificacion SET Foto = 'x@2.jpg', Aviso = 'Muerde' WHERE IDPac = 2"));
        Inside(w).SetAllFromID();
        // The right is taken away after the start, so SetButtons() has to be called for the
        // buttons to follow it.
        Prog().UserFullAccess = false;
        Inside(w).SetButtons(1);
        QVERIFY(!Inside(w)->cmdEditID->isEnabled());
        QVERIFY(!Inside(w)->cmdDeleteID->isEnabled());
        // Leaving a changed pet: the question, then the permission message; the change dropped.
        retype(Inside(w)->txtRaza, QStringLiteral("Boxer"));
        // Even the answer Yes does not save: the permission message follows, the move goes ahead
        // and Bruno's breed stays empty in the file.
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        mirvotest::boxes().expectMessage(kNoPermission);
        click(Inside(w)->cmdNextID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Raza")).toString(), QString());
        // By the quick-locate list: the permission message without a question.
        retype(Inside(w)->txtRaza, QStringLiteral("Boxer"));
        mirvotest::boxes().expectMessage(kNoPermission);
        // Row 2 is Zeus. The typed breed is dropped, which the empty field in Luna's row confirms.
        pickFromList(2);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Zeus"));
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Raza")).toString(), QString());
        click(Inside(w)->cmdPreviousID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        // The update, delete, photo delete and alert commands refuse too, and change nothing.
        retype(Inside(w)->txtRaza, QStringLiteral("Boxer"));
        mirvotest::boxes().expectMessage(kNoPermission);
        // The commands are called as methods because a click on a disabled button would not reach
        // them. This way the refusal inside each command is tested and not just the greyed button.
        Inside(w).cmdEditID_Click();
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Raza")).toString(), QString());
        mirvotest::boxes().expectMessage(kNoPermission);
        Inside(w).cmdDeleteID_Click();
        mirvotest::boxes().expectMessage(kNoPermission);
        Inside(w).cmdDelPhoto_Click();
        mirvotest::boxes().expectMessage(kNoPermission);
        Inside(w).cmdIDAviso_Click();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // The alert command must stop at the message; its own window may not have been opened.
        QVERIFY(!mirvotest::windows().shown().contains(QStringLiteral("frmIDAviso")));
        QCOMPARE(storedNames().size(), 3);
        QCOMPARE(storedNoteCount(2), 1);
        QVERIFY(QFile::exists(photo));
        const QVariantMap luna = storedPet(QStringLiteral("Luna"));
        QCOMPARE(luna.value(QStringLiteral("Foto")).toString(), QStringLiteral("x@2.jpg"));
        QCOMPARE(luna.value(QStringLiteral("Aviso")).toString(), QStringLiteral("Muerde"));
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());
        // A new pet is stored whatever the right.
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Nuevo"));
        click(Inside(w)->cmdSaveID);
        QVERIFY(storedNames().contains(QStringLiteral("Nuevo")));
    }

    // Crosses both answers with both ways of leaving. The two ways differ in the wording of the
    // question and in where they lead, Next to Luna and the list to Zeus, but not in what is
    // stored.
    void leavingAChangedPetAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("byList"); // quick locate instead of the Next button
        QTest::newRow("next, yes") << int(vb::Yes) << false;
        QTest::newRow("next, no") << int(vb::No) << false;
        QTest::newRow("list, yes") << int(vb::Yes) << true;
        QTest::newRow("list, no") << int(vb::No) << true;
    }
    void leavingAChangedPetAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, byList);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        retype(Inside(w)->txtColor, QStringLiteral("Negro"));
        mirvotest::boxes().expectMessage(byList ? kAskMove : kAskPet, answer);
        if (byList) {
            pickFromList(2);
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Zeus"));
        } else {
            click(Inside(w)->cmdNextID);
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // Yes stores Negro under Bruno, the pet that was left; No leaves his colour empty.
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(),
                 answer == vb::Yes ? QStringLiteral("Negro") : QString());
        // The pet now shown has no colour, so an empty box shows that the text typed for Bruno was
        // not carried over to it.
        QCOMPARE(Inside(w)->txtColor->text(), QString());
        QVERIFY(!Inside(w)->datID->anyDataChanged());
        // Back on Bruno, the box must agree with what the answer did to his row.
        click(Inside(w)->cmdFirstID);
        QCOMPARE(Inside(w)->txtColor->text(), answer == vb::Yes ? QStringLiteral("Negro") : QString());
    }

    // In both rows the double click moves to Luna; only full access goes on to her notes. The
    // second value of the note given to startProgram() is the number of its pet, here 2 for Luna.
    void quickLocateDoubleClickOpensTheNotes_data()
    {
        QTest::addColumn<bool>("fullAccess");
        QTest::newRow("full access") << true;
        QTest::newRow("partial access") << false;
    }
    void quickLocateDoubleClickOpensTheNotes()
    {
        QFETCH(bool, fullAccess);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")},
                             {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Tos"),
                               QStringLiteral("d"), QStringLiteral("t")}}));
        Prog().UserFullAccess = fullAccess;
        DataCombo* combo = Inside(w)->dbcboIDShowNames;
        combo->showList();
        QListView* list = combo->listView();
        const QModelIndex row = list->model()->index(1, 0);
        emit list->doubleClicked(row); // the list's own double click
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        // Group 2 is the one with the notes and group 1 the one with the pets. With partial access
        // the window stays on the pets, though it has moved to Luna.
        QCOMPARE(Inside(w).frontGroup(), fullAccess ? 2 : 1);
        if (fullAccess) QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Luna"));
    }

    // The row chosen in the list is gone from the pets' reading (deleted through it while the
    // list was left as it was): the move fails and is reported with the quick locate's own
    // message; the pet shown stays.
    void quickLocateThatCannotMove_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("location");
        // The message names the handler that failed, so the click and the double click are told
        // apart by it.
        QTest::newRow("click") << false << QStringLiteral("frmHistoria/dbcboIDShowNames_Click() ");
        QTest::newRow("double click") << true << QStringLiteral("frmHistoria/dbcboIDShowNames_DblClick() ");
    }
    void quickLocateThatCannotMove()
    {
        QFETCH(bool, doubleClick);
        QFETCH(QString, location);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        DataCombo* combo = Inside(w)->dbcboIDShowNames;
        combo->showList();
        QListView* list = combo->listView();
        // Taken while the list still agrees with the pets; the deletion below leaves the list
        // alone, so the index goes on pointing to Luna's row in it.
        const QModelIndex luna = list->model()->index(1, 0);
        QCOMPARE(luna.data().toString(), QStringLiteral("Luna"));
        // The deletion goes through the window's own recordset: from Bruno to Luna, delete, and
        // back to Bruno. Both readings are then at odds, the list still offering a pet that the
        // recordset no longer holds.
        const dao::RecordsetPtr pets = Inside(w)->datID->Recordset();
        pets->MoveNext();
        pets->Delete();
        pets->MoveFirst();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. *"));
        if (doubleClick)
            emit list->doubleClicked(luna);
        else
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(luna).center());
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // The expectation above matches any numbered error, so the text actually shown is read
        // back to check the handler's name and the hint in it.
        const QString shown = mirvotest::boxes().shown().last().text;
        QVERIFY2(shown.contains(QStringLiteral(" en ") + location + QStringLiteral(".\r\nProb. Error no encuentro = lo "
                                                                                "seleccionado\r\n")),
                 qPrintable(shown));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Bruno"));
        QCOMPARE(Inside(w).frontGroup(), 1);
    }

    void refusedWriteOnAMoveIsReportedAndStays_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("byList"); // quick locate instead of the Next button
        // Four refusals by two ways of moving give eight rows.
        for (const char* refusal : {"taken name", "no name", "only the name emptied", "locked"}) {
            QTest::addRow("%s, next", refusal) << QString::fromLatin1(refusal) << false;
            QTest::addRow("%s, list", refusal) << QString::fromLatin1(refusal) << true;
        }
    }
    void refusedWriteOnAMoveIsReportedAndStays()
    {
        QFETCH(QString, refusal);
        QFETCH(bool, byList);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        // True for the two rows that leave the name empty. The row with the taken name has the
        // word in its label too, hence the second test.
        const bool noName = refusal.contains(QLatin1String("name")) && refusal != QLatin1String("taken name");
        // In the remaining row the name alone is changed, which shows whether an emptied name is
        // enough to be noticed on a move.
        const bool colourTyped = refusal != QLatin1String("only the name emptied");
        const QString typedName = refusal == QLatin1String("taken name") ? QStringLiteral("LUNA")
                                  : noName                               ? QString()
                                                                         : QStringLiteral("Brunito");
        retype(Inside(w)->txtAnimalName, typedName);
        if (colourTyped) retype(Inside(w)->txtColor, QStringLiteral("Gris"));
        // The lock is made in one of the four cases and has to end in the middle of the test,
        // before the second try; an optional allows both.
        std::optional<TableHeldElsewhere> held;
        if (refusal == QLatin1String("locked")) held.emplace();
        // A pet without a name is not asked about (there is no name to save it under).
        const bool asked = colourTyped && !(noName && byList);
        // Asked for the taken name and the lock either way, and for the empty name with a colour
        // typed when Next is used. Not asked for the empty name by the list, nor when the name
        // alone was emptied.
        if (asked) mirvotest::boxes().expectMessage(byList ? kAskMove : kAskPet, vb::Yes);
        mirvotest::boxes().expectMessage(refusal == QLatin1String("taken name") ? kDuplicate
                                         : noName                               ? kNoName
                                                                                : kLocked);
        if (byList) {
            pickFromList(2);
        } else {
            click(Inside(w)->cmdNextID);
        }
        held.reset();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // The style is a sum of flags, so the one for a critical message is picked out before it
        // is compared.
        QCOMPARE(mirvotest::boxes().shown().last().style & int(vb::Critical), int(vb::Critical));
        // Still on the pet, with what was typed.
        QCOMPARE(Inside(w)->lblIDPacID->text(), QStringLiteral("1"));
        QCOMPARE(Inside(w)->txtAnimalName->text(), typedName);
        QCOMPARE(Inside(w)->txtColor->text(), colourTyped ? QStringLiteral("Gris") : QString());
        // The owner was not touched, so his text shows that the boxes still belong to Bruno and
        // were not filled from the pet aimed at.
        QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Dueño de Bruno"));
        QVERIFY(!Inside(w)->UpdatingRecord);
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(), QString());
        // Corrected (or the lock gone), the move stores it; the name counts as a change.
        retype(Inside(w)->txtAnimalName, QStringLiteral("Brunito"));
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        click(Inside(w)->cmdNextID);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedPet(QStringLiteral("Brunito")).value(QStringLiteral("Color")).toString(),
                 colourTyped ? QStringLiteral("Gris") : QString());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
    }

    // Luna, number 2, has two notes, a photo and an image belonging to one of the notes; Bruno has
    // one note. Then pets are deleted until the table is empty, since the pet shown afterwards
    // depends on which one went.
    void deleteRemovesThePetItsNotesAndPhoto()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")},
                             {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"),
                               QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("Imagenes\\1_01.jpg\r\nx\r\n")},
                              {2, 2, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("b"),
                               QStringLiteral("d"), QStringLiteral("t")},
                              {3, 1, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("c"),
                               QStringLiteral("d"), QStringLiteral("t")}}));
        const QString photo = AppFolder() + QStringLiteral("Fotos/Dueño de Luna@2.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(photo, "JPG");
        const QString noteImage = AppFolder() + QStringLiteral("Imagenes/1_01.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(noteImage, "JPG");
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'Dueño de Luna@2.jpg' WHERE IDPac = 2"));
        Inside(w).SetAllFromID();
        showPet(QStringLiteral("Luna"));
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());

        // A cancelled question comes first, to show that the pet and her notes stay until OK is
        // given.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::Cancel);
        click(Inside(w)->cmdDeleteID);
        QCOMPARE(storedNames().size(), 3);
        QCOMPARE(storedNoteCount(2), 2);

        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        click(Inside(w)->cmdDeleteID);
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Zeus")}));
        QCOMPARE(storedNoteCount(2), 0);
        // Bruno's note must survive: the notes go by the pet's number, not by the date or time,
        // which Luna's second note shares with it.
        QCOMPARE(storedNoteCount(1), 1);
        QVERIFY(!QFile::exists(photo));
        // The pet's photo goes with her, but the image file named in the note's text stays on disk
        // although the note is gone.
        QVERIFY(QFile::exists(noteImage));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Bruno")); // the previous pet
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("2"));
        QCOMPARE(Inside(w)->dbcboIDShowNames->ListCount(), 2);
        // The deleted name may be given again.
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Luna"));
        // Leaving the name box runs the name check, which must no longer find Luna.
        Inside(w)->txtSexo->setFocus();
        QVERIFY(Inside(w)->AddingPet);
        click(Inside(w)->cmdCancelID);
        // The first pet deleted: the new first is shown.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Bruno")), vb::OK);
        click(Inside(w)->cmdDeleteID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Zeus"));
        // The last one: the empty table and a new pet waiting.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Zeus")), vb::OK);
        // Deleting the last pet brings three boxes within one click: the question, the text of the
        // empty table and the advice to add a pet. The window then opens an addition by itself.
        mirvotest::boxes().expectMessage(kTitleEmpty);
        mirvotest::boxes().expectMessage(
            QStringLiteral("No hay registros, proceda a agregar una mascota, y guárdela."));
        click(Inside(w)->cmdDeleteID);
        QVERIFY(storedNames().isEmpty());
        QVERIFY(Inside(w)->AddingPet);
        QVERIFY(Inside(w)->fraIDSaveCancel->isVisible());
        QVERIFY(!Inside(w)->txtAnimalName->isReadOnly());
        // Typed without pressing New or clicking into the box, so the addition opened by the
        // delete must be ready to take the name.
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Otra"));
        click(Inside(w)->cmdSaveID);
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Otra")});
    }

    void deleteFailureKeepsThePetAndItsNotes()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")},
                             {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"),
                               QStringLiteral("d"), QStringLiteral("t")}}));
        showPet(QStringLiteral("Luna"));
        // The hook makes the delete fail with error 3186, which the program reports as records in
        // use by another user. The error 3051 raised further down has no text of its own and comes
        // out with its number and the name of the command.
        FrmHistoria::SetPetDeleteHookForTests([] { RaiseVbError(3186, QStringLiteral("bloqueado")); });
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        mirvotest::boxes().expectMessage(
            QStringLiteral("Otro usuario está revisando estos registros, espere un minuto e inténtelo de nuevo."));
        click(Inside(w)->cmdDeleteID);
        QCOMPARE(storedNames().size(), 2);
        // The note counts as much as the pet: a failed delete that left the pet without her notes
        // would lose data unnoticed.
        QCOMPARE(storedNoteCount(2), 1);
        QVERIFY(!Inside(w)->UpdatingRecord);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));

        FrmHistoria::SetPetDeleteHookForTests([] { RaiseVbError(3051, QStringLiteral("No se puede abrir")); });
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 3051 en frmHistoria/cmdDeleteID_Click.*"));
        click(Inside(w)->cmdDeleteID);
        QCOMPARE(storedNoteCount(2), 1);
        QCOMPARE(storedNames().size(), 2);
        // Another workstation writing: the same message, nothing removed.
        FrmHistoria::SetPetDeleteHookForTests(nullptr);
        {
            // The lock lasts to the end of this block, so the last delete below runs without it.
            const TableHeldElsewhere held;
            mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
            mirvotest::boxes().expectMessage(kLocked);
            click(Inside(w)->cmdDeleteID);
        }
        QCOMPARE(storedNoteCount(2), 1);
        QCOMPARE(storedNames().size(), 2);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        // Without the fault the same pet goes with its notes.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        click(Inside(w)->cmdDeleteID);
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Bruno")});
        QCOMPARE(storedNoteCount(2), 0);
    }

    // The same failure with all pets shown and with a search result shown, as bringing the pet
    // back must not change which pets the window is showing.
    void deleteWhoseCommitFailsShowsThePetAgain_data()
    {
        QTest::addColumn<bool>("searchShown");
        QTest::newRow("all pets") << false;
        QTest::newRow("search result") << true;
    }
    void deleteWhoseCommitFailsShowsThePetAgain()
    {
        QFETCH(bool, searchShown);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")},
                             {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"),
                               QStringLiteral("d"), QStringLiteral("t")}}));
        if (searchShown) {
            // The view shows the pets found and keeps showing them.
            Inside(w)->datID->setRecordSource(
                QStringLiteral("SELECT * FROM Identificacion WHERE IDPac > 1 ORDER BY Mascotas"));
            // The query takes the pets numbered above 1, Luna and Zeus, so the count becomes 2 of
            // the 3 stored.
            Inside(w)->datID->Refresh();
            Inside(w).CountIDs();
        }
        const QString count = searchShown ? QStringLiteral("2") : QStringLiteral("3");
        // The length of the list is read now and compared later, so the test does not depend on
        // whether the list follows the search result.
        const int listed = Inside(w)->dbcboIDShowNames->ListCount();
        QCOMPARE(Inside(w)->lblNumPac->text(), count);
        showPet(QStringLiteral("Luna"));
        {
            // Another workstation reading: the rows go, the commit is refused.
            const TableHeldElsewhere held(true);
            // Unlike the lock in the test before, this one lets the delete begin and strikes at
            // the commit. Window and file have then gone apart, and the window has to take the pet
            // back.
            mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
            mirvotest::boxes().expectMessage(kLocked);
            click(Inside(w)->cmdDeleteID);
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedNames().size(), 3);
        QCOMPARE(storedNoteCount(2), 1);
        QVERIFY(!Inside(w)->UpdatingRecord);
        // The pet is shown again, counted and in the quick-locate list.
        QCOMPARE(Inside(w)->lblIDPacID->text(), QStringLiteral("2"));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Dueño de Luna"));
        QCOMPARE(Inside(w)->lblNumPac->text(), count);
        QCOMPARE(Inside(w)->dbcboIDShowNames->ListCount(), listed);
        // Walking to both neighbours shows that Luna is back in her place in the order, not just
        // painted in the boxes.
        click(Inside(w)->cmdNextID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Zeus"));
        click(Inside(w)->cmdPreviousID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        click(Inside(w)->cmdPreviousID);
        // In the search result Luna is the first pet, so Previous stays on her; with all pets
        // shown it reaches Bruno.
        QCOMPARE(Inside(w)->txtAnimalName->text(), searchShown ? QStringLiteral("Luna") : QStringLiteral("Bruno"));
        showPet(QStringLiteral("Luna"));
        // Deleted again once the other workstation is done.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        click(Inside(w)->cmdDeleteID);
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Zeus")}));
        QCOMPARE(storedNoteCount(2), 0);
    }

    void closingWithAPendingPetAsks_data()
    {
        QTest::addColumn<bool>("adding"); // a new pet, or changes of the pet shown
        QTest::addColumn<int>("answer");
        QTest::newRow("adding, yes") << true << int(vb::Yes);
        QTest::newRow("adding, no") << true << int(vb::No);
        QTest::newRow("changed pet, yes") << false << int(vb::Yes);
        QTest::newRow("changed pet, no") << false << int(vb::No);
    }
    void closingWithAPendingPetAsks()
    {
        QFETCH(bool, adding);
        QFETCH(int, answer);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        showPet(QStringLiteral("Luna"));
        // Emptying a box that is already empty sets a starting point: it must not count as a
        // change of Luna.
        retype(Inside(w)->txtColor, QString()); // nothing changed on Luna
        if (adding) {
            click(Inside(w)->cmdNewID);
            QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Nuevo"));
        }
        // With an addition open this colour belongs to the new pet; otherwise it is a change of
        // Luna. The checks at the end tell the two apart.
        retype(Inside(w)->txtColor, QStringLiteral("Blanco"));
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(kAskPet, answer);
        w->close();
        // The farewell comes from FormTerminate() and not from close(), so it is queued between
        // the two.
        mirvotest::boxes().expectMessage(kClosing);
        FormTerminate();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QStringList names = storedNames();
        // The new pet is stored in one of the four rows, adding with Yes, and the count is then 3
        // instead of 2.
        QCOMPARE(names.contains(QStringLiteral("Nuevo")), adding && answer == vb::Yes);
        QCOMPARE(names.size(), adding && answer == vb::Yes ? 3 : 2);
        // A new pet is stored as itself; Luna is written only with her own changes.
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Color")).toString(),
                 !adding && answer == vb::Yes ? QStringLiteral("Blanco") : QString());
        if (adding && answer == vb::Yes)
            QCOMPARE(storedPet(QStringLiteral("Nuevo")).value(QStringLiteral("Color")).toString(),
                     QStringLiteral("Blanco"));
    }

    void closingWithAChangeTheDatabaseRefuses_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("changed pet") << false;
        QTest::newRow("new pet") << true;
    }
    // The question about leaving and the one about saving are both answered Yes, yet the save is
    // refused. The window may not close then, or the typed texts would be lost.
    void closingWithAChangeTheDatabaseRefuses()
    {
        // Said once; nothing is stored and the window stays open with what was typed.
        QFETCH(bool, adding);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        if (adding) {
            click(Inside(w)->cmdNewID);
            QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Nala"));
            retype(Inside(w)->txtColor, QStringLiteral("Gris"));
            // Stored after the focus has left the name box, so the name check was passed and the
            // refusal comes from the save while closing.
            executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('NALA')"));
        } else {
            // Bruno is the pet shown; giving him Luna's name in capitals is a duplicate all the
            // same.
            retype(Inside(w)->txtAnimalName, QStringLiteral("LUNA"));
            retype(Inside(w)->txtColor, QStringLiteral("Gris"));
        }
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        mirvotest::boxes().expectMessage(kDuplicate);
        // close() reports false when the window refuses to go, which is how a caller learns that
        // the program is still open.
        QVERIFY(!w->close());
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVERIFY(w->isLoaded());
        QCOMPARE(Inside(w)->AddingPet, adding);
        QCOMPARE(Inside(w)->txtAnimalName->text(), adding ? QStringLiteral("Nala") : QStringLiteral("LUNA"));
        QCOMPARE(Inside(w)->txtColor->text(), QStringLiteral("Gris"));
        // Left without saving, the window closes.
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(kAskPet, vb::No);
        QVERIFY(w->close());
        mirvotest::boxes().expectMessage(kClosing);
        FormTerminate();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // With an addition the third pet is the other workstation's NALA, not the one typed here.
        QCOMPARE(storedNames().size(), adding ? 3 : 2);
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(), QString());
        QCOMPARE(storedPet(QStringLiteral("NALA")).value(QStringLiteral("Color")).toString(), QString());
    }

    // ---- The photo ----

    void photoFromAFileIsWrittenWhenThePetIsSaved()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Foto"));
        retype(Inside(w)->txtNameID, QStringLiteral("Ana/../x"));
        const QString source = pictureFile(QStringLiteral("gato.png"));
        pickPhotoFile(source);
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("Ana_.._x@2.jpg"));
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());
        // The folder of the chosen file is remembered without its closing separator, hence
        // AppFolder() less its last character.
        QCOMPARE(Prog().FotoWorkDir, AppFolder().chopped(1));
        // Nothing on disk before the save.
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        click(Inside(w)->cmdSaveID);
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/Ana_.._x@2.jpg");
        QVERIFY(QFile::exists(jpeg));
        QCOMPARE(QImageReader(jpeg).format(), QByteArray("jpeg"));
        const QImage written(jpeg);
        QCOMPARE(written.size(), QSize(40, 30));
        // JPEG does not keep colours exactly, so pure red is accepted down to 248.
        QVERIFY(qAbs(written.pixelColor(20, 15).red() - 255) < 8);
        QCOMPARE(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files),
                 QStringList{QStringLiteral("Ana_.._x@2.jpg")});
        QCOMPARE(storedPet(QStringLiteral("Foto")).value(QStringLiteral("Foto")).toString(),
                 QStringLiteral("Ana_.._x@2.jpg"));
        // Shown again after a move.
        click(Inside(w)->cmdFirstID);
        // Bruno has no photo, so the box must show its plain label and not keep the picture of the
        // pet shown before.
        QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("Foto"));
        click(Inside(w)->cmdLastID);
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());
    }

    void newPhotoIsNamedByTheNumberTheRowGot()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Kira"));
        retype(Inside(w)->txtNameID, QStringLiteral("Ana"));
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("Ana@2.jpg"));
        // Another workstation takes number 2 meanwhile.
        executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('Otro')"));
        click(Inside(w)->cmdSaveID);
        const QVariantMap row = storedPet(QStringLiteral("Kira"));
        QCOMPARE(row.value(QStringLiteral("IDPac")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QStringLiteral("Ana@3.jpg"));
        QCOMPARE(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files),
                 QStringList{QStringLiteral("Ana@3.jpg")});
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Kira"));
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("Ana@3.jpg"));
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());
    }

    void photoFileCancelledOrUnreadable()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        // Cancelled: only the folder is remembered.
        pickPhotoFile(QString());
        // A cancelled dialog must not give the pet a photo name, nor count as a change to be
        // saved.
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QString());
        QVERIFY(!Inside(w)->datID->anyDataChanged());
        // A file that is no picture: the message, the old name kept.
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("Dueño de Bruno@1.jpg"));
        QFile bad(AppFolder() + QStringLiteral("roto.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no picture here");
        bad.close();
        retype(Inside(w)->txtNameID, QStringLiteral("Otro"));
        pickPhotoFile(bad.fileName(),
                      QStringLiteral("Existe un error al insertar la imagen desde archivo, \r\nError Nº *"));
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("Dueño de Bruno@1.jpg"));
        QCOMPARE(Prog().FotoWorkDir, AppFolder().chopped(1));
    }

    void conversionThatCannotRun()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        // A converter that throws stands for one that cannot run at all. It gets another message
        // than one that runs and returns an error code, as in failedConversionStoresNoPhotoName().
        SetBmpToJpgForTests([](const QImage&, const QString&, int) -> int { throw std::runtime_error("no library"); });
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        retype(Inside(w)->txtColor, QStringLiteral("Pardo"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("Existe un error al convertir la imagen.\r\nLa causa probable es "
                           "la falta de un archivo.\r\nSi el error persiste  necesitará "
                           "reinstalar Mirvo."));
        click(Inside(w)->cmdEditID);
        // The save goes on without the photo.
        const QVariantMap row = storedPet(QStringLiteral("Bruno"));
        // The photo's failure must not cost the user the other changes: the colour is stored and
        // the photo name stays empty.
        QCOMPARE(row.value(QStringLiteral("Color")).toString(), QStringLiteral("Pardo"));
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QString());
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        // A busy cursor set for the conversion has to be taken back on the way out through the
        // exception too.
        QVERIFY(!QApplication::overrideCursor());
    }

    void updateWithNoPetShown_data()
    {
        QTest::addColumn<bool>("searchShown");
        QTest::addColumn<QString>("advice");
        QTest::newRow("all pets") << false << QStringLiteral("Para agregar una mascota efectúe un clic en [Nuevo].");
        QTest::newRow("search result") << true << QStringLiteral("Efectúe un clic en [Todos los nombres].");
    }
    void updateWithNoPetShown()
    {
        QFETCH(bool, searchShown);
        QFETCH(QString, advice);
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        // An empty result in the pets view.
        Inside(w)->datID->setRecordSource(QStringLiteral("SELECT * FROM Identificacion WHERE IDPac = 0"));
        // No pet has the number 0, so the view is empty while Bruno is still stored.
        Inside(w)->datID->Refresh();
        // The button for showing all names is enabled while a search result is shown, and the
        // advice in the message goes by it: go back to all names, or add a pet.
        Inside(w)->cmdShowAllID->setEnabled(searchShown);
        mirvotest::boxes().expectMessage(QStringLiteral("No hay ningún registro activo.\r\n") + advice);
        // The command is called directly, as it is reached here without a pet on show. It has to
        // hide the buttons that need a pet.
        Inside(w).cmdEditID_Click();
        QVERIFY(Inside(w)->cmdEditID->isHidden());
        QVERIFY(Inside(w)->cmdDeleteID->isHidden());
        QVERIFY(!Inside(w)->UpdatingRecord);
    }

    void photoFromTheClipboard()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        // The pets view's timer enables the key while the clipboard holds a picture.
        QVERIFY(Inside(w)->TimerConsulta->isActive());
        Clipboard::SetText(QStringLiteral("hola"));
        // The timer's handler is called by hand instead of waiting for the tick, so the test
        // decides when the button gets to know the clipboard.
        Inside(w).TimerConsulta_Timer();
        QVERIFY(!Inside(w)->cmdInsertFileClipB->isEnabled());
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        Clipboard::SetImage(image);
        Inside(w).TimerConsulta_Timer();
        QVERIFY(Inside(w)->cmdInsertFileClipB->isEnabled());
        // Text copied over the picture before the next tick: the message, nothing changes.
        Clipboard::SetText(QStringLiteral("hola"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("El portapapeles no parece tener una imagen, \r\nrevisa que solo copies una imagen."));
        // The button is still enabled from the last tick although the clipboard now holds text, so
        // the command itself has to look again before it takes a picture.
        click(Inside(w)->cmdInsertFileClipB);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QString());
        QVERIFY(!Inside(w)->Picture2->hasPicture());
        Inside(w).TimerConsulta_Timer();
        QVERIFY(!Inside(w)->cmdInsertFileClipB->isEnabled());
        // A picture: named for the shown pet, written by the update.
        Clipboard::SetImage(image);
        Inside(w).TimerConsulta_Timer();
        QVERIFY(Inside(w)->cmdInsertFileClipB->isEnabled());
        click(Inside(w)->cmdInsertFileClipB);
        QVERIFY(Inside(w)->Picture2->hasPicture());
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("Dueño de Bruno@1.jpg"));
        click(Inside(w)->cmdEditID);
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/Dueño de Bruno@1.jpg");
        const QImage written(jpeg);
        // At 20 by 10 the size differs from the 40 by 30 of the picture files, so the file written
        // can only come from the clipboard's picture.
        QCOMPARE(written.size(), QSize(20, 10));
        QVERIFY(qAbs(written.pixelColor(10, 5).blue() - 255) < 8);
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Foto")).toString(),
                 QStringLiteral("Dueño de Bruno@1.jpg"));
        // A second update without another photo: nothing converted, no beep, the rest stored.
        retype(Inside(w)->txtColor, QStringLiteral("Azul"));
        // Counting the boxes shown before and after catches one that came up although the update
        // had no photo to convert.
        const int shownBefore = mirvotest::boxes().shown().size();
        click(Inside(w)->cmdEditID);
        QCOMPARE(mirvotest::boxes().shown().size(), shownBefore);
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(), QStringLiteral("Azul"));
        QVERIFY(QFile::exists(jpeg));
    }

    void failedConversionStoresNoPhotoName()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        // A result other than 0 means that the conversion failed; here the converter runs and
        // writes nothing.
        SetBmpToJpgForTests([](const QImage&, const QString&, int) { return 1; });
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Sin foto"));
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        // No owner was typed, so the name has nothing before the @ sign.
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("@2.jpg"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("Existe un error en la conversión de la imagen.\r\nEs probable que la imagen capturada no "
                           "sea válida."));
        click(Inside(w)->cmdSaveID);
        QVERIFY(!Inside(w)->AddingPet);
        // A stored name would point to a file that does not exist. The pet itself is stored all
        // the same.
        QCOMPARE(storedPet(QStringLiteral("Sin foto")).value(QStringLiteral("Foto")).toString(), QString());
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("Foto"));
    }

    // The photo is chosen first and the name taken afterwards, so the save is refused with a photo
    // waiting. No file may be left that no row names.
    void refusedSaveLeavesNoPhotoFile()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Nala"));
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('nala')"));
        mirvotest::boxes().expectMessage(kDuplicate);
        click(Inside(w)->cmdSaveID);
        QVERIFY(Inside(w)->AddingPet);
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        // The forecast name is still there, so the photo remains part of the open addition.
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("@2.jpg"));
        // Leaving the name box now finds the name taken: the addition ends on that pet.
        QVERIFY(Inside(w)->txtAnimalName->hasFocus());
        mirvotest::boxes().expectMessage(QStringLiteral("Nala\r\nError esta mascota ya está anotada."));
        // The click on Cancel takes the focus from the name box, and the name check runs before
        // the button acts. The window therefore ends on nala, the other workstation's pet, and not
        // on Bruno.
        click(Inside(w)->cmdCancelID);
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("nala"));
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
    }

    // Three states of the photo box are told apart: no photo name stored, a name whose file is
    // missing, and a file that is there but holds no picture.
    void missingOrUnreadablePhotoFileIsSaidInTheBox()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        QFile bad(AppFolder() + QStringLiteral("Fotos/roto@3.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no picture here");
        bad.close();
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'nada@2.jpg' WHERE IDPac = 2"));
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'roto@3.jpg' WHERE IDPac = 3"));
        Inside(w).SetAllFromID();
        QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("Foto"));
        showPet(QStringLiteral("Luna"));
        QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("La foto no está\nen la carpeta"));
        showPet(QStringLiteral("Zeus"));
        QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("La foto no se puede\nmostrar"));
        QVERIFY(!Inside(w)->Picture2->hasPicture());
    }

    void storedPhotoNamesPointingOutsideThePhotoFolderAreLeftAlone()
    {
        // Names stored by an older installation, with path parts in the owner's name.
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString outside = AppFolder() + QStringLiteral("x@1.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(outside, "JPG");
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = '../x@1.jpg' WHERE IDPac = 1"));
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = '../x@1.jpg' WHERE IDPac = 2"));
        Inside(w).SetAllFromID();
        // The file exists but is reported as missing: a name that leads out of the photo folder is
        // not followed even for showing.
        QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("La foto no está\nen la carpeta"));
        click(Inside(w)->cmdDelPhoto);
        // Deleting the photo clears the stored name, though the file it points to is left where it
        // is.
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Foto")).toString(), QString());
        QVERIFY(QFile::exists(outside));
        showPet(QStringLiteral("Luna"));
        // Deleting a pet removes her photo by another path through the program, so Luna is given
        // the same name to try that one too.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        click(Inside(w)->cmdDeleteID);
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Bruno")});
        QVERIFY(QFile::exists(outside));
    }

    // Each conversion loses quality: the photo on disk is converted again only when another
    // one was inserted.
    void updateConvertsOnlyANewPhoto()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/x@2.jpg");
        QImage green(30, 20, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(jpeg, "JPG", 100));
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'x@2.jpg' WHERE IDPac = 2"));
        Inside(w).SetAllFromID();
        showPet(QStringLiteral("Luna"));
        QVERIFY(Inside(w)->Picture2->hasPicture());
        // The replacement converter below notes what it is given in these variables and fails on
        // demand. It holds them by reference, so the test can change its behaviour between
        // updates.
        QList<int> qualities;
        QSize handed;
        bool failing = false;
        SetBmpToJpgForTests([&](const QImage& picture, const QString& to, int quality) {
            qualities << quality;
            handed = picture.size();
            if (failing) return 1;
            return picture.save(to, "JPG", quality) ? 0 : 2;
        });
        // The bytes are kept before the first update and compared after it. A second conversion
        // would give a file that looks alike, so comparing the picture would not be enough.
        const QByteArray stored = [&] {
            QFile file(jpeg);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        retype(Inside(w)->txtColor, QStringLiteral("Verde"));
        click(Inside(w)->cmdEditID);
        QCOMPARE(qualities, QList<int>{});
        QFile file(jpeg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        file.close();
        QVariantMap row = storedPet(QStringLiteral("Luna"));
        QCOMPARE(row.value(QStringLiteral("Color")).toString(), QStringLiteral("Verde"));
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QStringLiteral("x@2.jpg"));
        // Another photo inserted: converted at quality 80 from the full picture in memory, with
        // no bitmap file left in the program folder, where another workstation could convert it.
        pickPhotoFile(pictureFile(QStringLiteral("azul.png"), Qt::blue));
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("Dueño de Luna@2.jpg"));
        click(Inside(w)->cmdEditID);
        QCOMPARE(qualities, QList<int>{80});
        // 40 by 30 is the size of the file chosen, so the converter got the whole picture and not
        // one fitted to the box on the screen.
        QCOMPARE(handed, QSize(40, 30));
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("picture.bmp")));
        const QString blueJpeg = AppFolder() + QStringLiteral("Fotos/Dueño de Luna@2.jpg");
        const QImage written(blueJpeg);
        QCOMPARE(written.size(), QSize(40, 30));
        QVERIFY(qAbs(written.pixelColor(15, 10).blue() - 255) < 8);
        // Updated again without another photo: no conversion.
        retype(Inside(w)->txtColor, QStringLiteral("Gris"));
        click(Inside(w)->cmdEditID);
        // Still a single conversion: once written, the inserted photo no longer counts as new.
        QCOMPARE(qualities, QList<int>{80});
        // A conversion failing keeps the photo already on disk and its name.
        pickPhotoFile(pictureFile(QStringLiteral("rojo.png")));
        retype(Inside(w)->txtColor, QStringLiteral("Rojo"));
        failing = true;
        mirvotest::boxes().expectMessage(
            QStringLiteral("Existe un error en la conversión de la imagen.\r\nEs probable que la imagen capturada no "
                           "sea válida."));
        click(Inside(w)->cmdEditID);
        QCOMPARE(qualities, (QList<int>{80, 80}));
        QVERIFY(QFile::exists(blueJpeg));
        row = storedPet(QStringLiteral("Luna"));
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QStringLiteral("Dueño de Luna@2.jpg"));
        QCOMPARE(row.value(QStringLiteral("Color")).toString(), QStringLiteral("Rojo"));
    }

    // Deleting the photo is stored at once, while the typed breed is still waiting for an update.
    // The two must not mix: the breed is neither stored nor lost by it.
    void deletingThePhotoKeepsOtherEdits()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/x@1.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(jpeg, "JPG");
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'x@1.jpg' WHERE IDPac = 1"));
        Inside(w).SetAllFromID();
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());
        retype(Inside(w)->txtRaza, QStringLiteral("Beagle"));
        // Another workstation holds the table: said, and the photo stays.
        {
            // While the table is held the name cannot be cleared in the row, so the file must stay
            // as well; otherwise the row would name a photo that is gone.
            const TableHeldElsewhere held;
            mirvotest::boxes().expectMessage(kLocked);
            click(Inside(w)->cmdDelPhoto);
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVERIFY(QFile::exists(jpeg));
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("x@1.jpg"));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Foto")).toString(),
                 QStringLiteral("x@1.jpg"));
        // Now deleted.
        click(Inside(w)->cmdDelPhoto);
        QVERIFY(!QFile::exists(jpeg));
        QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("Foto"));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Foto")).toString(), QString());
        // The breed is still typed, not stored, and goes with the next update.
        QCOMPARE(Inside(w)->txtRaza->text(), QStringLiteral("Beagle"));
        // The row still has no breed after the photo delete, so the command wrote the photo name
        // alone.
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Raza")).toString(), QString());
        click(Inside(w)->cmdEditID);
        const QVariantMap row = storedPet(QStringLiteral("Bruno"));
        QCOMPARE(row.value(QStringLiteral("Raza")).toString(), QStringLiteral("Beagle"));
        // The update writes the boxes back to the row, and it must not bring the deleted photo
        // name with it.
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QString());
        // Shown so after a move away and back.
        click(Inside(w)->cmdNextID);
        click(Inside(w)->cmdFirstID);
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QString());
        QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("Foto"));
        // While adding, only the name box is emptied.
        click(Inside(w)->cmdNewID);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Kira"));
        // During an addition the photo is not yet on disk, so deleting it has no row or file to
        // touch. The save that follows must then store no name and write no file.
        pickPhotoFile(pictureFile(QStringLiteral("b.png")));
        click(Inside(w)->cmdDelPhoto);
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QString());
        QVERIFY(Inside(w)->AddingPet);
        click(Inside(w)->cmdSaveID);
        QCOMPARE(storedPet(QStringLiteral("Kira")).value(QStringLiteral("Foto")).toString(), QString());
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
    }
};

MIRVO_TEST_CLASS(PetRecordsTest)
#include "tst_petrecords.moc"
