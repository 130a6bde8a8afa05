// mirvo-bench maintenance: compaction and backup of a full clinical database, side by side with
// a reference that does the same work with SQLite's own means in the same run.
//
//   compact: lock test, safety copy, compaction into a new file, check of the new file, rename
//            over the database.  Reference: exclusive open and close, backup API copy,
//            VACUUM INTO, the same check, rename.
//   backup:  lock test, three copies each checked before it replaces the older one.
//            Reference: exclusive open and close, three backup-API copies, the same checks,
//            renames.
// The check is the one the program makes of every copy: the rows of every table counted.
//
// Scale small: 2,000 pets and 20,000 notes; full: 100,000 pets and 1,000,000 notes. The
// database is built once per scale in the temporary folder and reused by later runs.
#include "bench/bench.h"

#include "core/globals.h"
#include "datastore/backup.h"
#include "datastore/compact.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/copynames.h"
#include "platform/ui/boxes.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Boxes are printed and answered OK: the benchmark runs unattended.
class PrintingBoxes : public BoxHost {
public:
    int messageBox(const MessageBoxRequest& r) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.prompt));
        return vb::OK;
    }
    std::optional<QString> inputBox(const InputBoxRequest&) override { return QString(); }
    void beep() override {}
    bool fileDialog(FileDialogRequest&) override { return false; }
    bool fontDialog(FontDialogRequest&) override { return false; }
    bool printerDialog(PrinterDialogRequest&) override { return false; }
};

const char* const kWords[] = {"paciente",
                              "presenta",
                              "vómito",
                              "diarrea",
                              "desde",
                              "hace",
                              "tres",
                              "días",
                              "apetito",
                              "disminuido",
                              "temperatura",
                              "normal",
                              "mucosas",
                              "rosadas",
                              "hidratado",
                              "abdomen",
                              "doloroso",
                              "palpación",
                              "se",
                              "indica",
                              "dieta",
                              "blanda",
                              "y",
                              "control",
                              "en",
                              "una",
                              "semana",
                              "vacuna",
                              "antirrábica",
                              "aplicada",
                              "sin",
                              "complicaciones",
                              "otitis",
                              "externa",
                              "oído",
                              "izquierdo",
                              "limpieza",
                              "gotas",
                              "cada",
                              "doce",
                              "horas",
                              "dermatitis",
                              "alérgica",
                              "pulgas",
                              "baño",
                              "champú",
                              "medicado",
                              "peso",
                              "estable",
                              "revisión",
                              "dental",
                              "sarro",
                              "abundante",
                              "profilaxis",
                              "próxima",
                              "cita",
                              "cachorro",
                              "desparasitado",
                              "cojera",
                              "pata",
                              "trasera",
                              "radiografía",
                              "fractura",
                              "descartada",
                              "reposo",
                              "analgésico",
                              "dueño",
                              "refiere",
                              "tos",
                              "nocturna",
                              "auscultación",
                              "soplo",
                              "leve",
                              "ecocardiograma",
                              "recomendado",
                              "gato",
                              "esterilizado",
                              "herida",
                              "sutura",
                              "retirar",
                              "puntos",
                              "diez",
                              "señora",
                              "López",
                              "niño",
                              "Núñez",
                              "año",
                              "baño",
                              "pequeño"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

QString sentence(QRandomGenerator& rng, int words)
{
    QString s;
    for (int i = 0; i < words; ++i) {
        if (i) s += QLatin1Char(' ');
        s += QString::fromUtf8(kWords[rng.bounded(kWordCount)]);
    }
    s += QLatin1Char('.');
    s[0] = s[0].toUpper();
    return s;
}

// The clinical database of the scale, built with the program's own creation and the layer.
QString baseDatabase(bench::Scale scale)
{
    const bool full = scale == bench::Scale::Full;
    const int pets = full ? 100000 : 2000;
    const int notes = full ? 1000000 : 20000;
    const QString folder = QDir::tempPath() + QStringLiteral("/mirvo-bench-maintenance-") +
                           (full ? QStringLiteral("full") : QStringLiteral("small"));
    const QString path = folder + QStringLiteral("/MIRVODAT.MDB");
    const QString done = folder + QStringLiteral("/complete");
    if (QFile::exists(done) && QFile::exists(path)) return path;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::fprintf(stderr, "building %d pets and %d notes in %s ...\n", pets, notes, qPrintable(path));
    Prog().MainDbPath = path;
    CreateMainDbase();
    QRandomGenerator rng(20240601);
    dao::DatabasePtr db = dao::OpenDatabase(path);
    db->BeginTrans();
    const QString petSql = QStringLiteral("INSERT INTO Identificacion (Mascotas, Especie, Raza, Color, Propietario, "
                                          "Domicilio, Tel, NoDepurable) VALUES (?, ?, ?, ?, ?, ?, ?, True)");
    static const char* const species[] = {"Canino", "Felino", "Ave", "Conejo"};
    for (int i = 1; i <= pets; ++i) {
        db->Execute(petSql, 0,
                    {QStringLiteral("Mascota %1").arg(i), QString::fromLatin1(species[rng.bounded(4)]),
                     QStringLiteral("Mestizo"), QStringLiteral("Café"), QStringLiteral("Propietario Núñez %1").arg(i),
                     QStringLiteral("Calle Hidalgo %1, Col. Centro").arg(rng.bounded(900)),
                     QStringLiteral("55 %1").arg(rng.bounded(10000000, 99999999))});
    }
    const QString noteSql = QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, "
                                           "HoraDeLaHistoria, Historia, HistoriaT, Diagnostico, Tratamiento, "
                                           "NoDepurable, PrimeraVez) VALUES (?, ?, ?, ?, ?, ?, ?, ?, True, False)");
    const QDate first(2015, 1, 1);
    for (int i = 1; i <= notes; ++i) {
        const QString text =
            sentence(rng, 20 + rng.bounded(60)) + QLatin1Char(' ') + sentence(rng, 10 + rng.bounded(30));
        db->Execute(noteSql, 0,
                    {i, 1 + rng.bounded(pets), first.addDays(rng.bounded(3650)),
                     QStringLiteral("%1:%2")
                         .arg(8 + rng.bounded(12), 2, 10, QLatin1Char('0'))
                         .arg(rng.bounded(60), 2, 10, QLatin1Char('0')),
                     QStringLiteral("{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + text +
                         QStringLiteral("\\par }"),
                     text, sentence(rng, 4), sentence(rng, 12)});
        if (i % 100000 == 0) {
            db->CommitTrans();
            db->BeginTrans();
            std::fprintf(stderr, "  %d notes\n", i);
        }
    }
    db->CommitTrans();
    db->Close();
    QFile(done).open(QIODevice::WriteOnly);
    return path;
}

// ---- The reference: SQLite's own means ------------------------------------------------------

sqlite3* openRaw(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void execRaw(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), err ? err : "?");
        std::exit(1);
    }
}

// The same check as the program's: every table's rows counted.
void checkRaw(const QString& path)
{
    sqlite3* db = openRaw(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list, nullptr);
    QStringList tables;
    while (sqlite3_step(list) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const QString& t : tables) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t).toUtf8().constData(), -1, &st,
                           nullptr);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
}

void lockTestRaw(const QString& path)
{
    sqlite3* db = openRaw(path, SQLITE_OPEN_READWRITE);
    execRaw(db, QStringLiteral("BEGIN EXCLUSIVE"));
    execRaw(db, QStringLiteral("COMMIT"));
    sqlite3_close_v2(db);
}

void backupRaw(const QString& from, const QString& to)
{
    QFile::remove(to);
    sqlite3* src = openRaw(from, SQLITE_OPEN_READONLY);
    sqlite3* dst = openRaw(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_close_v2(dst);
    sqlite3_close_v2(src);
}

void replaceRaw(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) std::exit(1);
}

void compactReference(const QString& path)
{
    lockTestRaw(path);
    const QString bak = BackupCopyName(path, QStringLiteral("BAK"));
    backupRaw(path, bak + QStringLiteral(".tmp"));
    replaceRaw(bak + QStringLiteral(".tmp"), bak);
    const QString compacted = path + QStringLiteral(".tmp");
    QFile::remove(compacted);
    sqlite3* db = openRaw(path, SQLITE_OPEN_READWRITE);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
    const QByteArray target = QFile::encodeName(compacted);
    sqlite3_bind_text(st, 1, target.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    checkRaw(compacted);
    replaceRaw(compacted, path);
}

void backupReference(const QString& path, const QString& thirdFolder)
{
    lockTestRaw(path);
    QDir().mkpath(thirdFolder);
    for (const QString& target :
         {BackupCopyName(path, QStringLiteral("CPY")), BackupCopyName(path, QStringLiteral("BK3")),
          CopyNameIn(thirdFolder, path, QStringLiteral("BK4"))}) {
        const QString temporary = target + QStringLiteral(".tmp");
        backupRaw(path, temporary);
        checkRaw(temporary);
        replaceRaw(temporary, target);
    }
}

// ---- The runs -------------------------------------------------------------------------------

void fresh(const QString& base, const QString& work)
{
    const QString folder = QFileInfo(work).absolutePath();
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + QLatin1Char('/') + name);
    if (!QFile::copy(base, work)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(base));
        std::exit(1);
    }
}

int runMaintenance(bench::Scale scale)
{
    PrintingBoxes boxes;
    SetBoxHost(&boxes);
    const QString base = baseDatabase(scale);
    const QString folder = QDir::tempPath() + QStringLiteral("/mirvo-bench-maintenance-work");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/program"));
    QDir().mkpath(folder + QStringLiteral("/documents"));
    qputenv("MIRVO_DOCUMENTS", (folder + QStringLiteral("/documents")).toLocal8Bit());
    const QString work = folder + QStringLiteral("/program/MIRVODAT.MDB");
    const QString thirdFolder = ThirdCopyFolder();
    const int rounds = scale == bench::Scale::Full ? 1 : 3;

    double ours = 1e300, reference = 1e300;
    for (int r = 0; r < rounds; ++r) {
        fresh(base, work);
        ours = std::min(ours, bench::TimeMs([&] { CompactRepairDbase(work, false); }));
        if (Prog().CancelFlag) std::fprintf(stderr, "compaction failed\n");
        fresh(base, work);
        reference = std::min(reference, bench::TimeMs([&] { compactReference(work); }));
    }
    bench::Report(QStringLiteral("compact"), ours, reference);

    ours = reference = 1e300;
    for (int r = 0; r < rounds; ++r) {
        fresh(base, work);
        QDir(thirdFolder).removeRecursively();
        ours = std::min(ours, bench::TimeMs([&] { BackupDbase(work, false); }));
        if (Prog().CancelFlag) std::fprintf(stderr, "backup failed\n");
        fresh(base, work);
        QDir(thirdFolder).removeRecursively();
        reference = std::min(reference, bench::TimeMs([&] { backupReference(work, thirdFolder); }));
    }
    bench::Report(QStringLiteral("backup"), ours, reference);
    QDir(folder).removeRecursively();
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("maintenance", runMaintenance)
