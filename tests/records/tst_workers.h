#pragma once
// Two workers on one program folder: this test executable run again, twice, with a worker class.
// Each worker gets ready (a program starts up), tells the parent, and waits for the signal to
// begin; then both work at once.
#include "platform/sys/appfolder.h"
#include "core/globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

namespace workers {
inline const char* kRaceDb = "MIRVO_RACE_DB";
inline const char* kRaceCount = "MIRVO_RACE_COUNT";
inline const char* kRaceGo = "MIRVO_RACE_GO";
inline const char* kRaceName = "MIRVO_RACE_NAME";
inline const char* kRaceHome = "MIRVO_RACE_HOME";
inline const char* kRaceImages = "MIRVO_RACE_IMAGES"; // set: the workers add images too

// Runs two workers (this executable with the class `worker`, named A and B) on the program
// folder, each told `perProcess` (how many records to add) and `withImages`; gives the sum of the numbers they
// print as "moved=N" (records that had to take another key than the one reserved for them),
// -1 when a worker failed.
inline int runTwoWorkers(const char* worker, int perProcess, bool withImages = false)
{
    const QString go = AppFolder() + QStringLiteral("go");
    QList<QProcess*> workers;
    const auto cleanUp = qScopeGuard([&] {
        for (QProcess* p : workers) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    });
    for (const char* name : {"A", "B"}) {
        auto* p = new QProcess;
        workers << p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kRaceDb), Prog().MainDbPath);
        env.insert(QLatin1String(kRaceHome), AppFolder());
        env.insert(QLatin1String(kRaceCount), QString::number(perProcess));
        env.insert(QLatin1String(kRaceGo), go);
        env.insert(QLatin1String(kRaceName), QLatin1String(name));
        if (withImages) env.insert(QLatin1String(kRaceImages), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // A crashing worker ends at once instead of waiting for a debugger's stack trace.
        p->start(QCoreApplication::applicationFilePath(),
                 {QLatin1String(worker), QStringLiteral("--"), QStringLiteral("-nocrashhandler")});
        if (!p->waitForStarted(10000)) {
            qWarning("worker %s did not start", name);
            return -1;
        }
        // One worker at a time gets ready (a program starts up); then both work at once.
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(go + QLatin1String(name)) && p->state() == QProcess::Running && wait.elapsed() < 60000)
            QThread::msleep(5);
        if (!QFile::exists(go + QLatin1String(name))) {
            p->waitForFinished(5000);
            qWarning("worker %s did not get ready: %s", name, qPrintable(QString::fromLocal8Bit(p->readAll())));
            return -1;
        }
    }
    {
        QFile flag(go);
        if (!flag.open(QIODevice::WriteOnly)) return -1;
    }
    int moved = 0;
    for (QProcess* p : workers) {
        const bool finished = p->waitForFinished(120000);
        const QString output = QString::fromLocal8Bit(p->readAll());
        const qsizetype at = output.indexOf(QLatin1String("moved="));
        if (!finished || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 || at < 0) {
            qWarning("worker %s: %s, exit code %d\n%s",
                     qPrintable(p->processEnvironment().value(QLatin1String(kRaceName))),
                     !finished                                 ? "did not finish"
                     : p->exitStatus() == QProcess::NormalExit ? "ended"
                                                               : "crashed",
                     p->exitCode(), qPrintable(output));
            return -1;
        }
        moved += output.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    }
    return moved;
}

// Waits up to 30 s for a file to appear (another process's signal); false when it did not.
inline bool waitForFile(const QString& path)
{
    QElapsedTimer wait;
    wait.start();
    while (!QFile::exists(path) && wait.elapsed() < 30000)
        QThread::msleep(2);
    return QFile::exists(path);
}

// Tells the parent this worker is ready, then waits for its signal to begin (both workers ready).
inline void waitForGo()
{
    const QString go = qEnvironmentVariable(kRaceGo);
    QFile ready(go + qEnvironmentVariable(kRaceName));
    if (!ready.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(ready.fileName()));
    ready.close();
    waitForFile(go);
}
} // namespace workers
