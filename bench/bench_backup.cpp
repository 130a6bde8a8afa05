// mirvo-bench backup: the incremental folder backup of a whole program folder, side by side
// with rsync.
//
//   first:  into an empty target.
//   second: again, nothing changed.
//   third:  after 1% of the files and the main database were rewritten.
// Ours: the backup window's run (load to end state) under the platform in use, with the source
// and target set as the drive window sets them. Reference: `rsync -a source/ target/` then
// `sync -f target`. Each side has its own target; the tree is read once before timing, and the
// side that goes first alternates over three rounds. After each run of ours the benchmark checks,
// untimed, that the window said "Respaldo completo" without a box and that the copy holds every
// folder and file of the program folder with its bytes and time (as rsync's does); it fails
// otherwise.
//
// The program folder: the clinical database of the db benchmark as MIRVODAT.MDB and FARMACOS.MDB,
// note images of 20 to 300 KB (full 5,000, small 500), pet photos (full 1,000, small 100), nested
// and some empty folders. Built once per scale in the temporary folder.
#include "bench/bench.h"

#include "core/globals.h"
#include "datastore/folderbackup.h"
#include "datastore/frmsetdrives.h"
#include "datastore/frmshowbkp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

namespace {
QString benchRoot(bench::Scale scale)
{
    return QDir::tempPath() + (scale == bench::Scale::Full ? QStringLiteral("/mirvo-bench-backup-full")
                                                           : QStringLiteral("/mirvo-bench-backup-small"));
}

void writeFile(const QString& path, qint64 size, QRandomGenerator& random)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i + 4 <= size; i += 4) {
        const quint32 v = random.generate();
        std::memcpy(bytes.data() + i, &v, 4);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// The program folder, built once; its list of plain files.
QStringList buildProgramFolder(bench::Scale scale, const QString& folder)
{
    const bool full = scale == bench::Scale::Full;
    const QString done = folder + QStringLiteral("/.built");
    if (!QFile::exists(done)) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString db = bench::ClinicalDatabase(scale);
        QFile::copy(db, folder + QStringLiteral("/MIRVODAT.MDB"));
        QFile::copy(db, folder + QStringLiteral("/FARMACOS.MDB"));
        QRandomGenerator random(24);
        const int images = full ? 5000 : 500;
        for (int i = 0; i < images; ++i) {
            const QString sub = folder + QStringLiteral("/Imagenes/%1/%2").arg(i / 500).arg(i / 50 % 10);
            QDir().mkpath(sub);
            writeFile(sub + QStringLiteral("/nota%1.jpg").arg(i), random.bounded(20, 301) * 1024, random);
        }
        const int photos = full ? 1000 : 100;
        QDir().mkpath(folder + QStringLiteral("/Fotos"));
        for (int i = 0; i < photos; ++i)
            writeFile(folder + QStringLiteral("/Fotos/mascota%1.jpg").arg(i), random.bounded(20, 301) * 1024, random);
        for (int i = 0; i < 20; ++i)
            QDir().mkpath(folder + QStringLiteral("/Plantillas/vacía%1/más").arg(i));
        QFile(done).open(QIODevice::WriteOnly);
    }
    QStringList files;
    QProcess find;
    find.start(QStringLiteral("find"), {folder, QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
    for (const QByteArray& line : find.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) files << QString::fromLocal8Bit(line);
    std::sort(files.begin(), files.end());
    return files;
}

// Reads every file once, so both sides start from the same cache.
void readTree(const QStringList& files)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const QString& path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            while (f.read(buffer.data(), buffer.size()) > 0) {
            }
    }
}

// Rewrites 1% of the files and the main database, an hour later than their time before and than
// now (an earlier run may have left times ahead of the clock).
void changeSome(const QStringList& files, const QString& folder, int round)
{
    QStringList changed{folder + QStringLiteral("/MIRVODAT.MDB")};
    for (int i = round; i < files.size(); i += 100)
        changed << files[i];
    for (const QString& path : std::as_const(changed)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite)) continue;
        const QDateTime later = std::max(QFileInfo(path).lastModified(), QDateTime::currentDateTime()).addSecs(3600);
        f.seek(f.size() / 2);
        f.write("changed");
        f.flush();
        f.setFileTime(later, QFileDevice::FileModificationTime);
    }
}

// Boxes answered as in any unattended run, and counted: a complete backup shows none.
class CountingBoxes : public bench::UnattendedBoxes {
public:
    int messageBox(const MessageBoxRequest& r) override
    {
        ++shown;
        return UnattendedBoxes::messageBox(r);
    }
    int shown = 0;
};

[[noreturn]] void failCheck(const QString& what)
{
    std::fprintf(stderr, "backup check failed: %s\n", qPrintable(what));
    std::exit(1);
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd())
        if (fa.read(kChunk) != fb.read(kChunk)) return false;
    return true;
}

// The copy under target holds every folder and file of source (but the side lock files, which
// belong to a moment of work) with its bytes and its time of last change.
void checkCopy(const QString& source, const QString& target)
{
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo from = it.fileInfo();
        const QFileInfo to(target + path);
        if (from.isDir()) {
            if (!to.isDir()) failCheck(QStringLiteral("folder missing: ") + to.filePath());
            continue;
        }
        if (path.endsWith(QLatin1String("-mirvolock"))) continue;
        if (!to.isFile()) failCheck(QStringLiteral("file missing: ") + to.filePath());
        if (to.lastModified() != from.lastModified())
            failCheck(QStringLiteral("time differs: ") + to.filePath());
        if (!sameBytes(path, to.filePath())) failCheck(QStringLiteral("bytes differ: ") + to.filePath());
        ++files;
    }
    if (files == 0) failCheck(QStringLiteral("nothing to compare in ") + source);
}

double ours(const QString& source, const QString& target, CountingBoxes& boxes)
{
    SetBackupSourceAndTarget(source + QLatin1Char('/'), target);
    Prog().MainDbPath = source + QStringLiteral("/MIRVODAT.MDB");
    Prog().FarmacosDbPath = source + QStringLiteral("/FARMACOS.MDB");
    Prog().CancelFlag = false;
    const int boxesBefore = boxes.shown;
    QString outcome;
    const double ms = bench::TimeMs([&] {
        FrmShowBkp window;
        window.Form_Load();
        outcome = window.fraCopy->title();
    });
    if (outcome != QLatin1String("Respaldo completo") || boxes.shown != boxesBefore)
        failCheck(QStringLiteral("the window ended with \"%1\" and %2 boxes").arg(outcome).arg(boxes.shown - boxesBefore));
    checkCopy(source, target);
    return ms;
}

double reference(const QString& source, const QString& target)
{
    return bench::TimeMs([&] {
        QProcess::execute(QStringLiteral("rsync"), {QStringLiteral("-a"), source + QLatin1Char('/'), target + QLatin1Char('/')});
        QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), target});
    });
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int runBackup(bench::Scale scale)
{
    const QString root = benchRoot(scale);
    const QString source = root + QStringLiteral("/home/ana/Mirvo");
    const QString oursTarget = root + QStringLiteral("/ours");
    const QString refTarget = root + QStringLiteral("/ref");
    const QStringList files = buildProgramFolder(scale, source);
    CountingBoxes boxes;
    SetBoxHost(&boxes);
    bench::ContinuingWindows windows;
    SetWindowRunner(&windows);
    const QStringList cases{QStringLiteral("backup-first"), QStringLiteral("backup-second"),
                            QStringLiteral("backup-third")};
    QList<QList<double>> oursMs(3), refMs(3);
    for (int round = 0; round < 3; ++round) {
        for (const QString& target : {oursTarget, refTarget}) {
            QDir(target).removeRecursively();
            QDir().mkpath(target);
        }
        readTree(files);
        for (int c = 0; c < 3; ++c) {
            if (c == 2) changeSome(files, source, round);
            const bool oursFirst = (round + c) % 2 == 0;
            if (oursFirst) oursMs[c] << ours(source, oursTarget, boxes);
            refMs[c] << reference(source, refTarget);
            if (!oursFirst) oursMs[c] << ours(source, oursTarget, boxes);
        }
    }
    for (int c = 0; c < 3; ++c)
        bench::Report(cases[c], median(oursMs[c]), median(refMs[c]));
    SetBoxHost(nullptr);
    SetWindowRunner(nullptr);
    return 0;
}
} // namespace

MIRVO_BENCH_SUBCOMMAND("backup", runBackup)
