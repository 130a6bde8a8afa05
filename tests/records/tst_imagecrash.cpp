// Pictures and rows across a kill: each write that changes a note's pictures (deleting, adding,
// describing, storing a new note with its pictures) or the pet photo is stopped at each of its
// steps in a second process (this executable again), killed there as a power cut would; the
// program started afresh finds every list naming files that hold its pictures (by their
// colour), no picture outside a list, and no work file left.
#include "tst_notefixture.h"

#include "core/globals.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/workfiles.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/simplecombo.h"
#include "reports/noteimages.h"
#include "reports/petphoto.h"
#include "support/dbrows.h"
#include "support/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <csignal>
#include <cstdio>

using namespace notefixture;

namespace {
const char* const kCrashHome = "MIRVOTEST_CRASH_HOME";
const char* const kCrashWrite = "MIRVOTEST_CRASH_WRITE";
const char* const kCrashAt = "MIRVOTEST_CRASH_AT";

const QString kOwner = QStringLiteral("Dueño de Bruno");

QString imagesFolder() { return AppFolder() + QStringLiteral("Imagenes/"); }
QString photosFolder() { return AppFolder() + QStringLiteral("Fotos/"); }

// Each picture is of one colour, told by its description.
QColor colourOf(const QString& description)
{
    static const QMap<QString, QColor> colours{{QStringLiteral("Rojo"), Qt::red},
                                               {QStringLiteral("Verde"), Qt::green},
                                               {QStringLiteral("Hoja"), Qt::green},
                                               {QStringLiteral("Azul"), Qt::blue},
                                               {QStringLiteral("Amarillo"), Qt::yellow}};
    return colours.value(description, Qt::black);
}

QImage filled(const QColor& colour)
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The colour at the centre of a picture file; black when it cannot be read.
QColor colourIn(const QString& path)
{
    const QImage image(path);
    return image.isNull() ? QColor(Qt::black) : image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

// The work files of the pictures' writes under the program folder (the database layer's own
// lock and journal files are its business).
QStringList workFilesLeft()
{
    QStringList left;
    QDirIterator it(AppFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (workfiles::IsPictureWorkFile(it.fileName()) || it.fileName().endsWith(QLatin1String(".lck")))
            left << QDir(AppFolder()).relativeFilePath(path);
    }
    return left;
}

// The note's descriptions in list order (empty when there is no such note).
QStringList descriptionsOf(long key)
{
    QStringList out;
    const QStringList rows = mirvotest::rowsOf(Prog().MainDbPath,
                                               QStringLiteral("SELECT Imagenes FROM Historias WHERE IDHistoria = %1").arg(key));
    for (const NoteImage& image : ReadImageList(rows.value(0)))
        out << image.description;
    return out;
}

// Clicks the notes panel's camera, whichever of its two is shown.
void openImagesPanel(FrmHistoria* w)
{
    QTest::mouseClick(w->imgImagenes[0]->isVisible() ? w->imgImagenes[0] : w->imgImagenes[1], Qt::LeftButton);
    QVERIFY(w->fraImagenes->isVisible());
}

void pasteFromClipboard(FrmHistoria* w, const QString& description)
{
    Clipboard::SetImage(filled(colourOf(description)));
    w->cmdCopyClpb_Click();
    w->txtIMGDescrip->setText(description);
    QVERIFY(w->cmdSaveIMG->isEnabled());
}

void chooseEntry(FrmHistoria* w, int index)
{
    QListWidget* list = w->cboDescrImg->listPart();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
}

// Runs `write` in a second process on this program folder, killed when it reaches the step
// that begins with `at` (never when `at` is empty). Returns what it printed.
QString runKilledWrite(const QString& write, const QString& at, bool& killed)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kCrashHome), AppFolder());
    env.insert(QLatin1String(kCrashWrite), write);
    env.insert(QLatin1String(kCrashAt), at);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("ImageCrashWorker"), QStringLiteral("--"), QStringLiteral("-nocrashhandler")});
    if (!child.waitForFinished(60000)) child.kill();
    child.waitForFinished();
    killed = child.exitStatus() == QProcess::CrashExit;
    return QString::fromLocal8Bit(child.readAll());
}
} // namespace

// The second process: starts the program on the shared folder and makes one write, killed at
// the step it is told.
class ImageCrashWorker : public QObject {
    Q_OBJECT
private slots:
    void run()
    {
        const QString home = qEnvironmentVariable(kCrashHome);
        if (home.isEmpty()) QSKIP("runs only as the process ImageCrashTest kills");
        const QString write = qEnvironmentVariable(kCrashWrite);
        const QString at = qEnvironmentVariable(kCrashAt);
        qputenv("MIRVO_HOME", home.toLocal8Bit());
        ResetAppFolder();
        ResetProgramState();
        FrmHistoria* w = notefixture::start();
        QVERIFY(w);
        SetImageChangeHookForTests([at](const QString& step) {
            std::printf("paso: %s\n", qPrintable(step));
            std::fflush(stdout);
            if (!at.isEmpty() && step.startsWith(at)) ::raise(SIGKILL);
        });
        if (write == QLatin1String("foto")) {
            Clipboard::SetImage(filled(Qt::yellow));
            w->cmdInsertFileClipB_Click();
            QTest::mouseClick(w->cmdEditID, Qt::LeftButton);
        } else {
            w->Toolbar_ButtonClick(QStringLiteral("Hist"));
            if (write == QLatin1String("nota nueva")) {
                QTest::mouseClick(w->cmdNewHist, Qt::LeftButton);
                QVERIFY(w->AddingNote);
                notefixture::typeText(w->txtHistory, QStringLiteral("Nota con foto"));
            }
            openImagesPanel(w);
            if (write == QLatin1String("eliminar")) {
                chooseEntry(w, 0);
                mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Rojo?*"), vb::OK);
                QTest::mouseClick(w->cmdDeleteIMG, Qt::LeftButton);
            } else if (write == QLatin1String("describir")) {
                chooseEntry(w, 1);
                w->txtIMGDescrip->setFocus();
                w->txtIMGDescrip->selectAll();
                QTest::keyClicks(w->txtIMGDescrip, QStringLiteral("Hoja"));
                QVERIFY(w->cmdEditIMG->isEnabled());
                QTest::mouseClick(w->cmdEditIMG, Qt::LeftButton);
            } else {
                pasteFromClipboard(w, QStringLiteral("Amarillo"));
                QTest::mouseClick(w->cmdSaveIMG, Qt::LeftButton);
            }
            QTest::mouseClick(w->cmdExitIMG, Qt::LeftButton);
            if (write == QLatin1String("nota nueva")) QTest::mouseClick(w->cmdSaveHist, Qt::LeftButton);
        }
        QCOMPARE(mirvotest::boxes().shown().size(), write == QLatin1String("eliminar") ? 1 : 0);
        std::printf("terminado\n");
        std::fflush(stdout);
        DestroyMainWindow();
        CloseAllDAO();
    }
};

class ImageCrashTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // Bruno, his photo (blue) and note 125 with Rojo, Verde and Azul, each in a file of its
    // colour.
    void prepare()
    {
        makeDatabases({QStringLiteral("Bruno")},
                      {{125, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Cojera"),
                        QStringLiteral("Luxación"), QStringLiteral("Reposo"),
                        QStringLiteral("125_01.jpg\r\nRojo\r\n125_02.jpg\r\nVerde\r\n125_03.jpg\r\nAzul\r\n")}});
        QDir().mkpath(imagesFolder());
        QDir().mkpath(photosFolder());
        const QStringList names{QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul")};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(filled(colourOf(names[i])).save(imagesFolder() + NoteImageFileName(QStringLiteral("125"), i + 1), "JPG"));
        const QString photo = PetPhotoFileName(kOwner, QStringLiteral("1"));
        QVERIFY(filled(Qt::blue).save(photosFolder() + photo, "JPG"));
        dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
        db->Execute(QStringLiteral("UPDATE Identificacion SET Foto = ? WHERE IDPac = 1"), 0, {photo});
        db->Close();
        CloseAllDAO();
    }

private slots:
    void killedAtEachStep_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("at");      // the step the write is killed at; "" never
        QTest::addColumn<QString>("outcome"); // "antes", "después" or "cualquiera"
        const auto rows = [](const QString& write, const QStringList& before, const QStringList& after) {
            for (const QString& at : before)
                QTest::addRow("%s, %s", qPrintable(write), qPrintable(at)) << write << at << QStringLiteral("antes");
            for (const QString& at : after)
                QTest::addRow("%s, %s", qPrintable(write), qPrintable(at)) << write << at << QStringLiteral("después");
            QTest::addRow("%s, sin interrupción", qPrintable(write)) << write << QString() << QStringLiteral("después");
        };
        rows(QStringLiteral("eliminar"),
             {QStringLiteral("antes apartar 125_01.jpg"), QStringLiteral("después apartar 125_01.jpg"),
              QStringLiteral("antes mover 125_02.jpg"), QStringLiteral("después mover 125_02.jpg"),
              QStringLiteral("antes mover 125_03.jpg"), QStringLiteral("después mover 125_03.jpg"),
              QStringLiteral("antes de guardar")},
             {QStringLiteral("después de guardar")});
        rows(QStringLiteral("agregar"), {QStringLiteral("antes nueva 125_04.jpg"), QStringLiteral("antes de guardar")},
             {QStringLiteral("después de guardar")});
        rows(QStringLiteral("describir"), {QStringLiteral("antes de guardar")}, {QStringLiteral("después de guardar")});
        rows(QStringLiteral("nota nueva"),
             {QStringLiteral("antes nueva nueva-"), QStringLiteral("antes mover nueva-"),
              QStringLiteral("después mover nueva-"), QStringLiteral("antes de guardar")},
             {QStringLiteral("después de guardar")});
        // An unchanged photo name: the row is the same before and after its save.
        QTest::newRow("foto, antes de guardar") << QStringLiteral("foto") << QStringLiteral("antes de guardar")
                                                << QStringLiteral("cualquiera");
        QTest::newRow("foto, después de guardar") << QStringLiteral("foto") << QStringLiteral("después de guardar")
                                                  << QStringLiteral("después");
        QTest::newRow("foto, sin interrupción") << QStringLiteral("foto") << QString() << QStringLiteral("después");
    }
    void killedAtEachStep()
    {
        QFETCH(QString, write);
        QFETCH(QString, at);
        QFETCH(QString, outcome);
        prepare();
        bool killed = false;
        const QString output = runKilledWrite(write, at, killed);
        QVERIFY2(killed == !at.isEmpty(), qPrintable(output));
        QVERIFY2(at.isEmpty() ? output.contains(QLatin1String("terminado"))
                              : output.contains(QStringLiteral("paso: ") + at),
                 qPrintable(output));

        // A fresh reading: the program started again, the note's pictures shown.
        QVERIFY(startProgram());
        openNotes();
        openImagesPanel(w);
        QStringList shown;
        for (int i = 0; i < w->cboDescrImg->ListCount(); ++i)
            shown << w->cboDescrImg->List(i);
        QCOMPARE(shown, descriptionsOf(w->lblIDHistoria->text().toLong()));
        QTest::mouseClick(w->cmdExitIMG, Qt::LeftButton);

        // Every list names files that hold its pictures, and every picture is in a list.
        QStringList listed;
        for (const QString& row : mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Imagenes FROM Historias")))
            for (const NoteImage& image : ReadImageList(row)) {
                listed << image.file;
                QVERIFY2(near(colourIn(imagesFolder() + image.file), colourOf(image.description)),
                         qPrintable(image.file + QStringLiteral(" ") + image.description));
            }
        listed.sort();
        QCOMPARE(QDir(imagesFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), listed);

        // The write happened whole or not at all.
        const QStringList before{QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul")};
        QStringList after = before;
        QStringList newNote;
        if (write == QLatin1String("eliminar")) after.removeFirst();
        if (write == QLatin1String("agregar")) after << QStringLiteral("Amarillo");
        if (write == QLatin1String("describir")) after[1] = QStringLiteral("Hoja");
        if (write == QLatin1String("nota nueva")) newNote << QStringLiteral("Amarillo");
        const bool done = outcome == QStringLiteral("después");
        QCOMPARE(descriptionsOf(125), done ? after : before);
        const QStringList notes = mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT IDHistoria FROM Historias"));
        QCOMPARE(notes.size(), write == QLatin1String("nota nueva") && done ? 2 : 1);
        if (notes.size() == 2) QCOMPARE(descriptionsOf(126), newNote);

        // The pet's row names a photo that is there, whole.
        const QString photo = mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Foto FROM Identificacion")).value(0);
        QCOMPARE(photo, PetPhotoFileName(kOwner, QStringLiteral("1")));
        const QColor colour = colourIn(photosFolder() + photo);
        if (write != QLatin1String("foto") || outcome == QLatin1String("antes"))
            QVERIFY(near(colour, Qt::blue));
        else if (done)
            QVERIFY(near(colour, Qt::yellow));
        else
            QVERIFY(near(colour, Qt::blue) || near(colour, Qt::yellow));
        QCOMPARE(QDir(photosFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{photo});
        // Nothing of the work is left once the program is closed.
        DestroyMainWindow();
        w = nullptr;
        CloseAllDAO();
        QCOMPARE(workFilesLeft(), QStringList());
    }
};

MIRVO_TEST_CLASS(ImageCrashWorker)
MIRVO_TEST_CLASS(ImageCrashTest)
#include "tst_imagecrash.moc"
