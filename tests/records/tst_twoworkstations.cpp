// Two workstations on one record: a save of the main window writes only over what its user saw.
// Another workstation (a process of its own, or a connection) acts between the moment the
// window showed the pet or the note and its save; nobody's change is lost without a word.
#include "tst_petfixture.h"

#include "core/changedelsewhere.h"
#include "core/globals.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/richtextbox.h"
#include "recordstore/notekeys.h"
#include "reports/noteimages.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QToolButton>
#include <QTextCursor>

using namespace notefixture;
using namespace petfixture;

namespace {
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
const QString kExit = QStringLiteral("¿Desea salir del programa?");
const QString kRefreshDrops = QStringLiteral("\r\n«No» descarta lo que escribió y muestra lo guardado.");
const QString kPetGone = QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo.");
const QString kNoteGone = QStringLiteral("El registro se ha eliminado.");
const QString kImageNotSaved =
    QStringLiteral("La nota de consulta que muestra fue eliminada en otra estación de trabajo.\r\nLa imagen no se guardó.");
const char* kElsewhereDb = "MIRVO_ELSEWHERE_DB";
const char* kElsewhereSql = "MIRVO_ELSEWHERE_SQL";

QString changedElsewhere(const QString& what)
{
    return ChangedElsewhereText(what, KeptElsewhereText(QStringLiteral("Refrescar datos")));
}

// Luna's note 1; Bruno's notes 2 and 3, 3 the newest of the table (its number and its place in
// the file are the ones a note stored next would take once it is deleted), with three images.
QList<Note> notes()
{
    return {{1, 2, QDate(2026, 2, 20), QStringLiteral("10:00"), QStringLiteral("Luna uno"), QStringLiteral("DL"),
             QStringLiteral("TL")},
            {2, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Rex uno"), QStringLiteral("D2"),
             QStringLiteral("T2")},
            {3, 1, QDate(2026, 3, 2), QStringLiteral("11:00"), QStringLiteral("Rex dos"), QStringLiteral("D3"),
             QStringLiteral("T3"), QStringLiteral("3_01.jpg\r\nRojo\r\n3_02.jpg\r\nVerde\r\n3_03.jpg\r\nAzul\r\n")}};
}

// Bruno's note 3 deleted and a new note of Luna stored after it, as another workstation's
// "Eliminar" and "Nueva consulta" do: the new note takes number 3.
const QStringList kNoteReplaced = {
    QStringLiteral("DELETE FROM Historias WHERE IDHistoria = 3"),
    QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, Historia, "
                   "HistoriaT, Diagnostico, Tratamiento, NoDepurable, PrimeraVez) VALUES (3, 2, #03/05/2026#, "
                   "'09:00', 'Luna dos', 'Luna dos', 'En estudio', 'No anotado', True, False)")};

// Runs the statements as another workstation: a process of its own on the same folder.
void actElsewhere(const QStringList& statements)
{
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kElsewhereDb), Prog().MainDbPath);
    env.insert(QLatin1String(kElsewhereSql), statements.join(QStringLiteral(";\n")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("OtherWorkstation")});
    QVERIFY(other.waitForFinished(30000));
    QVERIFY2(other.exitCode() == 0, other.readAll().constData());
}

void expectBoxes(const QStringList& texts, int answer = vb::Yes)
{
    for (const QString& text : texts)
        mirvotest::boxes().expectMessage(text, text.startsWith(QStringLiteral("¿")) ? answer : vb::OK);
}

QImage filled(QColor colour)
{
    QImage picture(QSize(64, 48), QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}
} // namespace

class TwoWorkstationsTest : public notefixture::MainWindowFixture {
    Q_OBJECT

    void openBrunosNewestNote()
    {
        // The files of note 3's images.
        const QString images = AppFolder() + QStringLiteral("Imagenes/");
        QDir().mkpath(images);
        for (const char* file : {"3_01.jpg", "3_02.jpg", "3_03.jpg"})
            QVERIFY(filled(Qt::red).save(images + QLatin1String(file), "JPG"));
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, notes()));
        openNotesOf(QStringLiteral("Bruno"));
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("3"));
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Rex dos"));
    }
    template <class Box> void typeAtEnd(Box* box, const QString& text)
    {
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        typeText(box, text);
    }

    // The window saves on Bruno's note 3 after `elsewhere` deleted it and stored another note:
    // a picture through the images panel, or words added to the treatment; both are refused.
    void saveOverTheDeletedNote(bool images, const std::function<void()>& elsewhere)
    {
        if (images) {
            click(Inside(w)->imgImagenes[0]->isVisible() ? Inside(w)->imgImagenes[0] : Inside(w)->imgImagenes[1]);
            QVERIFY(Inside(w)->fraImagenes->isVisible());
            elsewhere();
            expectBoxes({kImageNotSaved});
            saveClipboardImage(QStringLiteral("Cadera de Bruno"));
        } else {
            typeAtEnd(Inside(w)->txtTTO, QStringLiteral(" y antiinflamatorio"));
            elsewhere();
            expectBoxes({kNoteGone});
            mirvotest::accessKey(w, Qt::Key_C);
            QCOMPARE(Inside(w)->txtTTO->toPlainText(), QStringLiteral("T3 y antiinflamatorio"));
        }
    }
    // A picture from the clipboard with its description, "Guardar", in the open images panel.
    void saveClipboardImage(const QString& description)
    {
        Clipboard::SetImage(filled(Qt::magenta));
        click(Inside(w)->cmdCopyClpb);
        Inside(w)->txtIMGDescrip->setFocus();
        Inside(w)->txtIMGDescrip->selectAll();
        QTest::keyClicks(Inside(w)->txtIMGDescrip, description);
        click(Inside(w)->cmdSaveIMG);
    }

private slots:
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(kNow);
    }

    // Both workstations add words to one note; the later save finds the other's words stored
    // and writes nothing: the other's words stay, this one's stay on screen, and "Refrescar
    // datos" without saving shows the note as stored.
    void noteTextTypedAtBothIsNeverLost()
    {
        openBrunosNewestNote();
        typeAtEnd(Inside(w)->txtHistory, QStringLiteral(" (A: vomito)"));
        actElsewhere({QStringLiteral("UPDATE Historias SET Historia = 'Rex dos (B: fiebre 40)', "
                                     "HistoriaT = 'Rex dos (B: fiebre 40)' WHERE IDHistoria = 3")});
        expectBoxes({changedElsewhere(QStringLiteral("esta nota de consulta"))});
        mirvotest::accessKey(w, Qt::Key_C);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVariantMap row = storedNote(3);
        QCOMPARE(row.value(QStringLiteral("Historia")).toString(), QStringLiteral("Rex dos (B: fiebre 40)"));
        QCOMPARE(row.value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Rex dos (B: fiebre 40)"));
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Rex dos (A: vomito)"));

        // The question of "Refrescar datos" says what "No" does to the text typed.
        expectBoxes({kAskNote + kRefreshDrops}, vb::No);
        click(Inside(w)->cmdRefresh);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Rex dos (B: fiebre 40)"));
        // Typed again over what is now shown, it is stored.
        typeAtEnd(Inside(w)->txtHistory, QStringLiteral(" (A: vomito)"));
        mirvotest::accessKey(w, Qt::Key_C);
        QCOMPARE(storedNote(3).value(QStringLiteral("HistoriaT")).toString(),
                 QStringLiteral("Rex dos (B: fiebre 40) (A: vomito)"));
    }

    // The pet's boxes: the owner typed here and stored at the other workstation is not
    // overwritten; a box typed here whose field the other did not touch is stored beside the
    // other's change.
    void petBoxTypedAtBothIsNeverLost()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, notes()));
        retype(Inside(w)->txtNameID, QStringLiteral("Ana Ruiz"));
        retype(Inside(w)->txtRaza, QStringLiteral("Mestizo"));
        actElsewhere({QStringLiteral("UPDATE Identificacion SET Propietario = 'Ana Ruiz de Gomez (nueva)', "
                                     "Tel = '555 0101' WHERE IDPac = 1")});
        expectBoxes({changedElsewhere(QStringLiteral("esta mascota"))});
        mirvotest::accessKey(w, Qt::Key_C);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVariantMap pet = storedPet(QStringLiteral("Bruno"));
        QCOMPARE(pet.value(QStringLiteral("Propietario")).toString(), QStringLiteral("Ana Ruiz de Gomez (nueva)"));
        QVERIFY(dao::IsNull(pet.value(QStringLiteral("Raza")))); // nothing written
        QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Ana Ruiz"));
        QCOMPARE(Inside(w)->txtRaza->text(), QStringLiteral("Mestizo"));

        // The owner put back as stored: the breed goes in beside the other's telephone.
        retype(Inside(w)->txtNameID, QStringLiteral("Ana Ruiz de Gomez (nueva)"));
        expectBoxes({kAskPet + kRefreshDrops}, vb::No);
        click(Inside(w)->cmdRefresh);
        retype(Inside(w)->txtRaza, QStringLiteral("Mestizo"));
        actElsewhere({QStringLiteral("UPDATE Identificacion SET Tel = '555 0202' WHERE IDPac = 1")});
        mirvotest::accessKey(w, Qt::Key_C);
        pet = storedPet(QStringLiteral("Bruno"));
        QCOMPARE(pet.value(QStringLiteral("Raza")).toString(), QStringLiteral("Mestizo"));
        QCOMPARE(pet.value(QStringLiteral("Tel")).toString(), QStringLiteral("555 0202"));
        QCOMPARE(pet.value(QStringLiteral("Propietario")).toString(), QStringLiteral("Ana Ruiz de Gomez (nueva)"));
    }

    // Bruno's newest note deleted elsewhere and Luna's new note stored in its place (same
    // number): neither the images panel nor the note boxes of the window still showing
    // Bruno's note write into Luna's.
    void deletedNotesPlaceIsNeverWritten_data()
    {
        QTest::addColumn<bool>("images");
        QTest::newRow("images panel") << true;
        QTest::newRow("note boxes") << false;
    }
    void deletedNotesPlaceIsNeverWritten()
    {
        QFETCH(bool, images);
        openBrunosNewestNote();
        saveOverTheDeletedNote(images, [] { actElsewhere(kNoteReplaced); });
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QVariantMap lunas = storedNote(3);
        QCOMPARE(lunas.value(QStringLiteral("IDPac")).toInt(), 2);
        QVERIFY(dao::IsNull(lunas.value(QStringLiteral("Imagenes"))));
        QCOMPARE(lunas.value(QStringLiteral("Tratamiento")).toString(), QStringLiteral("No anotado"));
        QCOMPARE(storedNoteCount(1), 1);
    }

    // Bruno's newest note deleted elsewhere and a new note of Bruno stored after it by the
    // program itself, with the treatment and no images as the window still shows: the new
    // note takes a number never given, so neither the images panel nor the note boxes still
    // showing the deleted note reach it.
    void deletedNotesNumberIsNotGivenAgain_data() { deletedNotesPlaceIsNeverWritten_data(); }
    void deletedNotesNumberIsNotGivenAgain()
    {
        QFETCH(bool, images);
        QList<Note> withoutImages = notes();
        withoutImages[2].images = QString();
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, withoutImages));
        openNotesOf(QStringLiteral("Bruno"));
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("3"));
        const auto replaceElsewhere = [] {
            dao::DatabasePtr other = dao::OpenDatabase(mainDbPath());
            other->Execute(kNoteReplaced.first(), dao::dbFailOnError);
            long key = 0;
            StoreNoteUnderFreeKey(
                other, ReserveNoteKey(other, 0), [&](long k) { key = k; },
                [&] {
                    other->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, "
                                                  "HoraDeLaHistoria, Historia, HistoriaT, Diagnostico, Tratamiento) "
                                                  "VALUES (?, 1, #03/05/2026#, '09:00', 'Bruno tres', 'Bruno tres', "
                                                  "'D3', 'T3')"),
                                   dao::dbFailOnError, {qlonglong(key)});
                });
            other->Close();
        };
        saveOverTheDeletedNote(images, replaceElsewhere);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QVERIFY(storedNote(3).isEmpty());
        const QVariantMap brunos = storedNote(4);
        QCOMPARE(brunos.value(QStringLiteral("IDPac")).toInt(), 1);
        QCOMPARE(brunos.value(QStringLiteral("Tratamiento")).toString(), QStringLiteral("T3"));
        QVERIFY(dao::IsNull(brunos.value(QStringLiteral("Imagenes"))));
    }

    // Every way of saving the pet or the note shown, against each thing another workstation
    // may have done meanwhile: changed the field typed here, changed another field, deleted
    // the record, or deleted it and stored a new one after it (a new note then takes the
    // deleted note's number and its place in the file; a new pet never does).
    void saveGoesOverWhatWasShown_data()
    {
        QTest::addColumn<bool>("pet");     // the pet's owner box, else the note's treatment
        QTest::addColumn<QString>("other"); // what the other workstation did
        QTest::addColumn<QString>("way");
        for (const bool pet : {true, false})
            for (const char* other : {"same field", "other field", "deleted", "place taken"})
                for (const char* way : {"access key", "toolbar key", "move", "list pick", "exit"})
                    QTest::addRow("%s, %s, %s", pet ? "pet" : "note", other, way) << pet << QString::fromLatin1(other)
                                                                                  << QString::fromLatin1(way);
    }
    void saveGoesOverWhatWasShown()
    {
        QFETCH(bool, pet);
        QFETCH(QString, other);
        QFETCH(QString, way);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, notes()));
        const QString table = pet ? QStringLiteral("Identificacion") : QStringLiteral("Historias");
        const QString key = pet ? QStringLiteral("IDPac = 1") : QStringLiteral("IDHistoria = 3");
        const QString typedField = pet ? QStringLiteral("Propietario") : QStringLiteral("Tratamiento");
        const QString otherField = pet ? QStringLiteral("Tel") : QStringLiteral("Diagnostico");
        QPlainTextEdit* noteBox = Inside(w)->txtTTO;
        if (pet) {
            retype(Inside(w)->txtNameID, QStringLiteral("Ana Ruiz"));
        } else {
            openNotesOf(QStringLiteral("Bruno"));
            retype(noteBox, QStringLiteral("Antiinflamatorio"));
        }
        const auto shownText = [&] { return pet ? Inside(w)->txtNameID->text() : noteBox->toPlainText(); };

        const QString update = QStringLiteral("UPDATE %1 SET %2 = 'de B' WHERE %3").arg(table);
        if (other == QLatin1String("same field")) executeElsewhere(update.arg(typedField, key));
        if (other == QLatin1String("other field")) executeElsewhere(update.arg(otherField, key));
        if (other == QLatin1String("deleted") || other == QLatin1String("place taken")) {
            if (pet) executeElsewhere(QStringLiteral("DELETE FROM Historias WHERE IDPac = 1"));
            executeElsewhere(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, key));
        }
        if (other == QLatin1String("place taken")) {
            if (pet)
                executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas, Propietario) VALUES ('Toby', 'X')"));
            else
                executeElsewhere(kNoteReplaced.last());
        }

        QStringList boxes;
        if (way == QLatin1String("exit")) boxes << kExit;
        // A pick in the pets' quick-locate list or the notes' date list: the record view asks.
        if (way == QLatin1String("list pick"))
            boxes << (pet ? kAskPetLeaving : kAskNoteLeaving);
        else if (way != QLatin1String("access key"))
            boxes << (pet ? kAskPet : kAskNote);
        const bool written = other == QLatin1String("other field");
        if (other == QLatin1String("same field"))
            boxes << changedElsewhere(pet ? QStringLiteral("esta mascota") : QStringLiteral("esta nota de consulta"));
        else if (!written)
            boxes << (pet ? kPetGone : kNoteGone);
        const bool leaves = written && way == QLatin1String("exit");
        if (leaves) boxes << kClosing;
        expectBoxes(boxes);
        if (way == QLatin1String("access key"))
            mirvotest::accessKey(w, Qt::Key_C);
        else if (way == QLatin1String("toolbar key"))
            w->Toolbar_ButtonClick(pet ? QStringLiteral("Hist") : QStringLiteral("ID"));
        else if (way == QLatin1String("move"))
            click(pet ? Inside(w)->cmdNextID : Inside(w)->cmdPreviousHist);
        else if (way == QLatin1String("list pick") && pet)
            pickInList(Inside(w)->dbcboIDShowNames, QStringLiteral("Luna"));
        else if (way == QLatin1String("list pick"))
            chooseDate(Inside(w)->cboDate, Inside(w)->cboDate->currentRow() == 0 ? 1 : 0);
        else
            w->Toolbar_ButtonClick(QStringLiteral("Exit"));
        QCoreApplication::processEvents();
        if (leaves) FormTerminate();
        QVERIFY(mirvotest::boxes().pending().isEmpty());

        // What is stored: this window's text only where nothing else was changed meanwhile.
        const QVariantMap row = pet ? storedPet(QStringLiteral("Bruno")) : storedNote(3);
        if (other == QLatin1String("same field")) {
            QCOMPARE(row.value(typedField).toString(), QStringLiteral("de B"));
            // Nothing typed is lost: still on screen, in the window still open on the record.
            QVERIFY(w->isLoaded());
            QCOMPARE(shownText(), pet ? QStringLiteral("Ana Ruiz") : QStringLiteral("Antiinflamatorio"));
        } else if (written) {
            QCOMPARE(row.value(typedField).toString(), pet ? QStringLiteral("Ana Ruiz") : QStringLiteral("Antiinflamatorio"));
            QCOMPARE(row.value(otherField).toString(), QStringLiteral("de B"));
        } else if (pet) {
            QVERIFY(row.isEmpty());
            QCOMPARE(storedPet(QStringLiteral("Luna")).value(typedField).toString(), QStringLiteral("Dueño de Luna"));
            if (other == QLatin1String("place taken"))
                QCOMPARE(storedPet(QStringLiteral("Toby")).value(typedField).toString(), QStringLiteral("X"));
        } else if (other == QLatin1String("deleted")) {
            QVERIFY(row.isEmpty());
        } else {
            QCOMPARE(row.value(QStringLiteral("IDPac")).toInt(), 2);
            QCOMPARE(row.value(typedField).toString(), QStringLiteral("No anotado"));
        }
    }

    // The images panel keeps the note it lists: another workstation's image added to that
    // note, or its other fields changed, stay beside this one's; a note deleted, or another in
    // its place, gets nothing.
    void imageSaveFollowsTheNoteShown_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored"); // the descriptions of note 3 afterwards, "" when gone
        QTest::newRow("image added elsewhere")
            << QStringLiteral("UPDATE Historias SET Imagenes = ? WHERE IDHistoria = 3")
            << QVariant(QStringLiteral("3_01.jpg\r\nRojo\r\n3_04.jpg\r\nNegro\r\n")) << "Rojo,Negro,Cadera de Bruno";
        QTest::newRow("treatment changed elsewhere")
            << QStringLiteral("UPDATE Historias SET Tratamiento = ? WHERE IDHistoria = 3") << QVariant(QStringLiteral("de B"))
            << "Rojo,Verde,Azul,Cadera de Bruno";
        QTest::newRow("deleted") << kNoteReplaced.first() << QVariant() << "";
    }
    void imageSaveFollowsTheNoteShown()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        openBrunosNewestNote();
        click(Inside(w)->imgImagenes[0]->isVisible() ? Inside(w)->imgImagenes[0] : Inside(w)->imgImagenes[1]);
        executeElsewhere(elsewhere, value.isValid() ? QList<QVariant>{value} : QList<QVariant>{});
        if (stored.isEmpty())
            expectBoxes({kImageNotSaved});
        saveClipboardImage(QStringLiteral("Cadera de Bruno"));
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QStringList descriptions;
        for (const NoteImage& image : ReadImageList(storedNote(3).value(QStringLiteral("Imagenes"))))
            descriptions << image.description;
        QCOMPARE(descriptions.join(QLatin1Char(',')), stored);
        if (!elsewhere.contains(QLatin1String("Tratamiento"))) return;
        QCOMPARE(storedNote(3).value(QStringLiteral("Tratamiento")).toString(), QStringLiteral("de B"));
    }

    // The alert editor writes over the alert it showed: an alert changed elsewhere meanwhile is
    // told, with the text typed here back in the editor; another field's change stays; an
    // alert left as shown is not written again.
    void alertEditorWritesOverTheAlertShown_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("typed"); // null: the editor closed by its window button
        QTest::addColumn<QString>("second"); // the button of the editor opened again, "" when none
        QTest::addColumn<QString>("alert");  // stored afterwards
        QTest::addColumn<QString>("owner");
        const QString alertB = QStringLiteral("UPDATE Identificacion SET Aviso = 'Muerde (B)' WHERE IDPac = 1");
        const QString ownerB = QStringLiteral("UPDATE Identificacion SET Propietario = 'de B' WHERE IDPac = 1");
        QTest::newRow("alert changed, applied again") << alertB << "Alergia (A)" << "cmdOK" << "Alergia (A)"
                                                      << "Dueño de Bruno";
        QTest::newRow("alert changed, kept") << alertB << "Alergia (A)" << "cmdCancel" << "Muerde (B)"
                                             << "Dueño de Bruno";
        QTest::newRow("alert changed, editor closed") << alertB << QString() << "" << "Muerde (B)"
                                                      << "Dueño de Bruno";
        QTest::newRow("owner changed") << ownerB << "Alergia (A)" << "" << "Alergia (A)" << "de B";
    }
    void alertEditorWritesOverTheAlertShown()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, typed);
        QFETCH(QString, second);
        QFETCH(QString, alert);
        QFETCH(QString, owner);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, notes()));
        openNotesOf(QStringLiteral("Bruno"));
        mirvotest::windows().expect(QStringLiteral("frmIDAviso"), [&](QDialog* d) {
            executeElsewhere(elsewhere);
            auto* box = d->findChild<QPlainTextEdit*>(QStringLiteral("txtIDAviso"));
            if (typed.isNull()) {
                d->close();
                return;
            }
            box->selectAll();
            QTest::keyClicks(box, typed);
            click(d, "cmdOK");
        });
        if (!second.isEmpty()) {
            expectBoxes({ChangedElsewhereText(
                QStringLiteral("la alerta de esta mascota"),
                QStringLiteral("No se guardó su alerta; la alerta guardada es:\r\nMuerde (B)\r\nSu texto vuelve al editor "
                               "de alertas: «Aplicar» lo guarda en su lugar, «Cancelar» conserva la guardada."))});
            mirvotest::windows().expect(QStringLiteral("frmIDAviso"), [&](QDialog* d) {
                QCOMPARE(d->findChild<QPlainTextEdit*>(QStringLiteral("txtIDAviso"))->toPlainText(), typed);
                click(d, qPrintable(second));
            });
        }
        click(Inside(w)->cmdIDAviso);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QVariantMap pet = storedPet(QStringLiteral("Bruno"));
        QCOMPARE(pet.value(QStringLiteral("Aviso")).toString(), alert);
        QCOMPARE(pet.value(QStringLiteral("Propietario")).toString(), owner);
    }

    // The photo's deletion goes over the photo shown: another workstation's photo (stored under
    // another name, or a new picture under the same name) is neither unnamed nor deleted, and
    // a pet deleted is said so; another field changed meanwhile stays beside the deletion.
    void photoDeletionGoesOverThePhotoShown_data()
    {
        QTest::addColumn<QStringList>("elsewhere"); // statements of the other workstation
        QTest::addColumn<bool>("replaceFile");      // it stores a new picture under the name shown
        QTest::addColumn<QString>("box");           // "" when none
        QTest::addColumn<QString>("stored");        // Bruno's photo name afterwards; null: Bruno gone
        const QString changed =
            ChangedElsewhereText(QStringLiteral("la foto de esta mascota"),
                                 QStringLiteral("No se borró la foto: se conserva la que guardó la otra estación.\r\n"
                                                "«Refrescar datos» muestra lo guardado."));
        QTest::newRow("another field") << QStringList{QStringLiteral(
                                              "UPDATE Identificacion SET Raza = 'de B' WHERE IDPac = 1")}
                                       << false << QString() << "";
        QTest::newRow("photo renamed") << QStringList{QStringLiteral(
                                              "UPDATE Identificacion SET Foto = 'nueva@1.jpg' WHERE IDPac = 1")}
                                       << false << changed << "nueva@1.jpg";
        QTest::newRow("photo replaced") << QStringList() << true << changed << "x@1.jpg";
        QTest::newRow("pet deleted") << QStringList{QStringLiteral("DELETE FROM Historias WHERE IDPac = 1"),
                                                    QStringLiteral("DELETE FROM Identificacion WHERE IDPac = 1")}
                                     << false << kPetGone << QString();
    }
    void photoDeletionGoesOverThePhotoShown()
    {
        QFETCH(QStringList, elsewhere);
        QFETCH(bool, replaceFile);
        QFETCH(QString, box);
        QFETCH(QString, stored);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, notes()));
        const QString photo = AppFolder() + QStringLiteral("Fotos/x@1.jpg");
        QVERIFY(QDir().mkpath(AppFolder() + QStringLiteral("Fotos")));
        QVERIFY(filled(Qt::red).save(photo, "JPG"));
        executeElsewhere(QStringLiteral("UPDATE Identificacion SET Foto = 'x@1.jpg' WHERE IDPac = 1"));
        Inside(w).SetAllFromID();
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());

        if (!elsewhere.isEmpty()) actElsewhere(elsewhere);
        if (replaceFile) {
            // Written beside and put in place, as a save of another photo does.
            QVERIFY(filled(Qt::blue).save(photo + QStringLiteral(".b.jpg"), "JPG"));
            QVERIFY(QFile::remove(photo));
            QVERIFY(QFile::rename(photo + QStringLiteral(".b.jpg"), photo));
        }
        if (!box.isEmpty()) expectBoxes({box});
        click(Inside(w)->cmdDelPhoto);
        QVERIFY(mirvotest::boxes().pending().isEmpty());

        const QVariantMap bruno = storedPet(QStringLiteral("Bruno"));
        if (stored.isNull()) {
            QVERIFY(bruno.isEmpty());
            QCOMPARE(Inside(w).frontGroup(), 1);
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
            return;
        }
        QCOMPARE(bruno.value(QStringLiteral("Foto")).toString(), stored);
        if (box.isEmpty()) {
            QVERIFY(!QFile::exists(photo));
            QCOMPARE(bruno.value(QStringLiteral("Raza")).toString(), QStringLiteral("de B"));
            QCOMPARE(Inside(w)->picFoto->text(), QStringLiteral("Foto"));
            return;
        }
        // Refused: the other workstation's photo is on disk, and this one still shows its own.
        QVERIFY(QFile::exists(photo));
        if (replaceFile) QVERIFY(QImage(photo).pixelColor(10, 10).blue() > 200);
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("x@1.jpg"));
        QVERIFY(!Inside(w)->picFoto->pixmap().isNull());
    }
};

// Runs as the other workstation: the statements of kElsewhereSql on the database.
class OtherWorkstation : public QObject {
    Q_OBJECT
private slots:
    void act()
    {
        const QString path = qEnvironmentVariable(kElsewhereDb);
        if (path.isEmpty()) QSKIP("runs only as a worker of TwoWorkstationsTest");
        dao::DatabasePtr db = dao::OpenDatabase(path);
        db->BeginWriteTrans();
        for (const QString& sql : qEnvironmentVariable(kElsewhereSql).split(QStringLiteral(";\n")))
            db->Execute(sql, dao::dbFailOnError);
        db->CommitTrans();
        db->Close();
    }
};

MIRVO_TEST_CLASS(TwoWorkstationsTest)
MIRVO_TEST_CLASS(OtherWorkstation)
#include "tst_twoworkstations.moc"
