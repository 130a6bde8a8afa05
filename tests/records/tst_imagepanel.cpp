// The images panel of the notes view through the main window: pictures from the clipboard and
// from files saved as a note's images, describing, deleting, exporting, the whole-screen view,
// leaving with work pending, and the images of a note still being added. What lands in the
// stored list and in the "Imagenes" folder is checked each time.
#include "tst_notefixture.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/ui/picturebox.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "platform/ui/simplecombo.h"
#include "records/viewers.h"
#include "reports/petphoto.h"
#include "support/faults.h"
#include "support/testmain.h"

#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace notefixture;

namespace {
// The leaving test and the one that picks another entry both expect this question word for word,
// line break included. OK stores the waiting picture and goes on; Cancel drops it and goes on all
// the same.
const QString kPending = QStringLiteral("Tiene una imagen pendiente de guardar.\r\n¿Desea guardarla?");
const QString kConversion = QStringLiteral(
    "Existe un error en la conversión de la imagen.\r\nEs probable que la imagen capturada no sea válida.");

// One plain colour over the whole picture, so that JPEG compression hardly changes it and a single
// pixel from the middle is enough to tell afterwards which picture a file holds.
QImage filled(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Ends with a slash, so callers append a file name directly. AppFolder() is asked on each call and
// not kept.
QString imagesFolder() { return AppFolder() + QStringLiteral("Imagenes/"); }

// Sorted by name, so the result can be compared with a literal list. Every visible file counts,
// not only pictures: a leftover or a ".lck" file shows up here and makes such a comparison fail.
// Hidden files are not asked for.
QStringList imageFiles() { return QDir(imagesFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name); }

// The size and the colour at the centre of a stored image.
QSize storedSize(const QString& file) { return QImageReader(imagesFolder() + file).size(); }
// A file that is absent or unreadable gives a null image, whose pixel is an invalid colour with
// all channels 0. It does not pass near() for the red, green or blue expected, so the check fails
// and nothing crashes.
QColor centreColour(const QString& file)
{
    const QImage image(imagesFolder() + file);
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
// JPEG does not give back the exact colour, so each channel may be off by up to 11. Against a
// channel of 255, 244 still matches and 243 does not.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

// Builds the stored form of an image list: file and description in turn, each closed by a line
// break, the last one too. {"125_01.jpg", "Rojo"} becomes "125_01.jpg\r\nRojo\r\n". The pieces are
// not checked to come in pairs, which lets a test build a list with a broken description.
QString listText(const QStringList& pairs)
{
    QString text;
    for (const QString& piece : pairs)
        text += piece + QStringLiteral("\r\n");
    return text;
}

// Note 125's three pictures, each in a file of its colour.
const QStringList kRedGreenBlue = {QStringLiteral("125_01.jpg"), QStringLiteral("Rojo"), QStringLiteral("125_02.jpg"),
                                   QStringLiteral("Verde"), QStringLiteral("125_03.jpg"), QStringLiteral("Azul")};

// "Imagenes" holds exactly 125_01.jpg, 125_02.jpg ... of these colours, in this order.
void expectFiles(const QList<QColor>& colours)
{
    QStringList names;
    // Numbers start at 1 and are padded to two digits, so index 0 gives 125_01.jpg and index 2
    // gives 125_03.jpg.
    for (qsizetype i = 0; i < colours.size(); ++i)
        names << QStringLiteral("125_%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
    // The whole folder is compared first, so a missing file or one too many ends the check before
    // any colour is read. A failed check returns from this helper only: the test is marked as
    // failed, but its remaining lines still run.
    QCOMPARE(imageFiles(), names);
    for (qsizetype i = 0; i < colours.size(); ++i)
        QVERIFY2(near(centreColour(names[i]), colours[i]), qPrintable(names[i]));
}
} // namespace

// Each test puts a database and picture files on disk, starts the program on them and works the
// panel with clicks and keys, then compares three things: the list on screen, the list stored in
// the note, and the files in the folder. A message box or file dialog is announced before the step
// that brings it up, because the step runs through it at once.
class ImagePanelTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // Bruno with note 125, whose image list is `images`; `files` are written into "Imagenes"
    // (a 64 x 48 picture each, of the colours given).
    void startOnNote(const QVariant& images, const QMap<QString, QColor>& files = {})
    {
        // One pet and one note with key 125, which is where the "125_" names of the tests come
        // from. An empty QVariant becomes an empty text here, and the note then reads back as null
        // while nothing is saved, as aFailedConversionStoresNothing checks.
        makeDatabases({QStringLiteral("Bruno")},
                      {{125, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Cojera"),
                        QStringLiteral("Luxación"), QStringLiteral("Reposo"), images.toString()}});
        // The folder and the pictures are made before the program starts, so it finds list and
        // files together. A listed file that is not in `files` simply does not exist yet;
        // openOnOneImage uses this to write its own.
        QDir().mkpath(imagesFolder());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(filled(QSize(64, 48), it.value()).save(imagesFolder() + it.key(), "JPG"));
        QVERIFY(startProgram());
        openNotes();
        QCOMPARE(Inside(w).frontGroup(), 2);
    }
    // Stands for another workstation: a connection of its own changes the database behind the
    // running window, whose panel goes on showing the list it read before. The connection is
    // closed at once, so it is out of the way when the panel writes. Values are passed as
    // parameters, so the line breaks of a list need no quoting in the SQL.
    void executeElsewhere(const QString& sql, const QVariantList& params = {})
    {
        dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
        db->Execute(sql, 0, params);
        db->Close();
    }
    void openOnRedGreenBlue()
    {
        // Each colour matches the description beside its file name, so after a deletion or a
        // renaming the colour of a file tells which of the three pictures it holds, whatever its
        // name is by then.
        startOnNote(listText(kRedGreenBlue), {{QStringLiteral("125_01.jpg"), Qt::red},
                                              {QStringLiteral("125_02.jpg"), Qt::green},
                                              {QStringLiteral("125_03.jpg"), Qt::blue}});
        openPanel();
    }
    void openPanel()
    {
        // Two pictures open the panel, and which one is visible depends on the note: the first
        // when it has no images, the second when it has some. Clicking the visible one lets this
        // helper serve both kinds of note.
        click(Inside(w)->imgImagenes[0]->isVisible() ? Inside(w)->imgImagenes[0] : Inside(w)->imgImagenes[1]);
        QVERIFY(Inside(w)->fraImagenes->isVisible());
        QVERIFY(Inside(w)->cmdExitIMG->isEnabled());
    }
    // The panel open on note 125 with one image, 125_01.jpg, holding `picture`.
    void openOnOneImage(const QString& description, const QImage& picture)
    {
        startOnNote(listText({QStringLiteral("125_01.jpg"), description}));
        // Written after startOnNote, which creates the folder, and before openPanel, so that the
        // panel already finds the picture when it shows the first image.
        QVERIFY(picture.save(imagesFolder() + QStringLiteral("125_01.jpg"), "JPG"));
        openPanel();
    }
    // The user picks entry `index` of the descriptions.
    void chooseEntry(int index)
    {
        // A real click on the entry, counted from 0, goes the way of a user's choice; the list's
        // first entry shown on opening does not count as chosen and leaves "Eliminar" off. The
        // click goes to the viewport because visualItemRect() gives its position in viewport
        // coordinates.
        QListWidget* list = Inside(w)->cboDescrImg->listPart();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
    }
    void pasteFromClipboard(const QImage& picture)
    {
        Clipboard::SetImage(picture);
        // The timer's work is run by hand, so the test need not wait for a tick before the copy
        // button is checked and clicked.
        Inside(w).TimerConsulta_Timer();
        QVERIFY(Inside(w)->cmdCopyClpb->isEnabled());
        click(Inside(w)->cmdCopyClpb);
    }
    void describe(const QString& text)
    {
        Inside(w)->txtIMGDescrip->setFocus();
        // The old text is removed with a key press and the new one typed, so the panel sees the
        // edits as they come from a user. The result replaces the description whole; it is not
        // added to what was there.
        Inside(w)->txtIMGDescrip->selectAll();
        QTest::keyClick(Inside(w)->txtIMGDescrip, Qt::Key_Delete);
        typeText(Inside(w)->txtIMGDescrip, text);
    }
    // Text pasted with Ctrl+V at the end of the description.
    void pasteIntoDescription(const QString& text)
    {
        Clipboard::SetText(text);
        // The cursor goes to the end without selecting, so the paste adds to the description and
        // does not replace it. The clipboard now holds this text, so a picture has to be taken
        // from it before this is called.
        Inside(w)->txtIMGDescrip->end(false);
        QTest::keyClick(Inside(w)->txtIMGDescrip, Qt::Key_V, Qt::ControlModifier);
    }
    // What the panel shows at this moment, which can differ from storedList() when another
    // workstation has written in between. Several tests compare both for that reason.
    QStringList descriptions() const
    {
        QStringList all;
        for (int i = 0; i < Inside(w)->cboDescrImg->ListCount(); ++i)
            all << Inside(w)->cboDescrImg->List(i);
        return all;
    }
    QVariant storedList(long key = 125) { return storedNote(key).value(QStringLiteral("Imagenes")); }
    // The two answers of a question that can lose work.
    static void answerRows()
    {
        // Rows shared by the tests of a pending picture and of a deletion, each of which runs once
        // for every answer. The answer is kept as a plain int, the type they fetch it with.
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(vb::OK);
        QTest::newRow("Cancel") << int(vb::Cancel);
    }
    // The panel must close whatever is answered, so this also serves the tests that answer Cancel.
    // With a picture or a description still pending, the question has to be announced before the
    // call.
    void leavePanel()
    {
        click(Inside(w)->cmdExitIMG);
        QVERIFY(!Inside(w)->fraImagenes->isVisible());
    }

private slots:
    void init()
    {
        MainWindowFixture::init();
        // A fixed date and time, a few days after the note's own date, makes the runs independent
        // of the real clock.
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
        // The clipboard outlives a single test, so a picture or text left by the one before is
        // removed.
        Clipboard::Clear();
    }

    // Starts with a note without images and takes one picture through the copy button and one
    // through a double click, checking the names, the descriptions and the buttons after each
    // save.
    void clipboardPicturesBecomeTheNotesImages()
    {
        startOnNote(QVariant());
        openPanel();
        QCOMPARE(Inside(w)->cboDescrImg->Text(), QStringLiteral("No hay imagenes"));
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QString());
        QVERIFY(!Inside(w)->cmdSaveIMG->isEnabled());
        QVERIFY(!Inside(w)->cmdDeleteIMG->isEnabled());
        QVERIFY(!Inside(w)->mnuToolsExport->isEnabled());
        QCOMPARE(Inside(w).hints()->hintFor(Inside(w)->picImg),
                 QStringLiteral("Aquí se muestran las imágenes. Efectúe un doble clic "
                                "para tomar la imagen que se encuentre en el "
                                "portapapeles."));

        // The first, with the description left as proposed.
        pasteFromClipboard(filled(QSize(640, 480), Qt::red));
        // The proposed "Descripción" gets its number only on saving: the file stored is
        // 125_01.jpg, so the description becomes "Descripción 01". A text of the user's own, such
        // as "Perfil" below, is stored as typed.
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Descripción"));
        QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
        QVERIFY(!Inside(w)->picImg->pixmap().isNull());
        click(Inside(w)->cmdSaveIMG);
        QCOMPARE(imageFiles(), QStringList{QStringLiteral("125_01.jpg")});
        QCOMPARE(storedSize(QStringLiteral("125_01.jpg")), QSize(640, 480));
        QVERIFY(near(centreColour(QStringLiteral("125_01.jpg")), Qt::red));
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Descripción 01")})));
        QCOMPARE(descriptions(), QStringList{QStringLiteral("Descripción 01")});
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Descripción 01"));
        QVERIFY(!Inside(w)->cmdSaveIMG->isEnabled());
        QVERIFY(Inside(w)->cmdDeleteIMG->isEnabled());
        QVERIFY(Inside(w)->mnuToolsExport->isEnabled());

        // The second by a double click on the picture, described by the user: typing while it
        // waits does not offer "Actualizar".
        Clipboard::SetImage(filled(QSize(300, 200), Qt::green));
        QTest::mouseDClick(Inside(w)->picImg, Qt::LeftButton);
        QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
        // The waiting picture belongs to no entry of the list yet, so the list shows an empty text
        // until the save adds and selects it.
        QCOMPARE(Inside(w)->cboDescrImg->Text(), QString());
        describe(QStringLiteral("Perfil"));
        QVERIFY(!Inside(w)->cmdEditIMG->isEnabled());
        click(Inside(w)->cmdSaveIMG);
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Descripción 01"),
                                                  QStringLiteral("125_02.jpg"), QStringLiteral("Perfil")})));
        QCOMPARE(Inside(w)->cboDescrImg->ListIndex(), 1);
        QVERIFY(near(centreColour(QStringLiteral("125_02.jpg")), Qt::green));
        // Nothing is converted through a bitmap file in the program folder.
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("picture.bmp")));

        leavePanel();
        QVERIFY(Inside(w)->imgImagenes[1]->isVisible());
        QVERIFY(!Inside(w)->mnuToolsExport->isEnabled());
        exitProgram();
    }

    // The copy handler is called directly, whatever state its button is in. After the message
    // nothing is waiting to be saved, so the panel closes without a question.
    void aClipboardWithoutAPictureChangesNothing()
    {
        startOnNote(QVariant());
        openPanel();
        Clipboard::SetText(QStringLiteral("solo texto"));
        mirvotest::boxes().expectMessage(QStringLiteral("El portapapeles no parece tener una imagen con los formatos "
                                                        "permitidos, \r\nrevisa que solo copies una imagen."));
        Inside(w).cmdCopyClpb_Click();
        QVERIFY(!Inside(w)->cmdSaveIMG->isEnabled());
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QString());
        leavePanel();
        exitProgram();
    }

    void pictureFromAFile()
    {
        startOnNote(QVariant());
        // The path is cleaned because it is compared later, character by character, with the
        // folder the program remembers and with the one the dialog starts in.
        const QString folder = QDir::cleanPath(GetMyDocumentsPath()) + QStringLiteral("/fotos");
        QDir().mkpath(folder);
        QVERIFY(filled(QSize(200, 100), Qt::blue).save(folder + QStringLiteral("/Perro.jpg"), "JPG"));
        openPanel();
        FileDialogRequest seen;
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& request) {
            // The request is copied before the answer is written into it, so `seen` holds what the
            // panel itself proposed: title, filter and folder. Returning true stands for the user
            // accepting the dialog.
            seen = request;
            request.fileName = folder + QStringLiteral("/Perro.jpg");
            return true;
        });
        click(Inside(w)->cmdInsertFile);
        QCOMPARE(seen.title, QStringLiteral("¿En dónde están las imágenes?"));
        QCOMPARE(seen.action, FileDialogRequest::Open);
        QCOMPARE(seen.filterIndex, 2);
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Perro"));
        QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
        QCOMPARE(Prog().IMGWorkDir, folder);

        // Cancelled: nothing changes, the folder stays remembered.
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& request) {
            seen = request;
            return false;
        });
        // The picture taken from Perro.jpg is still waiting when the second dialog is cancelled,
        // and it must survive: the save below stores that blue picture with the file's base name
        // as its description.
        click(Inside(w)->cmdInsertFile);
        QCOMPARE(seen.initialDir, folder);
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Perro"));
        QCOMPARE(Prog().IMGWorkDir, folder);

        click(Inside(w)->cmdSaveIMG);
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Perro")})));
        QVERIFY(near(centreColour(QStringLiteral("125_01.jpg")), Qt::blue));

        // A file that is no picture.
        QFile text(folder + QStringLiteral("/nota.txt"));
        // A text file chosen as a picture is refused with a message. "Guardar" stays off
        // afterwards, so leaving the panel brings no question.
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no soy una imagen");
        text.close();
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& request) {
            request.fileName = text.fileName();
            return true;
        });
        mirvotest::boxes().expectMessage(QStringLiteral(
            "Existe un error al insertar la imagen desde archivo, \r\nError Nº 481 = Imagen no válida."));
        click(Inside(w)->cmdInsertFile);
        QVERIFY(!Inside(w)->cmdSaveIMG->isEnabled());
        leavePanel();
        exitProgram();
    }

    void leavingWithAPendingPicture_data() { answerRows(); }
    void leavingWithAPendingPicture()
    {
        QFETCH(int, answer);
        startOnNote(QVariant());
        openPanel();
        pasteFromClipboard(filled(QSize(80, 60), Qt::yellow));
        mirvotest::boxes().expectMessage(kPending, answer);
        leavePanel();
        // File, stored list and picture on the note have to agree: after OK there is one file, a
        // list with images and the second picture visible; after Cancel none of these.
        QCOMPARE(imageFiles().size(), answer == vb::OK ? 1 : 0);
        QCOMPARE(HasImages(storedList()), answer == vb::OK);
        QCOMPARE(Inside(w)->imgImagenes[1]->isVisible(), answer == vb::OK);
        exitProgram();
    }

    void choosingAnotherImageWithAPendingPicture_data() { answerRows(); }
    void choosingAnotherImageWithAPendingPicture()
    {
        QFETCH(int, answer);
        startOnNote(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Oreja")}),
                    {{QStringLiteral("125_01.jpg"), Qt::red}});
        openPanel();
        pasteFromClipboard(filled(QSize(80, 60), Qt::cyan));
        mirvotest::boxes().expectMessage(kPending, answer);
        // Picking the entry brings up the question first. After OK the cyan picture is stored as a
        // second image, yet the panel ends on the entry the user clicked and not on the one just
        // saved, as it would after "Guardar".
        chooseEntry(0);
        QVERIFY(!Inside(w)->cmdSaveIMG->isEnabled());
        // The image chosen is shown.
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Oreja"));
        QCOMPARE(Inside(w)->Picture2->pictureFile(), imagesFolder() + QStringLiteral("125_01.jpg"));
        QCOMPARE(imageFiles().size(), answer == vb::OK ? 2 : 1);
        QCOMPARE(descriptions().size(), answer == vb::OK ? 2 : 1);
        leavePanel();
        exitProgram();
    }

    void describingTheChosenImage()
    {
        startOnNote(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Oreja"), QStringLiteral("125_02.jpg"),
                              QStringLiteral("Descripción 02")}),
                    {{QStringLiteral("125_01.jpg"), Qt::red}, {QStringLiteral("125_02.jpg"), Qt::green}});
        openPanel();
        QCOMPARE(descriptions(), (QStringList{QStringLiteral("Oreja"), QStringLiteral("Descripción 02")}));
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Oreja"));
        QVERIFY(!Inside(w)->cmdDeleteIMG->isEnabled()); // until the user chooses
        chooseEntry(1);
        QVERIFY(Inside(w)->cmdDeleteIMG->isEnabled());
        describe(QStringLiteral("Rx lateral"));
        // "Actualizar" comes on with typing because a stored image is chosen. It stays off while a
        // new picture waits for "Guardar" and on a note without images.
        QVERIFY(Inside(w)->cmdEditIMG->isEnabled());
        click(Inside(w)->cmdEditIMG);
        QVERIFY(!Inside(w)->cmdEditIMG->isEnabled());
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Oreja"),
                                                  QStringLiteral("125_02.jpg"), QStringLiteral("Rx lateral")})));
        QCOMPARE(Inside(w)->cboDescrImg->ListIndex(), 1);
        // Only the text changes: the entry stays selected and the picture shown still comes from
        // the same file.
        QCOMPARE(Inside(w)->Picture2->pictureFile(), imagesFolder() + QStringLiteral("125_02.jpg"));
        // Leaving with a description typed and not stored offers to store it.
        describe(QStringLiteral("Rx lateral derecha"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("Tiene una descripción de imagen pendiente de actualizar.\r\n¿Desea guardarla?"), vb::OK);
        leavePanel();
        QCOMPARE(ReadImageList(storedList()).last().description, QStringLiteral("Rx lateral derecha"));
        exitProgram();
    }

    void aNoteWithoutImagesOffersNoUpdate()
    {
        // This text is what a note holds once its last image is deleted, and it counts as having
        // no images, as a null list does. A description typed on such a note belongs to no
        // picture, so it turns no button on and leaving asks nothing.
        startOnNote(QVariant(QStringLiteral("No hay imagenes")));
        openPanel();
        describe(QStringLiteral("Algo"));
        QVERIFY(!Inside(w)->cmdEditIMG->isEnabled());
        leavePanel();
        exitProgram();
    }

    void deleting_data() { answerRows(); }
    void deleting()
    {
        QFETCH(int, answer);
        startOnNote(
            listText({QStringLiteral("125_01.jpg"), QStringLiteral("Descripción 01"), QStringLiteral("125_02.jpg"),
                      QStringLiteral("Perfil"), QStringLiteral("125_03.jpg"), QStringLiteral("Radiografía 3")}),
            {{QStringLiteral("125_01.jpg"), Qt::red},
             {QStringLiteral("125_02.jpg"), Qt::green},
             {QStringLiteral("125_03.jpg"), Qt::blue}});
        openPanel();
        chooseEntry(0);
        // The new text is typed but not stored, so the question has to show both: the entry as it
        // is listed, then the description as it stands in the box.
        describe(QStringLiteral("Descripción 01 bis"));
        QVERIFY(Inside(w)->cmdEditIMG->isEnabled());
        mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Descripción 01?\r\nCon la "
                                                        "descripción: Descripción 01 bis"),
                                         answer);
        click(Inside(w)->cmdDeleteIMG);
        // Both buttons go off after either answer, so the user has to choose an entry again before
        // deleting or updating anything.
        QVERIFY(!Inside(w)->cmdDeleteIMG->isEnabled());
        QVERIFY(!Inside(w)->cmdEditIMG->isEnabled());
        if (answer == vb::Cancel) {
            QCOMPARE(imageFiles().size(), 3);
            QCOMPARE(ReadImageList(storedList()).size(), 3);
        } else {
            // The files close the gap: 125_02.jpg becomes 125_01.jpg and 125_03.jpg becomes
            // 125_02.jpg, so green and blue move up by one. Each description follows its picture,
            // and "Radiografía 3" keeps its 3 because it is the user's text and not one of the
            // program's numbered descriptions.
            QCOMPARE(imageFiles(), (QStringList{QStringLiteral("125_01.jpg"), QStringLiteral("125_02.jpg")}));
            QVERIFY(near(centreColour(QStringLiteral("125_01.jpg")), Qt::green));
            QVERIFY(near(centreColour(QStringLiteral("125_02.jpg")), Qt::blue));
            QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Perfil"),
                                                      QStringLiteral("125_02.jpg"), QStringLiteral("Radiografía 3")})));
            QCOMPARE(descriptions(), (QStringList{QStringLiteral("Perfil"), QStringLiteral("Radiografía 3")}));
            QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Perfil"));
            // The last one gone, the note says it has none.
            for (int left = 2; left > 0; --left) {
                // The first entry is chosen anew in each round, since a deletion turns "Eliminar"
                // off. Two images are left at the start, so two rounds empty the list.
                chooseEntry(0);
                mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: *"), vb::OK);
                click(Inside(w)->cmdDeleteIMG);
            }
            QCOMPARE(storedList(), QVariant(QStringLiteral("No hay imagenes")));
            QCOMPARE(imageFiles(), QStringList());
            QCOMPARE(Inside(w)->cboDescrImg->Text(), QStringLiteral("No hay imagenes"));
        }
        leavePanel();
        exitProgram();
    }

    // A list that names a file outside "Imagenes" (written by another program): the user is
    // told once, and that file is neither shown nor touched when the note's images change.
    void aNameOutsideTheFolderIsLeftAlone()
    {
        startOnNote(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Rojo"), QStringLiteral("../fuera.jpg"),
                              QStringLiteral("Fuera")}),
                    {{QStringLiteral("125_01.jpg"), Qt::red}});
        // "../fuera.jpg" seen from "Imagenes" is this file in the program folder. It really
        // exists, so the checks below show that it is left alone on purpose and not merely absent.
        const QString outside = AppFolder() + QStringLiteral("fuera.jpg");
        QVERIFY(filled(QSize(64, 48), Qt::blue).save(outside, "JPG"));
        mirvotest::boxes().expectMessage(QStringLiteral("La lista de imágenes de la nota nombra archivos fuera de la "
                                                        "carpeta de imágenes; no se mostrarán, moverán ni "
                                                        "borrarán:\r\n../fuera.jpg"));
        openPanel();
        chooseEntry(1);
        QVERIFY(!Inside(w)->Picture2->hasPicture());
        QVERIFY(Inside(w)->picImg->pixmap().isNull());
        chooseEntry(0);
        mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Rojo?*"), vb::OK);
        click(Inside(w)->cmdDeleteIMG);
        QVERIFY(QFile::exists(outside));
        QCOMPARE(imageFiles(), QStringList());
        // The outside entry is now the only one, but it keeps its name: it is not renumbered to
        // 125_01.jpg, because that would mean moving a file that lies outside the folder.
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("../fuera.jpg"), QStringLiteral("Fuera")})));
        leavePanel();
        exitProgram();
    }

    // Another workstation reading the file keeps the list from being written: the deletion is
    // refused whole, every picture keeps its name and description, and a retry once the file
    // is free deletes the picture chosen.
    void aRefusedDeletionChangesNoFile()
    {
        openOnRedGreenBlue();
        const int timeout = dao::LockTimeout();
        // The shorter wait makes the refused write give up soon. The setting belongs to the whole
        // process, so the old value is put back before the second attempt and for the tests that
        // follow.
        dao::SetLockTimeout(100);
        dao::DatabasePtr other = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
        other->BeginTrans();
        // Reading inside a transaction is what holds the file: the recordset is closed at once,
        // but the lock stays until the Rollback below. That Rollback comes before the stored list
        // is read again and the deletion retried.
        other->OpenRecordset(QStringLiteral("SELECT * FROM Historias"), dao::dbOpenSnapshot)->Close();
        chooseEntry(0);
        mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Rojo?*"), vb::OK);
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 3186 en frmHistoria/DeleteIMGs()*"));
        click(Inside(w)->cmdDeleteIMG);
        other->Rollback();
        other->Close();
        dao::SetLockTimeout(timeout);
        QCOMPARE(storedList(), QVariant(listText(kRedGreenBlue)));
        expectFiles({Qt::red, Qt::green, Qt::blue});
        QCOMPARE(descriptions(), (QStringList{QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul")}));

        chooseEntry(0);
        mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Rojo?*"), vb::OK);
        click(Inside(w)->cmdDeleteIMG);
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Verde"),
                                                  QStringLiteral("125_02.jpg"), QStringLiteral("Azul")})));
        expectFiles({Qt::green, Qt::blue});
        leavePanel();
        exitProgram();
    }

    // Another workstation changed the list after this panel read it, and the image chosen here
    // is no longer stored as it is shown: nothing changes, the user is told and sees the list
    // as it is stored, a description typed kept on screen. With the program's own descriptions
    // a renumbering leaves the chosen entry's name and description as they were, over another
    // picture.
    void aListChangedElsewhereIsShownAgain_data()
    {
        QTest::addColumn<bool>("deleting");           // "Eliminar", else "Actualizar"
        QTest::addColumn<bool>("renumbered");         // the first deleted there, else the second described anew
        QTest::addColumn<QStringList>("descriptions"); // of the three pictures
        const QStringList named = {QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul")};
        const QStringList defaults = {QStringLiteral("Descripción 01"), QStringLiteral("Descripción 02"),
                                      QStringLiteral("Descripción 03")};
        QTest::newRow("Eliminar after a deletion") << true << true << named;
        QTest::newRow("Actualizar after a deletion") << false << true << named;
        QTest::newRow("Eliminar after a new description") << true << false << named;
        QTest::newRow("Actualizar after a new description") << false << false << named;
        QTest::newRow("Eliminar after a deletion, default descriptions") << true << true << defaults;
        QTest::newRow("Actualizar after a deletion, default descriptions") << false << true << defaults;
    }
    void aListChangedElsewhereIsShownAgain()
    {
        QFETCH(bool, deleting);
        QFETCH(bool, renumbered);
        QFETCH(QStringList, descriptions);
        QStringList read;
        // Builds file and description in turn, so image i has its file at 2 * i and its
        // description at 2 * i + 1. The indexes 1, 3 and 5 used below are therefore the three
        // descriptions.
        for (int i = 0; i < 3; ++i)
            read << NoteImageFileName(QStringLiteral("125"), i + 1) << descriptions[i];
        startOnNote(listText(read), {{QStringLiteral("125_01.jpg"), Qt::red},
                                     {QStringLiteral("125_02.jpg"), Qt::green},
                                     {QStringLiteral("125_03.jpg"), Qt::blue}});
        openPanel();
        QStringList elsewhere = read;
        QList<QColor> colours = {Qt::red, Qt::green, Qt::blue};
        if (renumbered) {
            // Repeats on disk what a deletion at another workstation does. The order matters, as
            // QFile::rename does not overwrite: 125_01.jpg has to go before 125_02.jpg can take
            // its name, and that one before 125_03.jpg can.
            QVERIFY(QFile::remove(imagesFolder() + QStringLiteral("125_01.jpg")));
            QVERIFY(QFile::rename(imagesFolder() + QStringLiteral("125_02.jpg"), imagesFolder() + QStringLiteral("125_01.jpg")));
            QVERIFY(QFile::rename(imagesFolder() + QStringLiteral("125_03.jpg"), imagesFolder() + QStringLiteral("125_02.jpg")));
            // The program's own descriptions are renumbered with their files.
            elsewhere = {QStringLiteral("125_01.jpg"), IsDefaultImageDescription(read[3]) ? read[1] : read[3],
                         QStringLiteral("125_02.jpg"), IsDefaultImageDescription(read[5]) ? read[3] : read[5]};
            colours = {Qt::green, Qt::blue};
        } else {
            elsewhere[3] = descriptions[1] + QStringLiteral(" claro");
        }
        executeElsewhere(QStringLiteral("UPDATE Historias SET Imagenes = ?"), {listText(elsewhere)});

        // The panel still lists what it read on opening, so entry 1 is the green picture to the
        // user. In the rows with default descriptions the stored list again has 125_02.jpg as
        // "Descripción 02", but that file is blue now; name and description alone would take it
        // for the chosen image.
        chooseEntry(1);
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), descriptions[1]);
        QString told = QStringLiteral("La imagen «") + descriptions[1] +
                       QStringLiteral("» cambió o se eliminó en otra estación de trabajo.\r\n"
                                      "No se cambió nada; se muestra de nuevo la lista guardada.");
        // A new description typed stays on screen, on the same picture chosen again.
        if (!deleting)
            told += QStringLiteral("\r\nSu descripción sigue en pantalla: «Modificar» la guarda en lugar de la "
                                   "mostrada en la lista.");
        if (deleting) {
            // Two boxes in this order: first the usual question, answered OK, then the notice that
            // the image changed. The change is thus found only once the user has confirmed.
            mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: ") + descriptions[1] +
                                                 QStringLiteral("?*"),
                                             vb::OK);
            mirvotest::boxes().expectMessage(told);
            click(Inside(w)->cmdDeleteIMG);
        } else {
            describe(QStringLiteral("Verde oscuro"));
            mirvotest::boxes().expectMessage(told);
            click(Inside(w)->cmdEditIMG);
        }
        QCOMPARE(storedList(), QVariant(listText(elsewhere)));
        expectFiles(colours);
        QStringList shown;
        // Starts at 1 and steps by 2 to pick the descriptions out of the file and description
        // pairs.
        for (qsizetype i = 1; i < elsewhere.size(); i += 2)
            shown << elsewhere[i];
        // The fetched variable `descriptions` hides the method of the same name, hence the
        // explicit this->.
        QCOMPARE(this->descriptions(), shown);
        if (deleting) {
            // After a refused deletion the panel goes back to the first entry of the list as
            // stored, with both buttons off: what was chosen no longer holds, and the user has to
            // choose again.
            QCOMPARE(Inside(w)->txtIMGDescrip->text(), shown.first());
            QVERIFY(!Inside(w)->cmdEditIMG->isEnabled());
            QVERIFY(!Inside(w)->cmdDeleteIMG->isEnabled());
            leavePanel();
            exitProgram();
            return;
        }
        // The green picture, under its number now, with "Verde oscuro" as typed; "Modificar"
        // stores it over what the list shows.
        const int green = renumbered ? 0 : 1;
        // After the renumbering green is 125_01.jpg, entry 0; otherwise it is still entry 1. The
        // panel follows the picture and not the position it had.
        QCOMPARE(Inside(w)->cboDescrImg->ListIndex(), green);
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Verde oscuro"));
        QVERIFY(Inside(w)->cmdEditIMG->isEnabled());
        click(Inside(w)->cmdEditIMG);
        // Green's description is at index 1 or 3 of the pairs. The user has seen the notice, so
        // this second click may overwrite the other workstation's text: "Verde claro" gives way to
        // "Verde oscuro".
        elsewhere[2 * green + 1] = QStringLiteral("Verde oscuro");
        QCOMPARE(storedList(), QVariant(listText(elsewhere)));
        leavePanel();
        exitProgram();
    }

    // Text pasted with a line break into the description is stored on one line, by "Guardar"
    // and by "Actualizar".
    void aDescriptionIsStoredOnOneLine()
    {
        startOnNote(QVariant());
        openPanel();
        pasteFromClipboard(filled(QSize(80, 60), Qt::red));
        describe(QStringLiteral("Oreja"));
        // A list keeps one piece per line, so a break inside a description would split it in two.
        // On saving, the break turns into a single space: "Oreja\r\nderecha" is stored as "Oreja
        // derecha".
        pasteIntoDescription(QStringLiteral("\r\nderecha"));
        click(Inside(w)->cmdSaveIMG);
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Oreja derecha")})));
        QCOMPARE(descriptions(), QStringList{QStringLiteral("Oreja derecha")});

        chooseEntry(0);
        describe(QStringLiteral("Rx"));
        pasteIntoDescription(QStringLiteral("\nlateral"));
        // The box keeps the break while the user is typing; only storing joins the lines, and the
        // box then shows the text as it was stored.
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Rx\nlateral"));
        QVERIFY(Inside(w)->cmdEditIMG->isEnabled());
        click(Inside(w)->cmdEditIMG);
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Rx lateral")})));
        QCOMPARE(Inside(w)->txtIMGDescrip->text(), QStringLiteral("Rx lateral"));
        leavePanel();
        exitProgram();
    }

    // A list stored with such a line break by an earlier version shows the images it names, and
    // deleting one of them renumbers the rest as usual.
    void aListWithABrokenDescriptionIsReadWhole()
    {
        // Five pieces instead of four: "derecha" stands where a file name is expected. It is read
        // as the rest of the description before it, joined with a space, so 125_02.jpg still pairs
        // with "Perfil".
        startOnNote(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Oreja"), QStringLiteral("derecha"),
                              QStringLiteral("125_02.jpg"), QStringLiteral("Perfil")}),
                    {{QStringLiteral("125_01.jpg"), Qt::red}, {QStringLiteral("125_02.jpg"), Qt::green}});
        openPanel();
        QCOMPARE(descriptions(), (QStringList{QStringLiteral("Oreja derecha"), QStringLiteral("Perfil")}));
        chooseEntry(0);
        mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Oreja derecha?*"), vb::OK);
        click(Inside(w)->cmdDeleteIMG);
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Perfil")})));
        expectFiles({Qt::green});
        leavePanel();
        exitProgram();
    }

    // "Imagenes" cannot be written (a write-protected volume): the deletion is refused whole,
    // and the user is told why.
    void aReadOnlyFolderRefusesTheDeletionWhole()
    {
        openOnRedGreenBlue();
        // Set up only after the pictures are written and the panel is open, since both need a
        // writable folder. It lasts to the end of the test, so leaving the panel and closing the
        // program also happen with the folder read-only.
        faults::ReadOnlyBind readOnly(imagesFolder());
        if (!readOnly.ok()) QSKIP("a read-only bind mount in a mount namespace of its own needs root");
        // The second round shows that a refusal leaves nothing half done: the same entry can be
        // chosen again and gives the same question, the same error and the same three pictures.
        for (int attempt = 0; attempt < 2; ++attempt) {
            chooseEntry(0);
            mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Rojo?*"), vb::OK);
            mirvotest::boxes().expectMessage(QStringLiteral("Error no. 70 en frmHistoria/DeleteIMGs().\r\n"
                                                            "No se puede escribir en la carpeta de imágenes: ") +
                                             QDir::cleanPath(imagesFolder()) + QStringLiteral("*"));
            click(Inside(w)->cmdDeleteIMG);
            QCOMPARE(storedList(), QVariant(listText(kRedGreenBlue)));
            expectFiles({Qt::red, Qt::green, Qt::blue});
            QCOMPARE(descriptions(),
                     (QStringList{QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul")}));
        }
        leavePanel();
        exitProgram();
    }

    // Another workstation saved an image of the same note while this one had the panel open:
    // the new image takes the next number, and neither is lost.
    void anotherWorkstationsImageIsKept()
    {
        startOnNote(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Oreja")}),
                    {{QStringLiteral("125_01.jpg"), Qt::red}});
        openPanel();
        // The other workstation's image is made in two parts, the file here and the list just
        // below, while the open panel still shows one image. Going by what the panel shows, the
        // next name would be 125_02.jpg and would overwrite the green picture; the stored list
        // gives 125_03.jpg.
        QVERIFY(filled(QSize(64, 48), Qt::green).save(imagesFolder() + QStringLiteral("125_02.jpg"), "JPG"));
        executeElsewhere(QStringLiteral("UPDATE Historias SET Imagenes = ?"),
                         {listText({QStringLiteral("125_01.jpg"), QStringLiteral("Oreja"), QStringLiteral("125_02.jpg"),
                                    QStringLiteral("Ojo")})});
        pasteFromClipboard(filled(QSize(80, 60), Qt::blue));
        click(Inside(w)->cmdSaveIMG);
        QCOMPARE(storedList(), QVariant(listText({QStringLiteral("125_01.jpg"), QStringLiteral("Oreja"),
                                                  QStringLiteral("125_02.jpg"), QStringLiteral("Ojo"),
                                                  QStringLiteral("125_03.jpg"), QStringLiteral("Descripción 03")})));
        QVERIFY(near(centreColour(QStringLiteral("125_02.jpg")), Qt::green));
        QVERIFY(near(centreColour(QStringLiteral("125_03.jpg")), Qt::blue));
        QCOMPARE(descriptions().size(), 3);
        leavePanel();
        exitProgram();
    }

    // The conversion writes no JPEG: nothing is stored, no file is left, and the picture still
    // waits for "Guardar".
    void aFailedConversionStoresNothing()
    {
        startOnNote(QVariant());
        openPanel();
        pasteFromClipboard(filled(QSize(80, 60), Qt::blue));
        mirvotest::boxes().expectMessage(kConversion);
        SetBmpToJpgForTests([](const QImage&, const QString&, int) { return 2; });
        click(Inside(w)->cmdSaveIMG);
        SetBmpToJpgForTests(nullptr);
        QCOMPARE(imageFiles(), QStringList());
        // The list is still null, as it was at the start: the failed save writes neither a name
        // nor the text for a note without images.
        QVERIFY(dao::IsNull(storedList()));
        QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
        QCOMPARE(Inside(w)->cboDescrImg->ListCount(), 0);
        // The picture was not lost with the failed conversion, so leaving asks about it. Cancel is
        // answered here, and the note is left showing that it has no images.
        mirvotest::boxes().expectMessage(kPending, vb::Cancel);
        leavePanel();
        QVERIFY(Inside(w)->imgImagenes[0]->isVisible());
        exitProgram();
    }

    void exporting()
    {
        openOnOneImage(QStringLiteral("Oreja"), filled(QSize(320, 240), Qt::magenta));
        FileDialogRequest seen;
        const QString target = QDir::cleanPath(GetMyDocumentsPath()) + QStringLiteral("/Oreja.bmp");
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& request) {
            seen = request;
            request.fileName = target;
            return true;
        });
        Inside(w)->mnuToolsExportFile->trigger();
        QCOMPARE(seen.title, QStringLiteral("Guardando imagen..."));
        QCOMPARE(seen.action, FileDialogRequest::Save);
        // The proposed name is the image's description with the extension of the export format,
        // not the stored name 125_01.jpg.
        QCOMPARE(seen.fileName, QStringLiteral("Oreja.bmp"));
        QCOMPARE(seen.defaultExt, QStringLiteral("bmp"));
        QCOMPARE(seen.filterIndex, 2);
        // The stored JPEG comes out as a real bitmap at its full size, and not as a copy under
        // another extension or at the size shown in the panel.
        QImageReader written(target);
        QCOMPARE(written.format(), QByteArray("bmp"));
        QCOMPARE(written.size(), QSize(320, 240));

        Inside(w)->mnuToolsExportClipBoard->trigger();
        QCOMPARE(Clipboard::GetImage().size(), QSize(320, 240));
        leavePanel();
        exitProgram();
    }

    // A portrait picture on the whole screen: as high as the screen, centred, undistorted.
    void wholeScreenView()
    {
        openOnOneImage(QStringLiteral("Columna"), filled(QSize(300, 600), Qt::darkGreen));
        QVERIFY(Inside(w)->cmdFullScr->isEnabled());
        click(Inside(w)->cmdFullScr);
        QList<QWidget*> shown = mirvotest::windows().modeless();
        QCOMPARE(shown.size(), 1);
        auto* view = qobject_cast<FrmFullScreen*>(shown.first());
        QVERIFY(view);
        const QSize screen = w->screen()->geometry().size();
        const QImage drawn = view->picImg()->pixmap().toImage();
        QCOMPARE(drawn.size(), screen);
        // The picture is twice as high as wide, so at full screen height it is half that height
        // wide. On a screen of 1920 x 1080 that gives a width of 540 starting at 690.
        const int width = screen.height() / 2;
        const int left = (screen.width() - width) / 2;
        QVERIFY(near(drawn.pixelColor(screen.width() / 2, screen.height() / 2), Qt::darkGreen));
        // Points 3 pixels inside and outside each edge keep clear of rounding and of blending at
        // the border. On that same screen, 693 must be green, while 687 and 1233 must not.
        QVERIFY(near(drawn.pixelColor(left + 3, screen.height() / 2), Qt::darkGreen));
        QVERIFY(!near(drawn.pixelColor(left - 3, screen.height() / 2), Qt::darkGreen));
        QVERIFY(!near(drawn.pixelColor(left + width + 3, screen.height() / 2), Qt::darkGreen));
        QTest::mouseClick(view->picImg(), Qt::LeftButton);
        QVERIFY(!view->isVisible());
        // Shown again: the same window, with the picture drawn anew.
        click(Inside(w)->cmdFullScr);
        // Clicking the picture only hides the window; the next opening uses the same object again,
        // so the pointer taken above stays valid.
        QCOMPARE(mirvotest::windows().modeless().last(), view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->picImg()->pixmap().toImage().pixelColor(screen.width() / 2, screen.height() / 2),
                 drawn.pixelColor(screen.width() / 2, screen.height() / 2));
        QTest::mouseClick(view->picImg(), Qt::LeftButton);
        leavePanel();
        exitProgram();
    }
};

// The images of a note being written: named apart from every other workstation's until the
// note is stored, then under its key; gone with the note when it is cancelled.
class NewNoteImagesTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    void startNewNote()
    {
        // The pet has no notes, so opening the notes view goes straight to writing a new one, as
        // the check on AddingNote confirms.
        makeDatabases({QStringLiteral("Bruno")}, {});
        QDir().mkpath(imagesFolder());
        QVERIFY(startProgram());
        openNotes();
        QVERIFY(Inside(w)->AddingNote);
        Inside(w)->txtHistory->setFocus();
        typeText(Inside(w)->txtHistory, QStringLiteral("Herida"));
        // No question about the note being written.
        click(Inside(w)->imgImagenes[0]);
        QVERIFY(Inside(w)->fraImagenes->isVisible());
        // Red is saved first and blue second. This order decides which picture becomes _01 and
        // which _02 once the note is stored, and the tests tell them apart by it.
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue)}) {
            Clipboard::SetImage(filled(QSize(40, 30), colour));
            Inside(w).cmdCopyClpb_Click();
            click(Inside(w)->cmdSaveIMG);
        }
        QCOMPARE(Inside(w)->cboDescrImg->ListCount(), 2);
        QStringList files = imageFiles();
        // The new note's prefix is held while the note is written.
        QCOMPARE(files.filter(QStringLiteral(".lck")).size(), 1);
        files = files.filter(QStringLiteral(".jpg"));
        QCOMPARE(files.size(), 2);
        // With no notes stored, this one would get key 1, but another workstation could take that
        // key first. The files must therefore not carry the "1_" prefix before the note has really
        // been stored.
        for (const QString& f : files)
            QVERIFY2(!f.startsWith(QLatin1String("1_")), qPrintable(f));
        QCOMPARE(storedKeys(), QList<long>());
        click(Inside(w)->cmdExitIMG);
    }

private slots:
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    }

    void savedTheyTakeItsKey_data()
    {
        QTest::addColumn<bool>("keyTaken");
        QTest::newRow("its key") << false;
        QTest::newRow("the key taken meanwhile") << true;
    }
    void savedTheyTakeItsKey()
    {
        QFETCH(bool, keyTaken);
        startNewNote();
        // The note's key is settled when it is saved and not when it is begun: the row with key 1
        // is inserted after the note and its pictures were started, so the note is stored as 2.
        const long key = keyTaken ? 2 : 1;
        if (keyTaken) {
            dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
            db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac) VALUES (1, 1)"));
            db->Close();
            // A deleted note 2 left its first image: the new note's image replaces it.
            QVERIFY(filled(QSize(10, 10), Qt::white).save(imagesFolder() + QStringLiteral("2_01.jpg"), "JPG"));
        }
        click(Inside(w)->cmdSaveHist);
        QVERIFY(!Inside(w)->AddingNote);
        const QString k = QString::number(key);
        QCOMPARE(storedNote(key).value(QStringLiteral("Imagenes")).toString(),
                 listText({k + QStringLiteral("_01.jpg"), QStringLiteral("Descripción 01"),
                           k + QStringLiteral("_02.jpg"), QStringLiteral("Descripción 02")}));
        // This is the whole folder, so it also shows that the files under their temporary names
        // and the ".lck" file are gone. With the key taken, 2_01.jpg must hold the red picture and
        // not the white one left there.
        QCOMPARE(imageFiles(), (QStringList{k + QStringLiteral("_01.jpg"), k + QStringLiteral("_02.jpg")}));
        QVERIFY(near(centreColour(k + QStringLiteral("_01.jpg")), Qt::red));
        QVERIFY(near(centreColour(k + QStringLiteral("_02.jpg")), Qt::blue));
        QVERIFY(Inside(w)->imgImagenes[1]->isVisible());
        exitProgram();
    }

    void cancelledTheyAreDeleted()
    {
        startNewNote();
        // Cancelling has to clear the folder completely, the two pictures already saved and the
        // ".lck" file alike, because no stored note would ever name them.
        click(Inside(w)->cmdCancelHist);
        QCOMPARE(imageFiles(), QStringList());
        QCOMPARE(storedKeys(), QList<long>());
        exitProgram();
    }
};

MIRVO_TEST_CLASS(ImagePanelTest)
MIRVO_TEST_CLASS(NewNoteImagesTest)
#include "tst_imagepanel.moc"
