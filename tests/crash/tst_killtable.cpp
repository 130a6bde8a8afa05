// Pictures, the pet photo and the rows across a kill from outside: a second process (this
// executable again) starts the program on a shared folder and makes one write through the
// window's own commands, with the kill shim (LD_PRELOAD) armed just before the command; the
// shim kills it right before its N-th call that changes a file under the program folder. The
// program started afresh must find every note's list naming files that hold its pictures (each
// picture of its own colour), the photo old or new and readable, the write whole or not at
// all, and no work file once it is closed. A start killed anywhere in its own settling must
// leave the same for the next one.
//
// Every N of every write runs with MIRVOTEST_KILLTABLE=all (scripts/killtable); otherwise the
// calls on the pictures and photos themselves and a stride of the others.
#include "records/tst_notefixture.h"
#include "records/tst_picturesteps.h"

#include "core/globals.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/workfiles.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/simplecombo.h"
#include "reports/noteimages.h"
#include "reports/petphoto.h"
#include "support/dbrows.h"
#include "support/scriptedboxes.h"
#include "support/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>

using namespace notefixture;
using namespace picturesteps;

namespace {
const char* const kHomeVar = "MIRVOTEST_KILL_HOME";
const char* const kWriteVar = "MIRVOTEST_KILL_WRITE";

const QString kPhoto = kBrunoPhoto;

void pasteAndSave(FrmHistoria* w, const QString& description)
{
    Clipboard::SetImage(filled(colourOf(description)));
    Inside(w).cmdCopyClpb_Click();
    Inside(w)->txtIMGDescrip->setText(description);
    QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
    QTest::mouseClick(Inside(w)->cmdSaveIMG, Qt::LeftButton);
}

// The start's box naming pictures kept aside answered, every other box left to the script.
class KeptPicturesBoxes : public ScriptedBoxes {
public:
    KeptPicturesBoxes() { SetBoxHost(this); }
    ~KeptPicturesBoxes() override { SetBoxHost(&mirvotest::boxes()); }
    int messageBox(const MessageBoxRequest& request) override
    {
        if (!request.prompt.startsWith(QStringLiteral("Se encontraron imágenes de un trabajo interrumpido")))
            return mirvotest::boxes().messageBox(request);
        keptShown = true;
        return vb::OK;
    }
    bool keptShown = false;
};

// The shim's own functions, when it is loaded into this process.
void shimCall(const char* name)
{
    if (auto* f = reinterpret_cast<void (*)()>(::dlsym(RTLD_DEFAULT, name))) f();
}
long shimCount()
{
    auto* f = reinterpret_cast<long (*)()>(::dlsym(RTLD_DEFAULT, "killshim_count"));
    return f ? f() : -1;
}

// The writes of the table and what each leaves when it is done.
struct Write {
    QString name;
    QStringList after;      // note 125's pictures once done
    QStringList newNote;    // the pictures of the note it adds
    QString photoAfter;     // "nueva", "ninguna" or "vieja"
    bool deletesPet = false;
};

const QList<Write>& writes()
{
    static const QStringList before{QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul")};
    static const QList<Write> all{
        {QStringLiteral("agregar"), before + QStringList{QStringLiteral("Amarillo")}, {}, QStringLiteral("vieja")},
        {QStringLiteral("eliminar primera"), {QStringLiteral("Verde"), QStringLiteral("Azul")}, {}, QStringLiteral("vieja")},
        {QStringLiteral("eliminar media"), {QStringLiteral("Rojo"), QStringLiteral("Azul")}, {}, QStringLiteral("vieja")},
        {QStringLiteral("eliminar última"), {QStringLiteral("Rojo"), QStringLiteral("Verde")}, {}, QStringLiteral("vieja")},
        {QStringLiteral("describir"), {QStringLiteral("Rojo"), QStringLiteral("Hoja"), QStringLiteral("Azul")}, {},
         QStringLiteral("vieja")},
        {QStringLiteral("nota nueva"), before, {QStringLiteral("Cian"), QStringLiteral("Magenta")}, QStringLiteral("vieja")},
        {QStringLiteral("foto"), before, {}, QStringLiteral("nueva")},
        {QStringLiteral("quitar foto"), before, {}, QStringLiteral("ninguna")},
        {QStringLiteral("eliminar mascota"), {}, {}, QStringLiteral("ninguna"), true},
    };
    return all;
}

const Write& writeNamed(const QString& name)
{
    for (const Write& w : writes())
        if (w.name == name) return w;
    return writes().first();
}

constexpr int kChildTimeoutMs = 60000;

struct ChildRun {
    bool ended = false;
    bool killed = false;
    long calls = -1; // the calls counted by a run that was not killed
    QString output;
};

// Runs `write` in a second process with the shim stopping it before its `at`-th call (never
// when 0); `log` gets the calls counted.
ChildRun runChild(const QString& write, long at, const QString& log = QString(), bool armedFromStart = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kHomeVar), AppFolder());
    env.insert(QLatin1String(kWriteVar), write);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MIRVO_KILL_SHIM));
    env.insert(QStringLiteral("MIRVO_KILLSHIM_DIR"), QDir::cleanPath(AppFolder()));
    env.insert(QStringLiteral("MIRVO_KILLSHIM_AT"), QString::number(at));
    env.insert(QStringLiteral("MIRVO_KILLSHIM_ARMED"), armedFromStart ? QStringLiteral("1") : QStringLiteral("0"));
    if (!log.isEmpty()) env.insert(QStringLiteral("MIRVO_KILLSHIM_LOG"), log);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("KillWorker"), QStringLiteral("--"), QStringLiteral("-nocrashhandler")});
    ChildRun run;
    run.ended = child.waitForFinished(kChildTimeoutMs);
    if (!run.ended) {
        child.kill();
        child.waitForFinished();
    }
    run.killed = run.ended && child.exitStatus() == QProcess::CrashExit;
    run.output = QString::fromLocal8Bit(child.readAll());
    static const QRegularExpression done(QStringLiteral("terminado (\\d+)"));
    const QRegularExpressionMatch m = done.match(run.output);
    if (m.hasMatch()) run.calls = m.captured(1).toLong();
    return run;
}

// The calls of a whole run as the shim logged them ("<n> <call> <path>").
QStringList loggedCalls(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The N to kill at: every one under MIRVOTEST_KILLTABLE=all; otherwise every call on a picture
// or photo file and every fourth of the others (the database's own pages and journal).
QList<long> killPoints(const QStringList& calls)
{
    const bool all = qEnvironmentVariable("MIRVOTEST_KILLTABLE") == QLatin1String("all");
    QList<long> points;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const bool picture = calls[i].contains(QLatin1String("/Imagenes/")) || calls[i].contains(QLatin1String("/Fotos/"));
        if (all || picture || i % 4 == 0) points << long(i + 1);
    }
    return points;
}
} // namespace

// The second process: starts the program on the shared folder and makes one write, the shim
// armed just before the window's command that makes it.
class KillWorker : public QObject {
    Q_OBJECT
private slots:
    void run()
    {
        const QString home = qEnvironmentVariable(kHomeVar);
        if (home.isEmpty()) QSKIP("runs only as the process the kill table stops");
        const QString write = qEnvironmentVariable(kWriteVar);
        FrmHistoria* w = startOnSharedFolder(home);
        QVERIFY(w);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Bruno"));
        const auto arm = [] { shimCall("killshim_arm"); };
        if (write == QLatin1String("arranque")) {
            // The start itself was counted.
        } else if (write == QLatin1String("foto")) {
            Clipboard::SetImage(filled(Qt::yellow));
            Inside(w).cmdInsertFileClipB_Click();
            arm();
            QTest::mouseClick(Inside(w)->cmdEditID, Qt::LeftButton);
        } else if (write == QLatin1String("quitar foto")) {
            arm();
            Inside(w).cmdDelPhoto_Click();
        } else if (write == QLatin1String("eliminar mascota")) {
            mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar esta mascota?*"), vb::OK);
            arm();
            Inside(w).cmdDeleteID_Click();
        } else {
            w->Toolbar_ButtonClick(QStringLiteral("Hist"));
            if (write == QLatin1String("nota nueva")) {
                QTest::mouseClick(Inside(w)->cmdNewHist, Qt::LeftButton);
                QVERIFY(Inside(w)->AddingNote);
                notefixture::typeText(Inside(w)->txtHistory, QStringLiteral("Nota con fotos"));
            }
            openImagesPanel(w);
            if (write.startsWith(QLatin1String("eliminar"))) {
                const int at = write.endsWith(QLatin1String("primera")) ? 0 : write.endsWith(QLatin1String("media")) ? 1 : 2;
                chooseEntry(w, at);
                mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar: *"), vb::OK);
                arm();
                QTest::mouseClick(Inside(w)->cmdDeleteIMG, Qt::LeftButton);
            } else if (write == QLatin1String("describir")) {
                chooseEntry(w, 1);
                Inside(w)->txtIMGDescrip->setFocus();
                Inside(w)->txtIMGDescrip->selectAll();
                QTest::keyClicks(Inside(w)->txtIMGDescrip, QStringLiteral("Hoja"));
                arm();
                QTest::mouseClick(Inside(w)->cmdEditIMG, Qt::LeftButton);
            } else if (write == QLatin1String("agregar")) {
                Clipboard::SetImage(filled(Qt::yellow));
                Inside(w).cmdCopyClpb_Click();
                Inside(w)->txtIMGDescrip->setText(QStringLiteral("Amarillo"));
                arm();
                QTest::mouseClick(Inside(w)->cmdSaveIMG, Qt::LeftButton);
            } else if (write == QLatin1String("nota nueva")) {
                arm();
                pasteAndSave(w, QStringLiteral("Cian"));
                pasteAndSave(w, QStringLiteral("Magenta"));
                QTest::mouseClick(Inside(w)->cmdExitIMG, Qt::LeftButton);
                QTest::mouseClick(Inside(w)->cmdSaveHist, Qt::LeftButton);
            }
        }
        shimCall("killshim_disarm");
        std::printf("terminado %ld\n", shimCount());
        std::fflush(stdout);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // Nothing of the window's own ending is of the write.
        std::_Exit(0);
    }
};

class KillTable : public notefixture::MainWindowFixture {
    Q_OBJECT
protected:
    // Bruno (his photo blue) with note 125 (Rojo, Verde, Azul); Luna without notes.
    void prepare()
    {
        mirvotest::freshProgramFolder();
        makeNoteWithPictures({QStringLiteral("Bruno"), QStringLiteral("Luna")});
    }

    // The program started afresh: what the write left is whole or not there at all.
    void checkAfterKill(const Write& write, const QString& where)
    {
        bool keptShown = false;
        {
            KeptPicturesBoxes boxes;
            QVERIFY2(startProgram(), qPrintable(where));
            keptShown = boxes.keptShown;
        }
        DestroyMainWindow();
        w = nullptr;
        CloseAllDAO();
        QCOMPARE(mirvotest::boxes().shown().size(), 0);
        // Pictures kept aside are a new note's that was never stored, each whole.
        const QDir kept(imagesFolder() + KeptPicturesFolder());
        const QStringList keptFiles = kept.entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(keptShown == !keptFiles.isEmpty(), qPrintable(where));
        for (const QString& file : keptFiles)
            QVERIFY2(std::any_of(write.newNote.begin(), write.newNote.end(),
                                 [&](const QString& d) { return near(colourIn(kept.filePath(file)), colourOf(d)); }),
                     qPrintable(where + QStringLiteral(": ") + file));

        // Every list names files that hold its pictures; every picture file is in a list (the
        // pictures of a deleted pet's notes stay, as they were).
        QStringList listed;
        for (const QString& row : mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Imagenes FROM Historias")))
            for (const NoteImage& image : ReadImageList(row)) {
                listed << image.file;
                QVERIFY2(near(colourIn(imagesFolder() + image.file), colourOf(image.description)),
                         qPrintable(where + QStringLiteral(": ") + image.file + u' ' + image.description));
            }
        QStringList files = QDir(imagesFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (write.deletesPet && listed.isEmpty()) {
            const QStringList kept{QStringLiteral("125_01.jpg"), QStringLiteral("125_02.jpg"), QStringLiteral("125_03.jpg")};
            QVERIFY2(files == kept, qPrintable(where + QStringLiteral(": ") + files.join(u',')));
        } else {
            listed.sort();
            QVERIFY2(files == listed, qPrintable(where + QStringLiteral(": ") + files.join(u',') +
                                                 QStringLiteral(" / ") + listed.join(u',')));
        }

        // The write whole or not at all.
        static const QStringList before{QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul")};
        const QStringList pets = mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT IDPac FROM Identificacion"));
        const bool petGone = !pets.contains(QStringLiteral("1"));
        QVERIFY2(!petGone || write.deletesPet, qPrintable(where));
        const QStringList now = descriptionsOf(125);
        const bool done = write.deletesPet ? petGone : now == write.after && write.after != before;
        if (write.deletesPet)
            QVERIFY2(petGone ? now.isEmpty() : now == before, qPrintable(where + QStringLiteral(": ") + now.join(u',')));
        else if (write.after != before)
            QVERIFY2(now == before || now == write.after, qPrintable(where + QStringLiteral(": ") + now.join(u',')));
        else
            QVERIFY2(now == before, qPrintable(where + QStringLiteral(": ") + now.join(u',')));
        const QStringList notes = mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT IDHistoria FROM Historias"));
        if (!write.newNote.isEmpty() && notes.size() == 2)
            QVERIFY2(descriptionsOf(126) == write.newNote, qPrintable(where + QStringLiteral(": ") + descriptionsOf(126).join(u',')));
        else
            QVERIFY2(notes.size() == (petGone ? 0 : 1), qPrintable(where));
        Q_UNUSED(done);

        // The photo: the row names a photo that is there, old or new and readable; a photo no
        // row names is not left behind.
        const QString named = petGone ? QString()
                                      : mirvotest::rowsOf(Prog().MainDbPath,
                                                          QStringLiteral("SELECT Foto FROM Identificacion WHERE IDPac = 1"))
                                            .value(0);
        const QStringList photos = QDir(photosFolder()).entryList(QDir::Files | QDir::Hidden);
        if (named.isEmpty()) {
            QVERIFY2(write.photoAfter == QLatin1String("ninguna"), qPrintable(where));
            QVERIFY2(photos.isEmpty(), qPrintable(where + QStringLiteral(": ") + photos.join(u',')));
        } else {
            QCOMPARE(named, kPhoto);
            QVERIFY2(photos == QStringList{kPhoto}, qPrintable(where + QStringLiteral(": ") + photos.join(u',')));
            const QColor colour = colourIn(photosFolder() + kPhoto);
            const bool old = near(colour, Qt::blue);
            const bool fresh = near(colour, Qt::yellow);
            QVERIFY2(old || (fresh && write.photoAfter == QLatin1String("nueva")), qPrintable(where));
        }
        const QStringList left = workFilesLeft();
        QVERIFY2(left.isEmpty(), qPrintable(where + QStringLiteral(": ") + left.join(u',')));
    }

    static void addWrites(const QStringList& names)
    {
        QTest::addColumn<QString>("write");
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << name;
    }

    // The write killed at each of its calls, and the program started afresh after each.
    void killAtEachCall()
    {
        QFETCH(QString, write);
        const Write& expected = writeNamed(write);
        prepare();
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("llamadas"));
        const ChildRun whole = runChild(write, 0, log);
        QVERIFY2(whole.ended && !whole.killed && whole.calls > 0, qPrintable(whole.output));
        const QStringList calls = loggedCalls(log);
        QCOMPARE(calls.size(), qsizetype(whole.calls));
        checkAfterKill(expected, QStringLiteral("sin interrupción"));
        QVERIFY(descriptionsOf(125) == expected.after || expected.deletesPet);
        for (long at : killPoints(calls)) {
            prepare();
            const ChildRun run = runChild(write, at);
            const QString where = QStringLiteral("llamada %1 de %2 (%3)").arg(at).arg(calls.size()).arg(calls[at - 1]);
            QVERIFY2(run.ended, qPrintable(where + u'\n' + run.output));
            QVERIFY2(run.killed, qPrintable(where + u'\n' + run.output));
            checkAfterKill(expected, where);
            if (QTest::currentTestFailed()) return;
        }
    }
};

// A start killed at each call of its settling of what a killed write left; the next start must
// still find everything whole.
class KillTableStart : public KillTable {
    Q_OBJECT
private slots:
    void killedStart_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("leftAt"); // the call the write was killed before
        QTest::newRow("eliminar media, tras guardar") << QStringLiteral("eliminar media") << QStringLiteral("unlink .borrando-");
        QTest::newRow("agregar, antes de guardar") << QStringLiteral("agregar") << QStringLiteral("rename 125_04.jpg");
        QTest::newRow("foto, tras guardar") << QStringLiteral("foto") << QStringLiteral("rename Dueño de Bruno@1.jpg");
    }
    void killedStart()
    {
        QFETCH(QString, write);
        QFETCH(QString, leftAt);
        QTemporaryDir logs;
        // The write's call to stop at: the first of that kind on that name.
        prepare();
        const QString log = logs.filePath(QStringLiteral("escritura"));
        QVERIFY(runChild(write, 0, log).calls > 0);
        const QStringList calls = loggedCalls(log);
        const QString kind = leftAt.section(u' ', 0, 0);
        const QString name = leftAt.section(u' ', 1);
        long at = 0;
        for (qsizetype i = 0; i < calls.size() && at == 0; ++i)
            if (calls[i].section(u' ', 1, 1) == kind && calls[i].contains(name)) at = long(i + 1);
        QVERIFY2(at > 0, qPrintable(calls.join(u'\n')));
        const auto leave = [&] {
            prepare();
            const ChildRun run = runChild(write, at);
            QVERIFY2(run.killed, qPrintable(run.output));
        };
        leave();
        const QString startLog = logs.filePath(QStringLiteral("arranque"));
        const ChildRun start = runChild(QStringLiteral("arranque"), 0, startLog, true);
        QVERIFY2(start.calls > 0, qPrintable(start.output));
        const QStringList startCalls = loggedCalls(startLog);
        for (long n = 1; n <= long(startCalls.size()); ++n) {
            leave();
            const ChildRun run = runChild(QStringLiteral("arranque"), n, QString(), true);
            const QString where = QStringLiteral("arranque, llamada %1 de %2 (%3)").arg(n).arg(startCalls.size()).arg(startCalls[n - 1]);
            QVERIFY2(run.killed, qPrintable(where + u'\n' + run.output));
            checkAfterKill(writeNamed(write), where);
            if (QTest::currentTestFailed()) return;
        }
    }
};

// A change stored and then held before it finished (a stalled workstation), another workstation
// changing the same note meanwhile, the first one killed: the next start finishes the change
// that was stored, never undoes it over the later one.
class KillHeldAfterCommit : public KillTable {
    Q_OBJECT
private slots:
    void storedChangeFinished_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("describir") << QStringLiteral("describir") << QStringList{QStringLiteral("Hoja"), QStringLiteral("Azul")};
        QTest::newRow("agregar") << QStringLiteral("agregar")
                                 << QStringList{QStringLiteral("Verde"), QStringLiteral("Azul"), QStringLiteral("Amarillo")};
    }
    void storedChangeFinished()
    {
        QFETCH(QString, other);
        QFETCH(QStringList, after);
        QTemporaryDir logs;
        prepare();
        const QString log = logs.filePath(QStringLiteral("llamadas"));
        QVERIFY(runChild(QStringLiteral("eliminar primera"), 0, log).calls > 0);
        const QStringList calls = loggedCalls(log);
        long at = 0;
        for (qsizetype i = 0; i < calls.size() && at == 0; ++i)
            if (calls[i].section(u' ', 1, 1) == QLatin1String("unlink") && calls[i].contains(QLatin1String(".borrando-")))
                at = long(i + 1);
        QVERIFY2(at > 0, qPrintable(calls.join(u'\n')));

        // A: "Eliminar" on Rojo, held right after its list was stored.
        prepare();
        QProcess a;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kHomeVar), AppFolder());
        env.insert(QLatin1String(kWriteVar), QStringLiteral("eliminar primera"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MIRVO_KILL_SHIM));
        env.insert(QStringLiteral("MIRVO_KILLSHIM_DIR"), QDir::cleanPath(AppFolder()));
        env.insert(QStringLiteral("MIRVO_KILLSHIM_AT"), QString::number(at));
        env.insert(QStringLiteral("MIRVO_KILLSHIM_SIGNAL"), QStringLiteral("STOP"));
        a.setProcessEnvironment(env);
        a.setProcessChannelMode(QProcess::MergedChannels);
        a.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("KillWorker"), QStringLiteral("--"), QStringLiteral("-nocrashhandler")});
        QVERIFY(a.waitForStarted());
        const auto stopped = [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(a.processId()));
            return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") T ");
        };
        QTRY_VERIFY_WITH_TIMEOUT(stopped(), 60000);

        // B: the same note, as stored now.
        QVERIFY(startProgram());
        openNotes();
        openImagesPanel(w);
        QCOMPARE(Inside(w)->cboDescrImg->List(0), QStringLiteral("Verde"));
        QCOMPARE(Inside(w)->cboDescrImg->ListCount(), 2);
        if (other == QLatin1String("describir")) {
            chooseEntry(w, 0);
            Inside(w)->txtIMGDescrip->setFocus();
            Inside(w)->txtIMGDescrip->selectAll();
            QTest::keyClicks(Inside(w)->txtIMGDescrip, QStringLiteral("Hoja"));
            QTest::mouseClick(Inside(w)->cmdEditIMG, Qt::LeftButton);
        } else {
            pasteAndSave(w, QStringLiteral("Amarillo"));
        }
        DestroyMainWindow();
        w = nullptr;
        CloseAllDAO();
        a.kill();
        a.waitForFinished();

        Write expected{other, after, {}, QStringLiteral("vieja")};
        checkAfterKill(expected, QStringLiteral("A detenida tras guardar"));
        QCOMPARE(descriptionsOf(125), after);
    }
};

// A power cut a moment after a save said it was done: the write runs on an ext4 volume of its
// own (a loop device), whose disk is copied as it stands, nothing synced, once the write ended;
// the copy, mounted again (its journal replayed), must hold the save whole. Needs root and loop
// devices: runs under MIRVOTEST_POWERCUT=1 (scripts/killtable sets it).
class PowerCut : public KillTable {
    Q_OBJECT
private slots:
    void savedWriteSurvives_data() { addWrites({QStringLiteral("foto"), QStringLiteral("eliminar media"), QStringLiteral("agregar")}); }
    void savedWriteSurvives()
    {
        if (qEnvironmentVariable("MIRVOTEST_POWERCUT") != QLatin1String("1"))
            QSKIP("needs root and loop devices (MIRVOTEST_POWERCUT=1, scripts/killtable)");
        QFETCH(QString, write);
        QTemporaryDir disks;
        const QString image = disks.filePath(QStringLiteral("disco.img"));
        const QString cut = disks.filePath(QStringLiteral("cortado.img"));
        const QString mounted = disks.filePath(QStringLiteral("montado"));
        const QString after = disks.filePath(QStringLiteral("tras-el-corte"));
        QDir().mkpath(mounted);
        QDir().mkpath(after);
        const auto run = [](const QString& program, const QStringList& args) {
            return QProcess::execute(program, args) == 0;
        };
        const auto unmount = qScopeGuard([&] {
            CloseAllDAO();
            // The program made its folder the current one.
            QDir::setCurrent(QDir::tempPath());
            for (const QString& volume : {mounted, after}) {
                QProcess umount; // one already unmounted says so: not shown
                umount.start(QStringLiteral("umount"), {volume});
                umount.waitForFinished();
            }
        });
        QVERIFY(run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("64M"), image}));
        QVERIFY(run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}));
        QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, mounted}));
        prepare();
        QVERIFY(run(QStringLiteral("cp"), {QStringLiteral("-a"), QDir::cleanPath(AppFolder()), mounted + QStringLiteral("/home")}));
        QVERIFY(run(QStringLiteral("sync"), {}));
        qputenv("MIRVO_HOME", (mounted + QStringLiteral("/home")).toLocal8Bit());
        ResetAppFolder();
        const ChildRun saved = runChild(write, 0);
        // The power goes: the disk as it stands.
        const bool copied = QFile::copy(image, cut);
        run(QStringLiteral("umount"), {mounted});
        QVERIFY2(saved.ended && !saved.killed && saved.calls > 0, qPrintable(saved.output));
        QVERIFY(copied);
        QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), cut, after}));
        qputenv("MIRVO_HOME", (after + QStringLiteral("/home")).toLocal8Bit());
        ResetAppFolder();
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        const Write& expected = writeNamed(write);
        checkAfterKill(expected, QStringLiteral("corte de luz"));
        QCOMPARE(descriptionsOf(125), expected.after);
        if (expected.photoAfter == QLatin1String("nueva")) QVERIFY(near(colourIn(photosFolder() + kPhoto), Qt::yellow));
    }
};

// A folder as earlier versions' faults left it: note 126 lists "126_01.jpg" while its picture
// waits as a new note's; beside note 125's pictures lies one set aside with no record. The start
// deletes neither: the new note's picture takes the name its note lists, the other is kept
// aside and named.
class EarlierLeftovers : public KillTable {
    Q_OBJECT
private slots:
    void keptOrPlaced()
    {
        prepare();
        dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
        db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, "
                                   "Historia, HistoriaT, Imagenes, NoDepurable, PrimeraVez) VALUES (126, 1, ?, '11:00', "
                                   "'N', 'N', ?, False, False)"),
                    0, {QDate(2026, 3, 2), QStringLiteral("126_01.jpg\r\nCian\r\n")});
        db->Close();
        CloseAllDAO();
        const QString waiting = QStringLiteral("nueva-0123456789abcdef_01.jpg");
        const QString aside = QStringLiteral("125_01.jpg.borrando-0123456789ab");
        QVERIFY(filled(Qt::cyan).save(imagesFolder() + waiting, "JPG"));
        QVERIFY(filled(Qt::magenta).save(imagesFolder() + aside, "JPG"));

        mirvotest::boxes().expectMessage(QStringLiteral("Se encontraron imágenes de un trabajo interrumpido que ninguna "
                                                        "nota guardada nombra. Se conservan en la carpeta:\r\n") +
                                         QDir::toNativeSeparators(QDir::cleanPath(imagesFolder() + KeptPicturesFolder())) +
                                         QStringLiteral("\r\n\r\nConservadas/125_01 (borrando-0123456789ab).jpg"));
        QVERIFY(startProgram());
        DestroyMainWindow();
        w = nullptr;
        CloseAllDAO();
        QVERIFY(near(colourIn(imagesFolder() + QStringLiteral("126_01.jpg")), Qt::cyan));
        QVERIFY(near(colourIn(imagesFolder() + KeptPicturesFolder() + QStringLiteral("/125_01 (borrando-0123456789ab).jpg")),
                     Qt::magenta));
        QCOMPARE(workFilesLeft(), QStringList());
    }
};

class KillTablePictures : public KillTable {
    Q_OBJECT
private slots:
    void killAtEachCall_data()
    {
        addWrites({QStringLiteral("agregar"), QStringLiteral("eliminar primera"), QStringLiteral("eliminar media"),
                   QStringLiteral("eliminar última")});
    }
    void killAtEachCall() { KillTable::killAtEachCall(); }
};

class KillTableNotes : public KillTable {
    Q_OBJECT
private slots:
    void killAtEachCall_data() { addWrites({QStringLiteral("describir"), QStringLiteral("nota nueva")}); }
    void killAtEachCall() { KillTable::killAtEachCall(); }
};

class KillTablePhoto : public KillTable {
    Q_OBJECT
private slots:
    void killAtEachCall_data()
    {
        addWrites({QStringLiteral("foto"), QStringLiteral("quitar foto"), QStringLiteral("eliminar mascota")});
    }
    void killAtEachCall() { KillTable::killAtEachCall(); }
};

MIRVO_TEST_CLASS(KillWorker)
MIRVO_TEST_CLASS(KillTablePictures)
MIRVO_TEST_CLASS(KillTableNotes)
MIRVO_TEST_CLASS(KillTablePhoto)
MIRVO_TEST_CLASS(KillTableStart)
MIRVO_TEST_CLASS(KillHeldAfterCommit)
MIRVO_TEST_CLASS(PowerCut)
MIRVO_TEST_CLASS(EarlierLeftovers)
#include "tst_killtable.moc"
