// Pictures and rows across a kill: each write that changes a note's pictures (deleting, adding,
// describing, storing a new note with its pictures) or the pet photo is stopped at each of its
// steps in a second process (this executable again), killed there as a power cut would; the
// program started afresh finds every list naming files that hold its pictures (by their
// colour), no picture outside a list, and no work file left.
//
// The table (each write x each step) runs in parts of a few rows, each part a class of its own:
// every row starts two programs, and QtTest's watchdog (Qt 6.4) does not start its minute
// again between the rows of one function, only for each class, so that the whole table under
// load was stopped midway, at whichever row it had reached.
#include "tst_notefixture.h"
#include "tst_picturesteps.h"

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
using namespace picturesteps;

namespace {
const char* const kCrashHome = "MIRVOTEST_CRASH_HOME";
const char* const kCrashWrite = "MIRVOTEST_CRASH_WRITE";
const char* const kCrashAt = "MIRVOTEST_CRASH_AT";

const QString kOwner = QStringLiteral("Dueño de Bruno");

void pasteFromClipboard(FrmHistoria* w, const QString& description)
{
    Clipboard::SetImage(filled(colourOf(description)));
    Inside(w).cmdCopyClpb_Click();
    Inside(w)->txtIMGDescrip->setText(description);
    QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
}

// How long a write may take in the second process, well within the watchdog's minute: one that
// has not ended by then is ended and the row fails with what it printed.
constexpr int kWriteTimeoutMs = 30000;

// Runs `write` in a second process on this program folder, killed when it reaches the step
// that begins with `at` (never when `at` is empty). Returns what it printed.
QString runKilledWrite(const QString& write, const QString& at, bool& killed, bool& ended)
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
    ended = child.waitForFinished(kWriteTimeoutMs);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    killed = ended && child.exitStatus() == QProcess::CrashExit;
    return QString::fromLocal8Bit(child.readAll());
}

struct CrashRow {
    QString write;
    QString at;      // the step the write is killed at; "" never
    QString outcome; // "antes" (nothing stored), "después" (all stored) or "cualquiera"
};

// Each write killed at each of its steps, and once not killed.
QList<CrashRow> crashTable()
{
    QList<CrashRow> rows;
    const auto add = [&](const QString& write, const QStringList& before, const QStringList& after) {
        for (const QString& at : before)
            rows.append({write, at, QStringLiteral("antes")});
        for (const QString& at : after)
            rows.append({write, at, QStringLiteral("después")});
        rows.append({write, QString(), QStringLiteral("después")});
    };
    add(QStringLiteral("eliminar"),
        {QStringLiteral("antes apartar 125_01.jpg"), QStringLiteral("después apartar 125_01.jpg"),
         QStringLiteral("antes mover 125_02.jpg"), QStringLiteral("después mover 125_02.jpg"),
         QStringLiteral("antes mover 125_03.jpg"), QStringLiteral("después mover 125_03.jpg"),
         QStringLiteral("antes de guardar")},
        {QStringLiteral("después de guardar")});
    add(QStringLiteral("agregar"), {QStringLiteral("antes nueva 125_04.jpg"), QStringLiteral("antes de guardar")},
        {QStringLiteral("después de guardar")});
    add(QStringLiteral("describir"), {QStringLiteral("antes de guardar")}, {QStringLiteral("después de guardar")});
    add(QStringLiteral("nota nueva"),
        {QStringLiteral("antes nueva nueva-"), QStringLiteral("antes mover nueva-"),
         QStringLiteral("después mover nueva-"), QStringLiteral("antes de guardar")},
        {QStringLiteral("después de guardar")});
    // An unchanged photo name: the row is the same before and after its save.
    rows.append({QStringLiteral("foto"), QStringLiteral("antes de guardar"), QStringLiteral("cualquiera")});
    add(QStringLiteral("foto"), {}, {QStringLiteral("después de guardar")});
    return rows;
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
        FrmHistoria* w = startOnSharedFolder(home);
        QVERIFY(w);
        SetImageChangeHookForTests([at](const QString& step) {
            std::printf("paso: %s\n", qPrintable(step));
            std::fflush(stdout);
            if (!at.isEmpty() && step.startsWith(at)) ::raise(SIGKILL);
        });
        if (write == QLatin1String("foto")) {
            Clipboard::SetImage(filled(Qt::yellow));
            Inside(w).cmdInsertFileClipB_Click();
            QTest::mouseClick(Inside(w)->cmdEditID, Qt::LeftButton);
        } else {
            w->Toolbar_ButtonClick(QStringLiteral("Hist"));
            if (write == QLatin1String("nota nueva")) {
                QTest::mouseClick(Inside(w)->cmdNewHist, Qt::LeftButton);
                QVERIFY(Inside(w)->AddingNote);
                notefixture::typeText(Inside(w)->txtHistory, QStringLiteral("Nota con foto"));
            }
            openImagesPanel(w);
            if (write == QLatin1String("eliminar")) {
                chooseEntry(w, 0);
                mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: Rojo?*"), vb::OK);
                QTest::mouseClick(Inside(w)->cmdDeleteIMG, Qt::LeftButton);
            } else if (write == QLatin1String("describir")) {
                chooseEntry(w, 1);
                Inside(w)->txtIMGDescrip->setFocus();
                Inside(w)->txtIMGDescrip->selectAll();
                QTest::keyClicks(Inside(w)->txtIMGDescrip, QStringLiteral("Hoja"));
                QVERIFY(Inside(w)->cmdEditIMG->isEnabled());
                QTest::mouseClick(Inside(w)->cmdEditIMG, Qt::LeftButton);
            } else {
                pasteFromClipboard(w, QStringLiteral("Amarillo"));
                QTest::mouseClick(Inside(w)->cmdSaveIMG, Qt::LeftButton);
            }
            QTest::mouseClick(Inside(w)->cmdExitIMG, Qt::LeftButton);
            if (write == QLatin1String("nota nueva")) QTest::mouseClick(Inside(w)->cmdSaveHist, Qt::LeftButton);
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
protected:
    // Bruno, his photo (blue) and note 125 with Rojo, Verde and Azul, each in a file of its
    // colour.
    void prepare() { makeNoteWithPictures({QStringLiteral("Bruno")}); }

    // The rows `first` to `last` (the end when -1) of the table.
    static void addRows(qsizetype first, qsizetype last = -1)
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("at");      // the step the write is killed at; "" never
        QTest::addColumn<QString>("outcome"); // "antes", "después" or "cualquiera"
        const QList<CrashRow> rows = crashTable();
        for (qsizetype i = first; i < rows.size() && (last < 0 || i <= last); ++i)
            QTest::addRow("%s, %s", qPrintable(rows[i].write),
                          qPrintable(rows[i].at.isEmpty() ? QStringLiteral("sin interrupción") : rows[i].at))
                << rows[i].write << rows[i].at << rows[i].outcome;
    }

    // The row's write killed at its step, then the program started afresh.
    void killAndRead()
    {
        QFETCH(QString, write);
        QFETCH(QString, at);
        QFETCH(QString, outcome);
        prepare();
        bool killed = false;
        bool ended = false;
        const QString output = runKilledWrite(write, at, killed, ended);
        QVERIFY2(ended, qPrintable(QStringLiteral("La escritura no terminó:\n") + output));
        QVERIFY2(killed == !at.isEmpty(), qPrintable(output));
        QVERIFY2(at.isEmpty() ? output.contains(QLatin1String("terminado"))
                              : output.contains(QStringLiteral("paso: ") + at),
                 qPrintable(output));

        // A fresh reading: the program started again, the note's pictures shown. The picture of
        // a new note never stored is kept aside, and the start says where.
        const bool keptAside = write == QLatin1String("nota nueva") && outcome == QLatin1String("antes") &&
                               at != QLatin1String("antes nueva nueva-");
        if (keptAside) mirvotest::boxes().expectMessage(QStringLiteral("Se encontraron imágenes de un trabajo interrumpido*"));
        QVERIFY(startProgram());
        const QDir kept(imagesFolder() + KeptPicturesFolder());
        const QStringList keptFiles = kept.entryList(QDir::Files);
        QCOMPARE(keptFiles.size(), keptAside ? 1 : 0);
        if (keptAside) QVERIFY(near(colourIn(kept.filePath(keptFiles.value(0))), Qt::yellow));
        openNotes();
        openImagesPanel(w);
        QStringList shown;
        for (int i = 0; i < Inside(w)->cboDescrImg->ListCount(); ++i)
            shown << Inside(w)->cboDescrImg->List(i);
        QCOMPARE(shown, descriptionsOf(Inside(w)->lblIDHistoria->text().toLong()));
        QTest::mouseClick(Inside(w)->cmdExitIMG, Qt::LeftButton);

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

class ImageCrashTest1 : public ImageCrashTest {
    Q_OBJECT
private slots:
    void killedAtEachStep_data() { addRows(0, 4); }
    void killedAtEachStep() { killAndRead(); }
};

class ImageCrashTest2 : public ImageCrashTest {
    Q_OBJECT
private slots:
    void killedAtEachStep_data() { addRows(5, 9); }
    void killedAtEachStep() { killAndRead(); }
};

class ImageCrashTest3 : public ImageCrashTest {
    Q_OBJECT
private slots:
    void killedAtEachStep_data() { addRows(10, 14); }
    void killedAtEachStep() { killAndRead(); }
};

class ImageCrashTest4 : public ImageCrashTest {
    Q_OBJECT
private slots:
    void killedAtEachStep_data() { addRows(15, 19); }
    void killedAtEachStep() { killAndRead(); }
};

class ImageCrashTest5 : public ImageCrashTest {
    Q_OBJECT
private slots:
    void killedAtEachStep_data() { addRows(20); }
    void killedAtEachStep() { killAndRead(); }
};

MIRVO_TEST_CLASS(ImageCrashWorker)
MIRVO_TEST_CLASS(ImageCrashTest1)
MIRVO_TEST_CLASS(ImageCrashTest2)
MIRVO_TEST_CLASS(ImageCrashTest3)
MIRVO_TEST_CLASS(ImageCrashTest4)
MIRVO_TEST_CLASS(ImageCrashTest5)
#include "tst_imagecrash.moc"
