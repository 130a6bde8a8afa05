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
const QString kTitleEmpty = QStringLiteral("No hay registros, proceda a agregar a una mascota, y guárdela. \r\n"
                                           "Para agregar la mascota debe hacer clic en botón [Nuevo].\r\n"
                                           "Observe hacia donde apunta la mano.");
const QString kAskMove =
    QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.*");
const QString kNoPermission = QStringLiteral("No tiene permiso para modificar datos en la identificación. Informe al "
                                             "administrador del programa.");
const QString kNotTheProgramsFile =
    QStringLiteral("La base de datos [MIRVODAT.MDB] no es una base de datos válida de Mirvo: contiene elementos que "
                   "Mirvo no crea.*");
const QString kDuplicate = QStringLiteral("El nombre de este registro ya existe.\r\nNo se admiten duplicados.");
const QString kLocked =
    QStringLiteral("Otro usuario está revisando estos registros, espere un minuto e inténtelo de nuevo.");
const QString kDeleteQuestion = QStringLiteral("¿Está seguro que desea eliminar esta mascota?\r\n%1\r\nNo podrá "
                                               "recuperar los datos borrados.\r\nTambién se eliminan todas sus notas "
                                               "de consulta.");
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
bool dialogAsExpected = true;
#define EXPECT_DIALOG(condition)                                                                                       \
    if (!(condition)) {                                                                                                \
        qWarning("file dialog: %s", #condition);                                                                       \
        dialogAsExpected = false;                                                                                      \
    }
} // namespace

class PetRecordsTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // A click on a row of the quick-locate list.
    void pickFromList(int row)
    {
        DataCombo* combo = w->dbcboIDShowNames;
        combo->showList();
        QListView* list = combo->listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // A picture file in the program folder.
    QString pictureFile(const QString& name, const QColor& colour = Qt::red)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = AppFolder() + name;
        image.save(path);
        return path;
    }
    // The photo file dialog, answered with `path` (empty: cancelled).
    void pickPhotoFile(const QString& path, const QString& thenMessage = QString())
    {
        mirvotest::boxes().expectFileDialog([path](FileDialogRequest& request) {
            EXPECT_DIALOG(request.title == QStringLiteral("¿En dónde están las Fotografías?"));
            EXPECT_DIALOG(request.action == FileDialogRequest::Open);
            EXPECT_DIALOG(request.filterIndex == 2);
            EXPECT_DIALOG(request.filter ==
                          QStringLiteral("Todos los archivos (*.*)|*.*|Imagenes (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif|"
                                         "Archivos Bitmap (*.bmp)|*.bmp|Archivos JPG (*.jpg)|*.jpg|Archivos GIF "
                                         "(*.gif)|*.gif"));
            if (path.isEmpty()) return false;
            request.fileName = path;
            return true;
        });
        if (!thenMessage.isEmpty()) mirvotest::boxes().expectMessage(thenMessage);
        click(w->cmdInsertFileFoto);
    }

private slots:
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
        QVERIFY(dialogAsExpected);
        SetBmpToJpgForTests(nullptr);
        FrmHistoria::SetPetDeleteHookForTests(nullptr);
        MainWindowFixture::cleanup();
    }

    void newPetIsStoredWithItsDefaultsInNameOrder()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Zeus")}));
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Bruno"));
        click(w->cmdNewID);
        QVERIFY(w->AddingPet);
        QVERIFY(w->fraIDSaveCancel->isVisible());
        QVERIFY(!w->fraIDControls->isVisible());
        QVERIFY(!w->cmdSearchName->isEnabled());
        QVERIFY(!w->dbcboIDShowNames->isEnabled());
        for (const char* key : {"ID", "Hist", "Exit"})
            QVERIFY2(!keyEnabled(key), key);
        QVERIFY(!w->mnuFileExit->isEnabled());
        QCOMPARE(w->txtAnimalName->text(), QString());
        QCOMPARE(w->lblIDPacID->text(), QStringLiteral("3"));
        QVERIFY(w->txtAnimalName->hasFocus());

        QTest::keyClicks(w->txtAnimalName, QStringLiteral("  Milo "));
        retype(w->txtSexo, QStringLiteral("m"));
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Milo")); // trimmed on leaving
        retype(w->txtEspecie, QStringLiteral("Canino"));
        retype(w->txtPeso, QStringLiteral("12,5"));
        retype(w->txtNameID, QStringLiteral("Ana Ruiz"));
        retype(w->txtTel, QStringLiteral("555 1234"));
        click(w->cmdSaveID);

        QVERIFY(!w->AddingPet);
        QVERIFY(w->fraIDControls->isVisible());
        QVERIFY(!w->fraIDSaveCancel->isVisible());
        QVERIFY(w->dbcboIDShowNames->isEnabled());
        QVERIFY(keyEnabled("Hist"));
        QVERIFY(keyEnabled("Exit"));
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Milo"));
        QCOMPARE(w->lblNumPac->text(), QStringLiteral("3"));
        const QVariantMap row = storedPet(QStringLiteral("Milo"));
        QCOMPARE(row.value(QStringLiteral("IDPac")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("Sexo")).toString(), QStringLiteral("M"));
        QCOMPARE(row.value(QStringLiteral("Especie")).toString(), QStringLiteral("Canino"));
        QCOMPARE(row.value(QStringLiteral("Peso")).toString(), QStringLiteral("12,5"));
        QCOMPARE(row.value(QStringLiteral("Propietario")).toString(), QStringLiteral("Ana Ruiz"));
        QCOMPARE(row.value(QStringLiteral("NoDepurable")).toBool(), true);
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        // In its place in name order: Bruno, Milo, Zeus.
        click(w->cmdNextID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Zeus"));
        click(w->cmdFirstID);
        click(w->cmdNextID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Milo"));
        // The name counts at once for the next addition, in any case.
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("MILO"));
        mirvotest::boxes().expectMessage(QStringLiteral("MILO\r\nError esta mascota ya está anotada."));
        w->txtSexo->setFocus();
        QVERIFY(!w->AddingPet);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Milo"));
        QCOMPARE(storedNames().size(), 3);
    }

    void blankNameIsNotSaved()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("   "));
        retype(w->txtNameID, QStringLiteral("Ana"));
        mirvotest::boxes().expectMessage(kNoName);
        click(w->cmdSaveID);
        QVERIFY(w->AddingPet);
        QVERIFY(w->fraIDSaveCancel->isVisible());
        QVERIFY(w->txtAnimalName->hasFocus());
        QCOMPARE(w->txtNameID->text(), QStringLiteral("Ana"));
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Bruno")});
        // Corrected and saved.
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Kira"));
        click(w->cmdSaveID);
        QVERIFY(!w->AddingPet);
        QCOMPARE(storedPet(QStringLiteral("Kira")).value(QStringLiteral("Propietario")).toString(),
                 QStringLiteral("Ana"));
    }

    void takenNameEndsTheAddition_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("other case") << QStringLiteral("Rex") << QStringLiteral("REX");
        QTest::newRow("apostrophe") << QStringLiteral("O'Malley") << QStringLiteral("o'malley");
        QTest::newRow("brackets and wildcards") << QStringLiteral("[Ka*t?]%_") << QStringLiteral("[KA*T?]%_");
        QTest::newRow("accented capitals") << QStringLiteral("Ñandú") << QStringLiteral("ÑANDÚ");
    }
    void takenNameEndsTheAddition()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QVERIFY(startProgram({QStringLiteral("Abel"), stored, QStringLiteral("Zoe")}));
        showPet(QStringLiteral("Zoe"));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, typed);
        mirvotest::boxes().expectMessage(typed + QStringLiteral("\r\nError esta mascota ya está anotada."));
        w->txtBirthDate->setFocus();
        QVERIFY(!w->AddingPet);
        QCOMPARE(w->txtAnimalName->text(), stored); // the pet that bears the name
        QCOMPARE(w->dbcboIDShowNames->Text(), typed);
        QVERIFY(w->fraIDControls->isVisible());
        QCOMPARE(storedNames().size(), 3);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
    }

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
        const QString photo = AppFolder() + QStringLiteral("Fotos/x@2.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(photo, "JPG");
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'x@2.jpg' WHERE IDPac = 2"));
        w->SetAllFromID();
        showPet(QStringLiteral("Zeus"));
        const QVariantMap before = storedPet(QStringLiteral("Luna"));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("luna"));
        mirvotest::boxes().expectMessage(QStringLiteral("luna\r\nError esta mascota ya está anotada."));
        click(w->findChild<QPushButton*>(button));
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVERIFY(!w->AddingPet);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(storedNames().size(), 3);
        QCOMPARE(storedPet(QStringLiteral("Luna")), before);
        QVERIFY(QFile::exists(photo));
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("x@2.jpg"));
        QVERIFY(!w->datID->anyDataChanged());
        // The next click acts as usual.
        click(w->cmdNextID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Zeus"));
    }

    void similarNamesAreNotTaken()
    {
        // Wildcards and a longer name are not matches of a stored name.
        QVERIFY(startProgram({QStringLiteral("Rexo"), QStringLiteral("R_x")}));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Rex"));
        w->txtBirthDate->setFocus();
        QVERIFY(w->AddingPet);
        click(w->cmdSaveID);
        QCOMPARE(storedNames().size(), 3);
    }

    void namesGivenUpMayBeTakenAgain()
    {
        // Renamed here, or deleted at another workstation: the names are free for a new pet.
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        showPet(QStringLiteral("Luna"));
        retype(w->txtAnimalName, QStringLiteral("Lunita"));
        click(w->cmdEditID);
        executeElsewhere(QStringLiteral("DELETE FROM Identificacion WHERE Mascotas = 'Zeus'"));
        for (const QString& name : {QStringLiteral("Luna"), QStringLiteral("Zeus")}) {
            click(w->cmdNewID);
            QTest::keyClicks(w->txtAnimalName, name);
            w->txtSexo->setFocus();
            QVERIFY2(w->AddingPet, qPrintable(name));
            click(w->cmdSaveID);
            QVERIFY(storedNames().contains(name));
        }
        // The new name of the renamed pet is taken.
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("lunita"));
        mirvotest::boxes().expectMessage(QStringLiteral("lunita\r\nError esta mascota ya está anotada."));
        w->txtSexo->setFocus();
        QVERIFY(!w->AddingPet);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Lunita"));
    }

    void duplicateReachingTheDatabaseKeepsTheAdditionOpen()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Nala"));
        retype(w->txtRaza, QStringLiteral("Mestiza"));
        // Another workstation stores the same name meanwhile.
        executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('NALA')"));
        mirvotest::boxes().expectMessage(kDuplicate);
        click(w->cmdSaveID);
        QVERIFY(w->AddingPet);
        QVERIFY(w->fraIDSaveCancel->isVisible());
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Nala"));
        QCOMPARE(w->txtRaza->text(), QStringLiteral("Mestiza"));
        // The name corrected, the same addition is stored.
        retype(w->txtAnimalName, QStringLiteral("Nala II"));
        click(w->cmdSaveID);
        QVERIFY(!w->AddingPet);
        QCOMPARE(storedPet(QStringLiteral("Nala II")).value(QStringLiteral("Raza")).toString(),
                 QStringLiteral("Mestiza"));
        QCOMPARE(storedNames().size(), 3);
    }

    void cancelReturnsToThePetShownBefore()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        showPet(QStringLiteral("Luna"));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Tom"));
        click(w->cmdCancelID);
        QVERIFY(!w->AddingPet);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(w->txtNameID->text(), QStringLiteral("Dueño de Luna"));
        QVERIFY(w->fraIDControls->isVisible());
        QVERIFY(keyEnabled("Hist"));
        QCOMPARE(storedNames().size(), 3);
    }

    void newOnAnEmptyTable()
    {
        makeDatabases({}, {});
        mirvotest::boxes().expectMessage(kTitleEmpty);
        QVERIFY(startProgram());
        QVERIFY(w->txtNameID->isReadOnly());
        click(w->cmdNewID);
        QVERIFY(!w->txtNameID->isReadOnly());
        QVERIFY(!w->txtAnimalName->isReadOnly());
        QVERIFY(w->cmdInsertFileFoto->isEnabled());
        QCOMPARE(w->txtAnimalName->text(), QString());
        QCOMPARE(w->lblIDPacID->text(), QStringLiteral("1"));
        // The name box takes 21 characters again.
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("abcdefghijklmnopqrstu"));
        // Cancel: the empty table again.
        mirvotest::boxes().expectMessage(kTitleEmpty);
        click(w->cmdCancelID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Clic en el botón [Nuevo]"));
        QVERIFY(w->txtNameID->isReadOnly());
        QVERIFY(storedNames().isEmpty());
        // And the first pet stored.
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Primero"));
        click(w->cmdSaveID);
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Primero")});
        QCOMPARE(w->lblNumPac->text(), QStringLiteral("1"));
        QVERIFY(w->cmdEditID->isVisible());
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
        const bool empty = path == QLatin1String("cancel on the empty table");
        if (empty) mirvotest::boxes().expectMessage(kTitleEmpty);
        QVERIFY(startProgram(empty ? QStringList() : QStringList{QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const bool browsing = path == QLatin1String("pets read in again") || path == QLatin1String("moved under another window");
        if (!browsing) {
            click(w->cmdNewID);
            QTest::keyClicks(w->txtAnimalName, empty ? QStringLiteral("Rex") : QStringLiteral("luna"));
        }
        if (path == QLatin1String("taken name"))
            mirvotest::boxes().expectMessage(QStringLiteral("luna\r\nError esta mascota ya está anotada."));
        QTest::mouseClick(w->txtTel, Qt::LeftButton);
        if (empty) {
            QTest::keyClicks(w->txtTel, QStringLiteral("555"));
            mirvotest::boxes().expectMessage(kTitleEmpty);
            click(w->cmdCancelID);
        } else if (path == QLatin1String("pets read in again")) {
            executeElsewhere(QStringLiteral("UPDATE Identificacion SET Tel = '777' WHERE Mascotas = 'Bruno'"));
            click(w->cmdRefresh);
            QCOMPARE(w->txtTel->toPlainText(), QStringLiteral("777"));
        } else if (path == QLatin1String("moved under another window")) {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            w->txtAnimalName->setFocus();
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QVERIFY(w->txtAnimalName->hasFocus());
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QStringList wrong;
        for (QWidget* box : w->petBoxes())
            if ((box->palette().color(QPalette::Base) == FocusColour::Focused) != box->hasFocus())
                wrong << box->objectName();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(' ')));
    }

    void updateStoresTheShownPet()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        showPet(QStringLiteral("Luna"));
        retype(w->txtRaza, QStringLiteral("Siames"));
        retype(w->txtDomicilio, QStringLiteral("Calle 1\nPiso 2"));
        click(w->cmdEditID);
        const QVariantMap row = storedPet(QStringLiteral("Luna"));
        QCOMPARE(row.value(QStringLiteral("Raza")).toString(), QStringLiteral("Siames"));
        QCOMPARE(row.value(QStringLiteral("Domicilio")).toString(), QStringLiteral("Calle 1\r\nPiso 2"));
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        QVERIFY(!w->datID->anyDataChanged());
        // Renamed: the quick-locate list follows.
        retype(w->txtAnimalName, QStringLiteral("Lunita"));
        click(w->cmdEditID);
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Lunita")}));
        QCOMPARE(w->dbcboIDShowNames->ListText(1), QStringLiteral("Lunita"));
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
        QTest::newRow("new pet's name, CR LF") << true << "txtAnimalName" << "Mascotas" << "Rex\r\nLuna"
                                               << "Rex Luna";
        QTest::newRow("name, LF") << false << "txtAnimalName" << "Mascotas" << "Rex\nLuna" << "Rex Luna";
        QTest::newRow("name, trailing CR LF") << false << "txtAnimalName" << "Mascotas" << "Rex\r\n" << "Rex";
        QTest::newRow("species, CR") << false << "txtEspecie" << "Especie" << "Gato\rX" << "Gato X";
        QTest::newRow("breed") << false << "txtRaza" << "Raza" << "Siames\r\nCruza" << "Siames Cruza";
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
            QVERIFY(w->AddingPet);
        }
        auto* edit = w->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(edit->text().contains(QLatin1Char('\n')) || edit->text().contains(QLatin1Char('\r')));
        if (adding) {
            retype(w->txtNameID, QStringLiteral("Ana"));
            mirvotest::accessKey(w, Qt::Key_G);
        } else {
            mirvotest::accessKey(w, Qt::Key_C);
        }
        QVERIFY(!w->AddingPet);
        const QString name = field == QLatin1String("Mascotas") ? stored : QStringLiteral("Bruno");
        QCOMPARE(storedPet(name).value(field).toString(), stored);
        QCOMPARE(edit->text(), stored);
    }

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
        retype(w->txtAnimalName, name);
        retype(w->txtColor, QStringLiteral("Gris"));
        mirvotest::boxes().expectMessage(message);
        click(w->cmdEditID);
        // Nothing stored, the typed texts stay for correction.
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Color")).toString(), QString());
        QCOMPARE(w->txtAnimalName->text(), name);
        QCOMPARE(w->txtColor->text(), QStringLiteral("Gris"));
        QVERIFY(!w->UpdatingRecord);
        retype(w->txtAnimalName, QStringLiteral("Luna"));
        click(w->cmdEditID);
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
        QCOMPARE(crafted::Run(mainDbPath(), craft), QString());
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Milo"));
        retype(w->txtNameID, QStringLiteral("Ana Ruiz"));
        mirvotest::boxes().expectMessage(kNotTheProgramsFile);
        click(w->cmdSaveID);
        QCOMPARE(crafted::Count(mainDbPath(), "SELECT count(*) FROM Identificacion"), 1);
    }

    void updateOfAPetDeletedElsewhere()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        showPet(QStringLiteral("Luna"));
        executeElsewhere(QStringLiteral("DELETE FROM Identificacion WHERE Mascotas = 'Luna'"));
        retype(w->txtColor, QStringLiteral("Gris"));
        mirvotest::boxes().expectMessage(QStringLiteral("La mascota fue eliminada."));
        click(w->cmdEditID);
        QVERIFY(!w->UpdatingRecord);
        QVERIFY(w->txtAnimalName->text() == QStringLiteral("Bruno") ||
                w->txtAnimalName->text() == QStringLiteral("Zeus"));
        QCOMPARE(w->lblNumPac->text(), QStringLiteral("2"));
    }

    void partialAccessChangesNothing()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")},
                             {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"),
                               QStringLiteral("d"), QStringLiteral("t")}}));
        const QString photo = AppFolder() + QStringLiteral("Fotos/x@2.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(photo, "JPG");
        executeElsewhere(
            QStringLiteral("UPDATE Identificacion SET Foto = 'x@2.jpg', Aviso = 'Muerde' WHERE IDPac = 2"));
        w->SetAllFromID();
        Prog().UserFullAccess = false;
        w->SetButtons(1);
        QVERIFY(!w->cmdEditID->isEnabled());
        QVERIFY(!w->cmdDeleteID->isEnabled());
        // Leaving a changed pet: the question, then the permission message; the change dropped.
        retype(w->txtRaza, QStringLiteral("Boxer"));
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        mirvotest::boxes().expectMessage(kNoPermission);
        click(w->cmdNextID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Raza")).toString(), QString());
        // By the quick-locate list: the permission message without a question.
        retype(w->txtRaza, QStringLiteral("Boxer"));
        mirvotest::boxes().expectMessage(kNoPermission);
        pickFromList(2);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Zeus"));
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Raza")).toString(), QString());
        click(w->cmdPreviousID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        // The update, delete, photo delete and alert commands refuse too, and change nothing.
        retype(w->txtRaza, QStringLiteral("Boxer"));
        mirvotest::boxes().expectMessage(kNoPermission);
        w->cmdEditID_Click();
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Raza")).toString(), QString());
        mirvotest::boxes().expectMessage(kNoPermission);
        w->cmdDeleteID_Click();
        mirvotest::boxes().expectMessage(kNoPermission);
        w->cmdDelPhoto_Click();
        mirvotest::boxes().expectMessage(kNoPermission);
        w->cmdIDAviso_Click();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVERIFY(!mirvotest::windows().shown().contains(QStringLiteral("frmIDAviso")));
        QCOMPARE(storedNames().size(), 3);
        QCOMPARE(storedNoteCount(2), 1);
        QVERIFY(QFile::exists(photo));
        const QVariantMap luna = storedPet(QStringLiteral("Luna"));
        QCOMPARE(luna.value(QStringLiteral("Foto")).toString(), QStringLiteral("x@2.jpg"));
        QCOMPARE(luna.value(QStringLiteral("Aviso")).toString(), QStringLiteral("Muerde"));
        QVERIFY(!w->picFoto->pixmap().isNull());
        // A new pet is stored whatever the right.
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Nuevo"));
        click(w->cmdSaveID);
        QVERIFY(storedNames().contains(QStringLiteral("Nuevo")));
    }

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
        retype(w->txtColor, QStringLiteral("Negro"));
        mirvotest::boxes().expectMessage(byList ? kAskMove : kAskPet, answer);
        if (byList) {
            pickFromList(2);
            QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Zeus"));
        } else {
            click(w->cmdNextID);
            QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(),
                 answer == vb::Yes ? QStringLiteral("Negro") : QString());
        QCOMPARE(w->txtColor->text(), QString());
        QVERIFY(!w->datID->anyDataChanged());
        click(w->cmdFirstID);
        QCOMPARE(w->txtColor->text(), answer == vb::Yes ? QStringLiteral("Negro") : QString());
    }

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
        DataCombo* combo = w->dbcboIDShowNames;
        combo->showList();
        QListView* list = combo->listView();
        const QModelIndex row = list->model()->index(1, 0);
        emit list->doubleClicked(row); // the list's own double click
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(w->frontGroup(), fullAccess ? 2 : 1);
        if (fullAccess) QCOMPARE(w->lblNameHist->text(), QStringLiteral("Luna"));
    }

    // The row chosen in the list is gone from the pets' reading (deleted through it while the
    // list was left as it was): the move fails and is reported with the quick locate's own
    // message; the pet shown stays.
    void quickLocateThatCannotMove_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("location");
        QTest::newRow("click") << false << QStringLiteral("frmHistoria/dbcboIDShowNames_Click() ");
        QTest::newRow("double click") << true << QStringLiteral("frmHistoria/dbcboIDShowNames_DblClick() ");
    }
    void quickLocateThatCannotMove()
    {
        QFETCH(bool, doubleClick);
        QFETCH(QString, location);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        DataCombo* combo = w->dbcboIDShowNames;
        combo->showList();
        QListView* list = combo->listView();
        const QModelIndex luna = list->model()->index(1, 0);
        QCOMPARE(luna.data().toString(), QStringLiteral("Luna"));
        const dao::RecordsetPtr pets = w->datID->Recordset();
        pets->MoveNext();
        pets->Delete();
        pets->MoveFirst();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. *"));
        if (doubleClick)
            emit list->doubleClicked(luna);
        else
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(luna).center());
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QString shown = mirvotest::boxes().shown().last().text;
        QVERIFY2(shown.contains(QStringLiteral(" en ") + location + QStringLiteral(".\r\nProb. Error no encuentro = lo "
                                                                                "seleccionado\r\n")),
                 qPrintable(shown));
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Bruno"));
        QCOMPARE(w->frontGroup(), 1);
    }

    void refusedWriteOnAMoveIsReportedAndStays_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("byList"); // quick locate instead of the Next button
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
        const bool noName = refusal.contains(QLatin1String("name")) && refusal != QLatin1String("taken name");
        const bool colourTyped = refusal != QLatin1String("only the name emptied");
        const QString typedName = refusal == QLatin1String("taken name") ? QStringLiteral("LUNA")
                                  : noName                               ? QString()
                                                                         : QStringLiteral("Brunito");
        retype(w->txtAnimalName, typedName);
        if (colourTyped) retype(w->txtColor, QStringLiteral("Gris"));
        std::optional<TableHeldElsewhere> held;
        if (refusal == QLatin1String("locked")) held.emplace();
        // A pet without a name is not asked about (there is no name to save it under).
        const bool asked = colourTyped && !(noName && byList);
        if (asked) mirvotest::boxes().expectMessage(byList ? kAskMove : kAskPet, vb::Yes);
        mirvotest::boxes().expectMessage(refusal == QLatin1String("taken name") ? kDuplicate
                                         : noName                               ? kNoName
                                                                                : kLocked);
        if (byList) {
            pickFromList(2);
        } else {
            click(w->cmdNextID);
        }
        held.reset();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(mirvotest::boxes().shown().last().style & int(vb::Critical), int(vb::Critical));
        // Still on the pet, with what was typed.
        QCOMPARE(w->lblIDPacID->text(), QStringLiteral("1"));
        QCOMPARE(w->txtAnimalName->text(), typedName);
        QCOMPARE(w->txtColor->text(), colourTyped ? QStringLiteral("Gris") : QString());
        QCOMPARE(w->txtNameID->text(), QStringLiteral("Dueño de Bruno"));
        QVERIFY(!w->UpdatingRecord);
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(), QString());
        // Corrected (or the lock gone), the move stores it; the name counts as a change.
        retype(w->txtAnimalName, QStringLiteral("Brunito"));
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        click(w->cmdNextID);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedPet(QStringLiteral("Brunito")).value(QStringLiteral("Color")).toString(),
                 colourTyped ? QStringLiteral("Gris") : QString());
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
    }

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
        w->SetAllFromID();
        showPet(QStringLiteral("Luna"));
        QVERIFY(!w->picFoto->pixmap().isNull());

        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::Cancel);
        click(w->cmdDeleteID);
        QCOMPARE(storedNames().size(), 3);
        QCOMPARE(storedNoteCount(2), 2);

        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        click(w->cmdDeleteID);
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Zeus")}));
        QCOMPARE(storedNoteCount(2), 0);
        QCOMPARE(storedNoteCount(1), 1);
        QVERIFY(!QFile::exists(photo));
        QVERIFY(QFile::exists(noteImage));
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Bruno")); // the previous pet
        QCOMPARE(w->lblNumPac->text(), QStringLiteral("2"));
        QCOMPARE(w->dbcboIDShowNames->ListCount(), 2);
        // The deleted name may be given again.
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Luna"));
        w->txtSexo->setFocus();
        QVERIFY(w->AddingPet);
        click(w->cmdCancelID);
        // The first pet deleted: the new first is shown.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Bruno")), vb::OK);
        click(w->cmdDeleteID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Zeus"));
        // The last one: the empty table and a new pet waiting.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Zeus")), vb::OK);
        mirvotest::boxes().expectMessage(kTitleEmpty);
        mirvotest::boxes().expectMessage(
            QStringLiteral("No hay registros, proceda a agregar una mascota, y guárdela."));
        click(w->cmdDeleteID);
        QVERIFY(storedNames().isEmpty());
        QVERIFY(w->AddingPet);
        QVERIFY(w->fraIDSaveCancel->isVisible());
        QVERIFY(!w->txtAnimalName->isReadOnly());
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Otra"));
        click(w->cmdSaveID);
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Otra")});
    }

    void deleteFailureKeepsThePetAndItsNotes()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")},
                             {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"),
                               QStringLiteral("d"), QStringLiteral("t")}}));
        showPet(QStringLiteral("Luna"));
        FrmHistoria::SetPetDeleteHookForTests([] { RaiseVbError(3186, QStringLiteral("bloqueado")); });
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        mirvotest::boxes().expectMessage(
            QStringLiteral("Otro usuario está revisando estos registros, espere un minuto e inténtelo de nuevo."));
        click(w->cmdDeleteID);
        QCOMPARE(storedNames().size(), 2);
        QCOMPARE(storedNoteCount(2), 1);
        QVERIFY(!w->UpdatingRecord);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));

        FrmHistoria::SetPetDeleteHookForTests([] { RaiseVbError(3051, QStringLiteral("No se puede abrir")); });
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 3051 en frmHistoria/cmdDeleteID_Click.*"));
        click(w->cmdDeleteID);
        QCOMPARE(storedNoteCount(2), 1);
        QCOMPARE(storedNames().size(), 2);
        // Another workstation writing: the same message, nothing removed.
        FrmHistoria::SetPetDeleteHookForTests(nullptr);
        {
            const TableHeldElsewhere held;
            mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
            mirvotest::boxes().expectMessage(kLocked);
            click(w->cmdDeleteID);
        }
        QCOMPARE(storedNoteCount(2), 1);
        QCOMPARE(storedNames().size(), 2);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        // Without the fault the same pet goes with its notes.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        click(w->cmdDeleteID);
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Bruno")});
        QCOMPARE(storedNoteCount(2), 0);
    }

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
            w->datID->setRecordSource(QStringLiteral("SELECT * FROM Identificacion WHERE IDPac > 1 ORDER BY Mascotas"));
            w->datID->Refresh();
            w->CountIDs();
        }
        const QString count = searchShown ? QStringLiteral("2") : QStringLiteral("3");
        const int listed = w->dbcboIDShowNames->ListCount();
        QCOMPARE(w->lblNumPac->text(), count);
        showPet(QStringLiteral("Luna"));
        {
            // Another workstation reading: the rows go, the commit is refused.
            const TableHeldElsewhere held(true);
            mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
            mirvotest::boxes().expectMessage(kLocked);
            click(w->cmdDeleteID);
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedNames().size(), 3);
        QCOMPARE(storedNoteCount(2), 1);
        QVERIFY(!w->UpdatingRecord);
        // The pet is shown again, counted and in the quick-locate list.
        QCOMPARE(w->lblIDPacID->text(), QStringLiteral("2"));
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        QCOMPARE(w->txtNameID->text(), QStringLiteral("Dueño de Luna"));
        QCOMPARE(w->lblNumPac->text(), count);
        QCOMPARE(w->dbcboIDShowNames->ListCount(), listed);
        click(w->cmdNextID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Zeus"));
        click(w->cmdPreviousID);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Luna"));
        click(w->cmdPreviousID);
        QCOMPARE(w->txtAnimalName->text(), searchShown ? QStringLiteral("Luna") : QStringLiteral("Bruno"));
        showPet(QStringLiteral("Luna"));
        // Deleted again once the other workstation is done.
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        click(w->cmdDeleteID);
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
        retype(w->txtColor, QString()); // nothing changed on Luna
        if (adding) {
            click(w->cmdNewID);
            QTest::keyClicks(w->txtAnimalName, QStringLiteral("Nuevo"));
        }
        retype(w->txtColor, QStringLiteral("Blanco"));
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(kAskPet, answer);
        w->close();
        mirvotest::boxes().expectMessage(kClosing);
        FormTerminate();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QStringList names = storedNames();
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
    void closingWithAChangeTheDatabaseRefuses()
    {
        // Said once; nothing is stored and the window stays open with what was typed.
        QFETCH(bool, adding);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        if (adding) {
            click(w->cmdNewID);
            QTest::keyClicks(w->txtAnimalName, QStringLiteral("Nala"));
            retype(w->txtColor, QStringLiteral("Gris"));
            executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('NALA')"));
        } else {
            retype(w->txtAnimalName, QStringLiteral("LUNA"));
            retype(w->txtColor, QStringLiteral("Gris"));
        }
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        mirvotest::boxes().expectMessage(kDuplicate);
        QVERIFY(!w->close());
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVERIFY(w->isLoaded());
        QCOMPARE(w->AddingPet, adding);
        QCOMPARE(w->txtAnimalName->text(), adding ? QStringLiteral("Nala") : QStringLiteral("LUNA"));
        QCOMPARE(w->txtColor->text(), QStringLiteral("Gris"));
        // Left without saving, the window closes.
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(kAskPet, vb::No);
        QVERIFY(w->close());
        mirvotest::boxes().expectMessage(kClosing);
        FormTerminate();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedNames().size(), adding ? 3 : 2);
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(), QString());
        QCOMPARE(storedPet(QStringLiteral("NALA")).value(QStringLiteral("Color")).toString(), QString());
    }

    // ---- The photo ----

    void photoFromAFileIsWrittenWhenThePetIsSaved()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Foto"));
        retype(w->txtNameID, QStringLiteral("Ana/../x"));
        const QString source = pictureFile(QStringLiteral("gato.png"));
        pickPhotoFile(source);
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("Ana_.._x@2.jpg"));
        QVERIFY(!w->picFoto->pixmap().isNull());
        QCOMPARE(Prog().FotoWorkDir, AppFolder().chopped(1));
        // Nothing on disk before the save.
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        click(w->cmdSaveID);
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/Ana_.._x@2.jpg");
        QVERIFY(QFile::exists(jpeg));
        QCOMPARE(QImageReader(jpeg).format(), QByteArray("jpeg"));
        const QImage written(jpeg);
        QCOMPARE(written.size(), QSize(40, 30));
        QVERIFY(qAbs(written.pixelColor(20, 15).red() - 255) < 8);
        QCOMPARE(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files),
                 QStringList{QStringLiteral("Ana_.._x@2.jpg")});
        QCOMPARE(storedPet(QStringLiteral("Foto")).value(QStringLiteral("Foto")).toString(),
                 QStringLiteral("Ana_.._x@2.jpg"));
        // Shown again after a move.
        click(w->cmdFirstID);
        QCOMPARE(w->picFoto->text(), QStringLiteral("Foto"));
        click(w->cmdLastID);
        QVERIFY(!w->picFoto->pixmap().isNull());
    }

    void newPhotoIsNamedByTheNumberTheRowGot()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Kira"));
        retype(w->txtNameID, QStringLiteral("Ana"));
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("Ana@2.jpg"));
        // Another workstation takes number 2 meanwhile.
        executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('Otro')"));
        click(w->cmdSaveID);
        const QVariantMap row = storedPet(QStringLiteral("Kira"));
        QCOMPARE(row.value(QStringLiteral("IDPac")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QStringLiteral("Ana@3.jpg"));
        QCOMPARE(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files),
                 QStringList{QStringLiteral("Ana@3.jpg")});
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("Kira"));
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("Ana@3.jpg"));
        QVERIFY(!w->picFoto->pixmap().isNull());
    }

    void photoFileCancelledOrUnreadable()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        // Cancelled: only the folder is remembered.
        pickPhotoFile(QString());
        QCOMPARE(w->txtFotoFilename->text(), QString());
        QVERIFY(!w->datID->anyDataChanged());
        // A file that is no picture: the message, the old name kept.
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("Dueño de Bruno@1.jpg"));
        QFile bad(AppFolder() + QStringLiteral("roto.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no picture here");
        bad.close();
        retype(w->txtNameID, QStringLiteral("Otro"));
        pickPhotoFile(bad.fileName(),
                      QStringLiteral("Existe un error al insertar la imagen desde archivo, \r\nError Nº *"));
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("Dueño de Bruno@1.jpg"));
        QCOMPARE(Prog().FotoWorkDir, AppFolder().chopped(1));
    }

    void conversionThatCannotRun()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        SetBmpToJpgForTests([](const QImage&, const QString&, int) -> int { throw std::runtime_error("no library"); });
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        retype(w->txtColor, QStringLiteral("Pardo"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("Existe un error al convertir la imagen.\r\nLa causa probable es "
                           "la falta de un archivo.\r\nSi el error persiste  necesitará "
                           "reinstalar Mirvo."));
        click(w->cmdEditID);
        // The save goes on without the photo.
        const QVariantMap row = storedPet(QStringLiteral("Bruno"));
        QCOMPARE(row.value(QStringLiteral("Color")).toString(), QStringLiteral("Pardo"));
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QString());
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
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
        w->datID->setRecordSource(QStringLiteral("SELECT * FROM Identificacion WHERE IDPac = 0"));
        w->datID->Refresh();
        w->cmdShowAllID->setEnabled(searchShown);
        mirvotest::boxes().expectMessage(QStringLiteral("No hay ningún registro activo.\r\n") + advice);
        w->cmdEditID_Click();
        QVERIFY(w->cmdEditID->isHidden());
        QVERIFY(w->cmdDeleteID->isHidden());
        QVERIFY(!w->UpdatingRecord);
    }

    void photoFromTheClipboard()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        // The pets view's timer enables the key while the clipboard holds a picture.
        QVERIFY(w->TimerConsulta->isActive());
        Clipboard::SetText(QStringLiteral("hola"));
        w->TimerConsulta_Timer();
        QVERIFY(!w->cmdInsertFileClipB->isEnabled());
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        Clipboard::SetImage(image);
        w->TimerConsulta_Timer();
        QVERIFY(w->cmdInsertFileClipB->isEnabled());
        // Text copied over the picture before the next tick: the message, nothing changes.
        Clipboard::SetText(QStringLiteral("hola"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("El portapapeles no parece tener una imagen, \r\nrevisa que solo copies una imagen."));
        click(w->cmdInsertFileClipB);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(w->txtFotoFilename->text(), QString());
        QVERIFY(!w->Picture2->hasPicture());
        w->TimerConsulta_Timer();
        QVERIFY(!w->cmdInsertFileClipB->isEnabled());
        // A picture: named for the shown pet, written by the update.
        Clipboard::SetImage(image);
        w->TimerConsulta_Timer();
        QVERIFY(w->cmdInsertFileClipB->isEnabled());
        click(w->cmdInsertFileClipB);
        QVERIFY(w->Picture2->hasPicture());
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("Dueño de Bruno@1.jpg"));
        click(w->cmdEditID);
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/Dueño de Bruno@1.jpg");
        const QImage written(jpeg);
        QCOMPARE(written.size(), QSize(20, 10));
        QVERIFY(qAbs(written.pixelColor(10, 5).blue() - 255) < 8);
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Foto")).toString(),
                 QStringLiteral("Dueño de Bruno@1.jpg"));
        // A second update without another photo: nothing converted, no beep, the rest stored.
        retype(w->txtColor, QStringLiteral("Azul"));
        const int shownBefore = mirvotest::boxes().shown().size();
        click(w->cmdEditID);
        QCOMPARE(mirvotest::boxes().shown().size(), shownBefore);
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(), QStringLiteral("Azul"));
        QVERIFY(QFile::exists(jpeg));
    }

    void failedConversionStoresNoPhotoName()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        SetBmpToJpgForTests([](const QImage&, const QString&, int) { return 1; });
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Sin foto"));
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("@2.jpg"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("Existe un error en la conversión de la imagen.\r\nEs probable que la imagen capturada no "
                           "sea válida."));
        click(w->cmdSaveID);
        QVERIFY(!w->AddingPet);
        QCOMPARE(storedPet(QStringLiteral("Sin foto")).value(QStringLiteral("Foto")).toString(), QString());
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        QCOMPARE(w->picFoto->text(), QStringLiteral("Foto"));
    }

    void refusedSaveLeavesNoPhotoFile()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Nala"));
        pickPhotoFile(pictureFile(QStringLiteral("a.png")));
        executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('nala')"));
        mirvotest::boxes().expectMessage(kDuplicate);
        click(w->cmdSaveID);
        QVERIFY(w->AddingPet);
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("@2.jpg"));
        // Leaving the name box now finds the name taken: the addition ends on that pet.
        QVERIFY(w->txtAnimalName->hasFocus());
        mirvotest::boxes().expectMessage(QStringLiteral("Nala\r\nError esta mascota ya está anotada."));
        click(w->cmdCancelID);
        QVERIFY(!w->AddingPet);
        QCOMPARE(w->txtAnimalName->text(), QStringLiteral("nala"));
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
    }

    void missingOrUnreadablePhotoFileIsSaidInTheBox()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")}));
        QFile bad(AppFolder() + QStringLiteral("Fotos/roto@3.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no picture here");
        bad.close();
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'nada@2.jpg' WHERE IDPac = 2"));
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'roto@3.jpg' WHERE IDPac = 3"));
        w->SetAllFromID();
        QCOMPARE(w->picFoto->text(), QStringLiteral("Foto"));
        showPet(QStringLiteral("Luna"));
        QCOMPARE(w->picFoto->text(), QStringLiteral("La foto no está\nen la carpeta"));
        showPet(QStringLiteral("Zeus"));
        QCOMPARE(w->picFoto->text(), QStringLiteral("La foto no se puede\nmostrar"));
        QVERIFY(!w->Picture2->hasPicture());
    }

    void storedPhotoNamesPointingOutsideThePhotoFolderAreLeftAlone()
    {
        // Names stored by an older installation, with path parts in the owner's name.
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString outside = AppFolder() + QStringLiteral("x@1.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(outside, "JPG");
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = '../x@1.jpg' WHERE IDPac = 1"));
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = '../x@1.jpg' WHERE IDPac = 2"));
        w->SetAllFromID();
        QCOMPARE(w->picFoto->text(), QStringLiteral("La foto no está\nen la carpeta"));
        click(w->cmdDelPhoto);
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Foto")).toString(), QString());
        QVERIFY(QFile::exists(outside));
        showPet(QStringLiteral("Luna"));
        mirvotest::boxes().expectMessage(kDeleteQuestion.arg(QStringLiteral("Luna")), vb::OK);
        click(w->cmdDeleteID);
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
        w->SetAllFromID();
        showPet(QStringLiteral("Luna"));
        QVERIFY(w->Picture2->hasPicture());
        QList<int> qualities;
        QSize handed;
        bool failing = false;
        SetBmpToJpgForTests([&](const QImage& picture, const QString& to, int quality) {
            qualities << quality;
            handed = picture.size();
            if (failing) return 1;
            return picture.save(to, "JPG", quality) ? 0 : 2;
        });
        const QByteArray stored = [&] {
            QFile file(jpeg);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        retype(w->txtColor, QStringLiteral("Verde"));
        click(w->cmdEditID);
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
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("Dueño de Luna@2.jpg"));
        click(w->cmdEditID);
        QCOMPARE(qualities, QList<int>{80});
        QCOMPARE(handed, QSize(40, 30));
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("picture.bmp")));
        const QString blueJpeg = AppFolder() + QStringLiteral("Fotos/Dueño de Luna@2.jpg");
        const QImage written(blueJpeg);
        QCOMPARE(written.size(), QSize(40, 30));
        QVERIFY(qAbs(written.pixelColor(15, 10).blue() - 255) < 8);
        // Updated again without another photo: no conversion.
        retype(w->txtColor, QStringLiteral("Gris"));
        click(w->cmdEditID);
        QCOMPARE(qualities, QList<int>{80});
        // A conversion failing keeps the photo already on disk and its name.
        pickPhotoFile(pictureFile(QStringLiteral("rojo.png")));
        retype(w->txtColor, QStringLiteral("Rojo"));
        failing = true;
        mirvotest::boxes().expectMessage(
            QStringLiteral("Existe un error en la conversión de la imagen.\r\nEs probable que la imagen capturada no "
                           "sea válida."));
        click(w->cmdEditID);
        QCOMPARE(qualities, (QList<int>{80, 80}));
        QVERIFY(QFile::exists(blueJpeg));
        row = storedPet(QStringLiteral("Luna"));
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QStringLiteral("Dueño de Luna@2.jpg"));
        QCOMPARE(row.value(QStringLiteral("Color")).toString(), QStringLiteral("Rojo"));
    }

    void deletingThePhotoKeepsOtherEdits()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/x@1.jpg");
        QImage(8, 8, QImage::Format_RGB32).save(jpeg, "JPG");
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'x@1.jpg' WHERE IDPac = 1"));
        w->SetAllFromID();
        QVERIFY(!w->picFoto->pixmap().isNull());
        retype(w->txtRaza, QStringLiteral("Beagle"));
        // Another workstation holds the table: said, and the photo stays.
        {
            const TableHeldElsewhere held;
            mirvotest::boxes().expectMessage(kLocked);
            click(w->cmdDelPhoto);
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVERIFY(QFile::exists(jpeg));
        QVERIFY(!w->picFoto->pixmap().isNull());
        QCOMPARE(w->txtFotoFilename->text(), QStringLiteral("x@1.jpg"));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Foto")).toString(),
                 QStringLiteral("x@1.jpg"));
        // Now deleted.
        click(w->cmdDelPhoto);
        QVERIFY(!QFile::exists(jpeg));
        QCOMPARE(w->picFoto->text(), QStringLiteral("Foto"));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Foto")).toString(), QString());
        // The breed is still typed, not stored, and goes with the next update.
        QCOMPARE(w->txtRaza->text(), QStringLiteral("Beagle"));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Raza")).toString(), QString());
        click(w->cmdEditID);
        const QVariantMap row = storedPet(QStringLiteral("Bruno"));
        QCOMPARE(row.value(QStringLiteral("Raza")).toString(), QStringLiteral("Beagle"));
        QCOMPARE(row.value(QStringLiteral("Foto")).toString(), QString());
        // Shown so after a move away and back.
        click(w->cmdNextID);
        click(w->cmdFirstID);
        QCOMPARE(w->txtFotoFilename->text(), QString());
        QCOMPARE(w->picFoto->text(), QStringLiteral("Foto"));
        // While adding, only the name box is emptied.
        click(w->cmdNewID);
        QTest::keyClicks(w->txtAnimalName, QStringLiteral("Kira"));
        pickPhotoFile(pictureFile(QStringLiteral("b.png")));
        click(w->cmdDelPhoto);
        QCOMPARE(w->txtFotoFilename->text(), QString());
        QVERIFY(w->AddingPet);
        click(w->cmdSaveID);
        QCOMPARE(storedPet(QStringLiteral("Kira")).value(QStringLiteral("Foto")).toString(), QString());
        QVERIFY(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files).isEmpty());
    }
};

MIRVO_TEST_CLASS(PetRecordsTest)
#include "tst_petrecords.moc"
