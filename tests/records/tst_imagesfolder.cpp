// The images panel with its "Imagenes" folder gone (deleted, or a share away): a save makes it
// again; where it cannot be made, and for deleting and describing, the user is told that the
// folder is missing, and nothing changes.
#include "tst_notefixture.h"

#include "core/globals.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clipboard.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/simplecombo.h"
#include "reports/noteimages.h"
#include "support/dbrows.h"
#include "support/testmain.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace notefixture;

namespace {
// AppFolder() is joined directly to the name, so it has to end in a separator. The result ends in
// a slash too, so callers can append a file name straight to it.
QString imagesFolder() { return AppFolder() + QStringLiteral("Imagenes/"); }
// The form the expected messages use: cleanPath drops the trailing slash and toNativeSeparators
// gives backslashes on Windows.
QString folderShown() { return QDir::toNativeSeparators(QDir::cleanPath(imagesFolder())); }

// A new QImage of a given size holds uninitialised pixels, so the fill is what makes the picture
// predictable.
QImage filled(const QColor& colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Reads the saved row of note 125 from the database, not from the window, so it shows what was
// really stored. If no row comes back, value(0) gives an empty string, which differs from the
// "Null" expected of a note without pictures.
QString storedList()
{
    return mirvotest::rowsOf(AppFolder() + QStringLiteral("MIRVODAT.MDB"),
                             QStringLiteral("SELECT Imagenes FROM Historias WHERE IDHistoria = 125"))
        .value(0);
}
} // namespace

class ImagesFolderTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    void startOnNote(const QString& images)
    {
        // Every test starts from this single note, 125; only its picture list varies.
        makeDatabases({QStringLiteral("Bruno")},
                      {{125, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Cojera"),
                        QStringLiteral("Luxación"), QStringLiteral("Reposo"), images}});
        QDir().mkpath(imagesFolder());
        // QImage::save does not create directories, hence the mkpath first. Each listed file is
        // filled with red whatever its description says.
        for (const NoteImage& image : ReadImageList(images))
            QVERIFY(filled(Qt::red).save(imagesFolder() + image.file, "JPG"));
        QVERIFY(startProgram());
        openNotes();
        click(Inside(w)->imgImagenes[0]->isVisible() ? Inside(w)->imgImagenes[0] : Inside(w)->imgImagenes[1]);
        QVERIFY(Inside(w)->fraImagenes->isVisible());
    }
    // Any message the save will raise must be expected before this is called, because the click on
    // cmdSaveIMG happens in here.
    void pasteAndSave()
    {
        Clipboard::SetImage(filled(Qt::green));
        Inside(w).cmdCopyClpb_Click();
        QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
        click(Inside(w)->cmdSaveIMG);
    }
    void chooseFirst()
    {
        QListWidget* list = Inside(w)->cboDescrImg->listPart();
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    }

private slots:
    // Guardar makes the folder again and stores the picture in it.
    void aSaveMakesTheFolderAgain()
    {
        startOnNote(QString());
        // Removed only after startOnNote, which creates the folder itself.
        QVERIFY(QDir(imagesFolder()).removeRecursively());
        pasteAndSave();
        QVERIFY(!Inside(w)->cmdSaveIMG->isEnabled());
        // The list alternates file name and description, each ended by CRLF. The first picture of
        // note 125 becomes 125_01.jpg.
        QCOMPARE(storedList(), QStringLiteral("125_01.jpg\r\nDescripción 01\r\n"));
        // Loading the file proves that it is a readable picture, not merely that it exists.
        QVERIFY(!QImage(imagesFolder() + QStringLiteral("125_01.jpg")).isNull());
    }

    // A folder that cannot be made (a file holds its name): said so, nothing stored, the
    // picture still waiting.
    void aSaveWhereTheFolderCannotBeMade()
    {
        startOnNote(QString());
        QVERIFY(QDir(imagesFolder()).removeRecursively());
        {
            // With the folder gone, an empty file takes its name, written here without the
            // trailing slash. The inner block closes the file, which stays on disk and blocks the
            // name.
            QFile blocker(AppFolder() + QStringLiteral("Imagenes"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        mirvotest::boxes().expectMessage(
            QStringLiteral("No existe la carpeta de imágenes y no fue posible crearla:\r\n") + folderShown());
        pasteAndSave();
        QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
        QCOMPARE(storedList(), QStringLiteral("Null"));
    }

    // Eliminar and Actualizar with the folder gone: said so, the list as it was.
    void deletingOrDescribingWithoutTheFolder_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("Eliminar") << true;
        QTest::newRow("Actualizar") << false;
    }
    void deletingOrDescribingWithoutTheFolder()
    {
        QFETCH(bool, deleting);
        // Two pictures, so that a wrongly applied deletion would leave a visibly shorter list.
        const QString list = QStringLiteral("125_01.jpg\r\nRojo\r\n125_02.jpg\r\nVerde\r\n");
        startOnNote(list);
        chooseFirst();
        // Renamed after the picture is chosen, so only the action itself meets the missing folder.
        QVERIFY(QDir().rename(imagesFolder(), AppFolder() + QStringLiteral("Imagenes fuera")));
        if (deleting) {
            // Deleting raises two boxes in turn: the confirmation, answered OK, and then the
            // missing folder.
            mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Rojo?*"), vb::OK);
            mirvotest::boxes().expectMessage(QStringLiteral("No existe la carpeta de imágenes:\r\n") + folderShown());
            click(Inside(w)->cmdDeleteIMG);
        } else {
            Inside(w)->txtIMGDescrip->setFocus();
            // Selecting all makes the typed "Rubi" replace "Rojo" instead of adding to it, so
            // there is a real change to refuse.
            Inside(w)->txtIMGDescrip->selectAll();
            QTest::keyClicks(Inside(w)->txtIMGDescrip, QStringLiteral("Rubi"));
            mirvotest::boxes().expectMessage(QStringLiteral("No existe la carpeta de imágenes:\r\n") + folderShown());
            click(Inside(w)->cmdEditIMG);
        }
        QCOMPARE(storedList(), list);
        // Unlike a save, these two actions must not create the folder again.
        QVERIFY(!QFileInfo::exists(imagesFolder()));
    }

    // A new note's picture whose folder went away before Guardar: said so, nothing stored, the
    // note still open with what was typed and its picture listed; stored whole once the folder
    // is back.
    void aNewNoteWhosePicturesFolderWentAway()
    {
        startOnNote(QString());
        click(Inside(w)->cmdExitIMG);
        click(Inside(w)->cmdNewHist);
        QVERIFY(Inside(w)->AddingNote);
        Inside(w)->txtHistory->setFocus();
        typeText(Inside(w)->txtHistory, QStringLiteral("Nota con foto"));
        click(Inside(w)->imgImagenes[0]->isVisible() ? Inside(w)->imgImagenes[0] : Inside(w)->imgImagenes[1]);
        pasteAndSave();
        click(Inside(w)->cmdExitIMG);
        const QString away = AppFolder() + QStringLiteral("Imagenes fuera");
        QVERIFY(QDir().rename(imagesFolder(), away));
        // This message is expected with cleanPath alone, so with forward slashes, unlike
        // folderShown().
        mirvotest::boxes().expectMessage(QStringLiteral("No se puede escribir en la carpeta de imágenes: ") +
                                         QDir::cleanPath(imagesFolder()));
        click(Inside(w)->cmdSaveHist);
        // Nothing left pending means that the expected message did appear during the click.
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(mirvotest::rowsOf(AppFolder() + QStringLiteral("MIRVODAT.MDB"), QStringLiteral("SELECT IDHistoria FROM Historias")),
                 QStringList{QStringLiteral("125")});
        QVERIFY(Inside(w)->AddingNote);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Nota con foto"));

        QVERIFY(QDir().rename(away, imagesFolder()));
        // Nothing is typed or pasted again: the second save has to work from what the first one
        // left in the window.
        click(Inside(w)->cmdSaveHist);
        QVERIFY(!Inside(w)->AddingNote);
        // The new note gets number 126, and its picture file carries that number. ORDER BY 1 sorts
        // by IDHistoria, so the rows compare in a fixed order.
        QCOMPARE(mirvotest::rowsOf(AppFolder() + QStringLiteral("MIRVODAT.MDB"),
                                   QStringLiteral("SELECT IDHistoria, HistoriaT, Imagenes FROM Historias ORDER BY 1")),
                 (QStringList{QStringLiteral("125|Cojera|Null"),
                              QStringLiteral("126|Nota con foto|126_01.jpg\r\nDescripción 01\r\n")}));
        // Hidden files are listed as well, so any leftover from the refused save would fail the
        // comparison.
        QCOMPARE(QDir(imagesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("126_01.jpg")});
        QVERIFY(!QImage(imagesFolder() + QStringLiteral("126_01.jpg")).isNull());
    }
};

MIRVO_TEST_CLASS(ImagesFolderTest)
#include "tst_imagesfolder.moc"
