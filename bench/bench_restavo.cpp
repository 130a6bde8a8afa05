// mirvo-bench restavo: Restavo's compaction, backup, restore and integrity check of a full
// clinical database, side by side with a reference doing the same work with SQLite's own means
// in the same run.
//
//   compact:   Restavo's compaction (open test and hold, safety copy, compaction into a new
//              file, its check, rename). Reference: exclusive transaction, backup-API safety
//              copy, VACUUM INTO, the same check, rename.
//   backup:    the open test and the checked CPY. Reference: exclusive transaction, a checked
//              backup-API copy.
//   restore:   the open test, the CPY's check, the BK2, the checked database, the checked new
//              CPY. Reference: the same copies through the backup API, with the same checks.
//   integrity: the three passes over pets and notes through recordsets in one transaction.
//              Reference: the same deletions and time rewrites as DELETE and UPDATE statements
//              in one transaction.
//   import:    "Reparar por importación" of the database with ten years of agenda days added,
//              boxes answered unattended. Reference: a new file from the same creator, the old
//              one attached, INSERT ... SELECT of pets, notes and agenda in one transaction, the
//              same check and swap; and ("import-dump") the old file's .dump read by sqlite3
//              into the new one, with the same check and swap. The peak memory of each import
//              above what the program held before it is printed after it.
// Each run works on a fresh copy of the db benchmark's database.
#include "bench/bench.h"
#include "bench/reference.h"
#include "core/shared/notesizelimit.h"

#include "platform/sys/appfolder.h"
#include "platform/sys/copynames.h"
#include "platform/ui/boxes.h"
#include "restavo/engine.h"
#include "restavo/frmrestavo.h"
#include "restavo/integrity.h"
#include "restavo/newdatabase.h"
#include "restavo/repairbyimport.h"
#include "restavo/toolsstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

namespace {
using namespace bench::reference;

void restoreReference(const QString& path)
{
    lockTestRaw(path);
    const QString cpy = BackupCopyName(path, QStringLiteral("CPY"));
    const QString bk2 = BackupCopyName(path, QStringLiteral("BK2"));
    checkRaw(cpy);
    backupRaw(path, bk2 + QStringLiteral(".tmp"));
    replaceRaw(bk2 + QStringLiteral(".tmp"), bk2);
    checkedCopyRaw(cpy, path);
    checkedCopyRaw(bk2, cpy);
}

void integrityReference(const QString& path)
{
    ExecuteInOneTransaction(
        path, {QStringLiteral("DELETE FROM Identificacion WHERE Mascotas IS NULL OR Mascotas = ''"),
               QStringLiteral("DELETE FROM Historias WHERE IDPac IS NULL"),
               QStringLiteral("DELETE FROM Historias WHERE IDPac = 0"),
               QStringLiteral("UPDATE Historias SET HoraDeLaHistoria = '0' || HoraDeLaHistoria "
                              "WHERE HoraDeLaHistoria GLOB '[0-9]:[0-9][0-9]'"),
               QStringLiteral("DELETE FROM Historias WHERE length(Historia) > %1").arg(kMaxNoteRtfLength)});
}

void execRaw(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(60)), error ? error : sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
}

// The db benchmark's database with one agenda day for each of ten years' days.
QString importBase(const QString& base, const QString& folder)
{
    const QString path = folder + QStringLiteral("/import-base.mdb");
    QFile::remove(path);
    if (!QFile::copy(base, path)) std::exit(1);
    execRaw(path, QStringLiteral("WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 3652) "
                                 "INSERT OR IGNORE INTO Agenda (Fecha, Citas) SELECT date('2015-01-01', '+' || n || "
                                 "' days'), '09:00 Consulta de ' || n || char(13) || char(10) || '10:30 Vacuna' FROM d"));
    return path;
}

// The swap every import ends with: the old file kept under a second name, the new one renamed
// over it.
void swapRaw(const QString& built, const QString& work)
{
    const QString kept = QFileInfo(work).absolutePath() + QStringLiteral("/MIRVODAT3.mdb");
    QFile::remove(kept + QStringLiteral(".tmp"));
    if (::link(QFile::encodeName(work).constData(), QFile::encodeName(kept + ".tmp").constData()) != 0) std::exit(1);
    replaceRaw(kept + QStringLiteral(".tmp"), kept);
    replaceRaw(built, work);
}

void importReference(const QString& work)
{
    const QString built = work + QStringLiteral(".ref");
    QFile::remove(built);
    restavo::CreateMainDbase(built);
    const QString pets = QStringLiteral("IDPac, Mascotas, BirthDate, Sexo, Especie, Raza, Color, Peso, Propietario, "
                                        "Domicilio, Tel, ProxCita, NoDepurable, Notas, Foto, Aviso");
    const QString notes = QStringLiteral("IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, Historia, HistoriaT, "
                                         "Diagnostico, Tratamiento, Imagenes, NoDepurable, PrimeraVez");
    execRaw(built, QStringLiteral("ATTACH DATABASE '%1' AS old; BEGIN; "
                                  "INSERT INTO Identificacion (%2) SELECT %2 FROM old.Identificacion; "
                                  "INSERT INTO Historias (%3) SELECT %3 FROM old.Historias; "
                                  "INSERT INTO Agenda (Fecha, Citas) SELECT Fecha, Citas FROM old.Agenda; COMMIT")
                           .arg(QString(work).replace("'", "''"), pets, notes));
    checkRaw(built);
    swapRaw(built, work);
}

void dumpReference(const QString& work)
{
    const QString built = work + QStringLiteral(".ref");
    QFile::remove(built);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sqlite3 \"$0\" .dump | sqlite3 \"$1\""),
                                             work, built});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "dump and reload failed: %s\n", shell.readAllStandardError().constData());
        std::exit(1);
    }
    checkRaw(built);
    swapRaw(built, work);
}

// Peak resident memory since the last reset, in MB (Linux).
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}
double peakMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
double currentMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

int runRestavo(bench::Scale scale)
{
    bench::UnattendedBoxes boxes(QStringLiteral("Restaurando: "));
    SetBoxHost(&boxes);
    SetDefaultBoxTitle(QStringLiteral("Restavo"));
    const QString base = bench::ClinicalDatabase(scale);
    const QString folder =
        QDir::tempPath() + QStringLiteral("/mirvo-bench-restavo-%1").arg(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString work = folder + QStringLiteral("/MIRVODAT.MDB");
    const QString cpy = BackupCopyName(work, QStringLiteral("CPY"));
    restavo::Tools().MainDbPath = work;
    // Whole-file work is at the mercy of the disk: several rounds, the two sides taking turns
    // at going first, and the best time of each.
    const int rounds = 3;
    const auto measure = [&](const QString& name, bool withBackup, const std::function<void()>& ourRun,
                             const std::function<void()>& referenceRun) {
        double ours = 1e300, reference = 1e300;
        for (int r = 0; r < 2 * rounds; ++r) {
            const bool ourTurn = (r % 2 == 0) == (r / 2 % 2 == 0);
            fresh(base, work);
            if (withBackup && !QFile::copy(base, cpy)) std::exit(1);
            restavo::Tools().CancelFlag = false;
            if (ourTurn) {
                ours = std::min(ours, bench::TimeMs(ourRun));
                if (restavo::Tools().CancelFlag) std::fprintf(stderr, "%s failed\n", qPrintable(name));
            } else {
                reference = std::min(reference, bench::TimeMs(referenceRun));
            }
        }
        bench::Report(name, ours, reference);
    };
    measure(
        QStringLiteral("compact"), false, [&] { restavo::CompactRepairDbase(work, false, false); },
        [&] { compactReference(work); });
    measure(
        QStringLiteral("backup"), false, [&] { restavo::BackupDbase(work, false); },
        [&] {
            lockTestRaw(work);
            checkedCopyRaw(work, cpy);
        });
    measure(
        QStringLiteral("restore"), true, [&] { restavo::RestoreDbase(work, false); }, [&] { restoreReference(work); });
    measure(
        QStringLiteral("integrity"), false, [&] { restavo::CheckClinicalIntegrity(false); },
        [&] { integrityReference(work); });

    const QString withAgenda = importBase(base, QDir::tempPath());
    bench::UseProgramFolder(folder + QStringLiteral("/import"));
    ResetAppFolder();
    const QString importWork = AppPath(QStringLiteral("MIRVODAT.MDB"));
    restavo::FrmRestavo window;
    double memory = 0;
    const auto ourImport = [&] {
        const double before = currentMemoryMb();
        resetPeakMemory();
        restavo::RepairByImport(window);
        memory = std::max(memory, peakMemoryMb() - before);
        if (!QFile::exists(AppPath(QStringLiteral("MIRVODAT3.mdb")))) std::fprintf(stderr, "import failed\n");
    };
    const auto importCase = [&](const QString& name, const std::function<void()>& referenceRun) {
        double ours = 1e300, reference = 1e300;
        for (int r = 0; r < 2; ++r) {
            fresh(withAgenda, importWork);
            if (r == 0)
                ours = bench::TimeMs(ourImport);
            else
                reference = bench::TimeMs(referenceRun);
        }
        bench::Report(name, ours, reference);
    };
    importCase(QStringLiteral("import"), [&] { importReference(importWork); });
    importCase(QStringLiteral("import-dump"), [&] { dumpReference(importWork); });
    std::printf("import peak memory above the start: %.0f MB\n", memory);
    QFile::remove(withAgenda);
    QDir(folder).removeRecursively();
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("restavo", runRestavo)
