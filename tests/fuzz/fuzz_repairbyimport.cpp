// Fuzz target: "Reparar por importación" on any MIRVODAT.MDB. Every row that a row-by-row read
// of the file finds (each key of each table looked up alone) is in the new file or in the list
// of rows left out; when the import read the file row by row too, a pet is carried under its
// own key (its name marked where another pet had it) and its notes with it, never joined to
// another key; the new file passes SQLite's integrity check; an import that makes no new file
// leaves MIRVODAT.MDB as it was; and SQLite writes nothing outside the program folder.
#include "fuzzsupport.h"
#include "../support/craftedschema.h"
#include "../support/damagedfile.h"
#include "platform/db/dao.h"
#include "platform/db/jetsql.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/endprogram.h"
#include "restavo/frmrestavo.h"
#include "restavo/newdatabase.h"
#include "restavo/repairbyimport.h"
#include "restavo/toolsstate.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cstring>
#include <sqlite3.h>

namespace {
// Keys looked up in each table: the seeds' keys stay well below.
constexpr int KeysRead = 400;
const QString MainDb = QStringLiteral("MIRVODAT.MDB");

// ---- Seeds: clinical databases as the program makes them ------------------------------------

QString note(int key, int pet, int day, const QString& text)
{
    return QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, Historia, "
                          "Diagnostico, Imagenes, NoDepurable, PrimeraVez) VALUES (%1, %2, #%3#, '%4', '%5', 'Dx "
                          "%1', NULL, False, True)")
        .arg(key)
        .arg(pet)
        .arg(QDate(2024, 1, 1).addDays(day).toString(QStringLiteral("MM/dd/yyyy")))
        .arg(QStringLiteral("%1:%2").arg(9 + key % 8, 2, 10, QLatin1Char('0')).arg(key % 60, 2, 10, QLatin1Char('0')))
        .arg(text);
}

// A seed database with statements run on it straight through SQLite (files the program never
// makes: views, triggers, generated columns).
QByteArray seedDatabase(int pets, int notesEach, int textLength, int days, const char* crafted = nullptr)
{
    const QString path = AppFolder() + QStringLiteral("seed.mdb");
    QFile::remove(path);
    restavo::CreateMainDbase(path);
    dao::DatabasePtr db = dao::OpenDatabase(path);
    db->BeginTrans();
    int key = 0;
    for (int pet = 1; pet <= pets; ++pet) {
        db->Execute(QStringLiteral("INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Especie, Aviso, "
                                   "NoDepurable) VALUES (%1, 'Mascota %1', 'Dueño %1', 'Perro', 'Aviso %1', False)")
                        .arg(pet));
        for (int n = 0; n < notesEach; ++n, ++key)
            db->Execute(note(key + 1, pet, key, QStringLiteral("Nota %1 ").arg(key + 1) + QString(textLength, u'x')));
    }
    for (int day = 0; day < days; ++day)
        db->Execute(QStringLiteral("INSERT INTO Agenda (Fecha, Citas) VALUES (#%1#, '10:00 Mascota %2')")
                        .arg(QDate(2024, 5, 1).addDays(day).toString(QStringLiteral("MM/dd/yyyy")))
                        .arg(day + 1));
    db->CommitTrans();
    db->Close();
    if (crafted) {
        sqlite3* raw = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &raw) != SQLITE_OK ||
            sqlite3_exec(raw, crafted, nullptr, nullptr, nullptr) != SQLITE_OK)
            fuzz::Fail(sqlite3_errmsg(raw));
        sqlite3_close(raw);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fuzz::Fail("cannot read a seed");
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(path);
    return bytes;
}

fuzz::Seeds baseSeeds();

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fuzz::Fail("cannot read a seed");
    return f.readAll();
}

// A seed database changed by hand through SQLite (a schema row retyped, a computed field ...).
QByteArray craftedSeed(const QStringList& statements)
{
    const QString path = AppFolder() + QStringLiteral("crafted.mdb");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(seedDatabase(12, 2, 40, 4)) < 0) fuzz::Fail("cannot write a seed");
    out.close();
    if (const QString failure = crafted::Run(path, statements); !failure.isEmpty()) fuzz::Fail(qPrintable(failure));
    const QByteArray bytes = bytesOf(path);
    QFile::remove(path);
    return bytes;
}

// A seed whose table has one leaf page written over by another of its leaves (a misdirected
// write): SQLite scans it without a word, handing those rows twice and the others never.
QByteArray leafOverLeaf(const QByteArray& file, const char* table)
{
    const QString path = AppFolder() + QStringLiteral("leaves.mdb");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) < 0) fuzz::Fail("cannot write a seed");
    out.close();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat WHERE name = ? AND "
                           "pagetype = 'leaf' ORDER BY path", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    QList<int> leaves;
    int pageSize = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        leaves << sqlite3_column_int(st, 0);
        pageSize = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile::remove(path);
    if (leaves.size() < 2) fuzz::Fail("a seed table of one leaf");
    const int from = leaves[leaves.size() / 2 - 1], over = leaves[leaves.size() / 2];
    QByteArray damaged = file;
    damaged.replace(qint64(over - 1) * pageSize, pageSize, file.mid(qint64(from - 1) * pageSize, pageSize));
    return damaged;
}

// A seed where pet 5 was renamed and a new pet then given its old name, with notes, and the
// rename's page never reached the disk (its leaf as before), while the new pet and the name
// index did: two rows of one name, two keys.
QByteArray renameLost(const QByteArray& file)
{
    const QString path = AppFolder() + QStringLiteral("renamed.mdb");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) < 0) fuzz::Fail("cannot write a seed");
    out.close();
    if (const QString failure =
            crafted::Run(path, {QStringLiteral("UPDATE Identificacion SET Mascotas = 'Mascota-5' WHERE IDPac = 5"),
                                QStringLiteral("INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Especie, Aviso, "
                                               "NoDepurable) VALUES (91, 'Mascota 5', 'Luis', 'Gato', 'Aviso', 0)"),
                                QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, "
                                               "HoraDeLaHistoria, Historia) VALUES (1001, 91, '2024-01-04 00:00:00', "
                                               "'10:41', 'Nota de la 91 a'), (1002, 91, '2024-01-05 00:00:00', "
                                               "'10:42', 'Nota de la 91 b')")});
        !failure.isEmpty())
        fuzz::Fail(qPrintable(failure));
    damage::leafBack(path, QStringLiteral("Identificacion"), 5, file);
    const QByteArray bytes = bytesOf(path);
    QFile::remove(path);
    return bytes;
}

fuzz::Seeds seeds()
{
    fuzz::Seeds all = baseSeeds();
    for (const crafted::Craft& craft : crafted::ProgramFileCrafts())
        all.push_back(craftedSeed(craft.statements));
    for (const char* table : {"Identificacion", "Historias", "Agenda", "MSysMirvoIndexes"})
        all.push_back(craftedSeed({QStringLiteral("PRAGMA writable_schema = ON"),
                                   crafted::SchemaEdit(QStringLiteral("type = 'Table'"),
                                                       QStringLiteral("name = '%1'").arg(QLatin1String(table)))}));
    const QByteArray large = seedDatabase(90, 3, 200, 150);
    for (const char* table : {"Identificacion", "Historias", "Agenda"})
        all.push_back(leafOverLeaf(large, table));
    all.push_back(renameLost(large));
    return all;
}

fuzz::Seeds baseSeeds()
{
    return {seedDatabase(6, 2, 20, 3), seedDatabase(30, 2, 300, 8), seedDatabase(3, 1, 5000, 1),
            seedDatabase(4, 2, 20, 2,
                         "ALTER TABLE Identificacion RENAME TO Pets; CREATE VIEW Identificacion AS SELECT * FROM "
                         "Pets UNION ALL SELECT * FROM Pets"),
            seedDatabase(4, 2, 20, 2,
                         "CREATE TRIGGER Wipe AFTER INSERT ON Agenda BEGIN DELETE FROM Historias; END; CREATE "
                         "TRIGGER Wipe2 BEFORE UPDATE ON Identificacion BEGIN DELETE FROM Agenda; END"),
            seedDatabase(4, 2, 20, 2,
                         "ALTER TABLE Historias ADD COLUMN Copia TEXT GENERATED ALWAYS AS (Historia || Historia) "
                         "VIRTUAL; CREATE TABLE Extra (a INTEGER, b TEXT GENERATED ALWAYS AS (a * 2) STORED)")};
}

// ---- Nothing written outside the program folder ---------------------------------------------

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_guard;
QByteArray g_folder;

int guardedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const bool writes = flags & (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (name && writes && std::strncmp(name, g_folder.constData(), size_t(g_folder.size())) != 0) {
        std::fprintf(stderr, "written outside the program folder: %s\n", name);
        fuzz::Fail("a file outside the program folder was opened for writing");
    }
    return g_system->xOpen(g_system, name, file, flags, outFlags);
}

void guardWrites()
{
    g_system = sqlite3_vfs_find(nullptr);
    g_guard = *g_system;
    g_guard.zName = "mirvo-fuzz-guard";
    g_guard.xOpen = guardedOpen;
    sqlite3_vfs_register(&g_guard, 1);
    g_folder = QFile::encodeName(QDir::cleanPath(AppFolder())) + '/';
}

// ---- The row-by-row read --------------------------------------------------------------------

QString textOf(sqlite3_stmt* st, int column)
{
    if (sqlite3_column_type(st, column) == SQLITE_NULL) return QStringLiteral("\x01null");
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

// A row found: its fields as text, by name and by place ("#0" ...).
using Row = QHash<QString, QString>;

// A field of the program's tables, by its name, or by its place where the file's definition
// has the name damaged (the salvage finds it there too).
QString field(const Row& row, const char* name, int place)
{
    const auto named = row.constFind(QLatin1String(name));
    return named != row.cend() ? *named : row.value(QStringLiteral("#%1").arg(place));
}
QString petName(const Row& pet) { return field(pet, "mascotas", 1); }
QString petKey(const Row& pet) { return field(pet, "idpac", 0); }
QString noteKey(const Row& note) { return field(note, "idhistoria", 0); }
QString notePet(const Row& note) { return field(note, "idpac", 1); }
QString noteText(const Row& note) { return field(note, "historia", 4); }
QString dayOf(const Row& day) { return field(day, "fecha", 0); }

struct Connection {
    sqlite3* db = nullptr;
    explicit Connection(const QString& path, bool damaged)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
        // A crafted file cannot make the read itself endless.
        sqlite3_progress_handler(db, 100000, [](void* budget) { return --*static_cast<int*>(budget) < 0 ? 1 : 0; },
                                 &m_budget);
        if (damaged) sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    }
    ~Connection() { sqlite3_close(db); }
    int m_budget = 2000;
};

// Each key of the table looked up alone; the rows that read whole.
QList<Row> rowsOf(sqlite3* db, const char* table)
{
    QList<Row> rows;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT * FROM \"") + table + "\" WHERE rowid = ?";
    if (!db || sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return rows;
    for (int key = 1; key <= KeysRead; ++key) {
        sqlite3_bind_int(st, 1, key);
        if (sqlite3_step(st) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                row.insert(QString::fromUtf8(sqlite3_column_name(st, i)).toLower(), textOf(st, i));
                row.insert(QStringLiteral("#%1").arg(i), textOf(st, i));
            }
            rows << row;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return rows;
}

struct Found {
    QList<Row> pets, notes, days;
};

Found readRowByRow(const QString& path)
{
    Connection c(path, true);
    return {rowsOf(c.db, "Identificacion"), rowsOf(c.db, "Historias"), rowsOf(c.db, "Agenda")};
}

// ---- What the import made -------------------------------------------------------------------

QString folded(const QString& name) { return dao::FoldCase(name); }

// The days as the list and the new file name them: "dd/mm/yyyy" and the stored text's day.
QStringList dayNames(const QString& stored)
{
    if (stored.startsWith(u'\x01')) return {QString()}; // Null
    QStringList names{stored, stored.left(10)};
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    if (day.isValid()) names << day.toString(QStringLiteral("dd/MM/yyyy"));
    return names;
}

struct Made {
    QSet<QString> petNames, noteTexts, days;
    QHash<QString, QString> petNameByKey;      // the key as text, the name folded
    QMultiHash<QString, QString> petOfNoteText; // a note's text, its pet's key
    QSet<QString> listed;                       // "table\tkey"
};

Made readMade()
{
    Made made;
    Connection c(AppFolder() + MainDb, false);
    // Rows may get keys of their own: all are read, whatever their keys.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, "SELECT Mascotas, IDPac FROM Identificacion", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            made.petNames << folded(textOf(st, 0));
            made.petNameByKey.insert(textOf(st, 1), folded(textOf(st, 0)));
        }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(c.db, "SELECT Historia, IDPac FROM Historias", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            made.noteTexts << textOf(st, 0);
            made.petOfNoteText.insert(textOf(st, 0), textOf(st, 1));
        }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(c.db, "SELECT Fecha FROM Agenda", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            for (const QString& name : dayNames(textOf(st, 0)))
                made.days << name;
    sqlite3_finalize(st);
    QFile list(AppFolder() + QStringLiteral("MIRVODAT3 no importados.txt"));
    if (list.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(list.readAll()).split(u'\n'))
            made.listed << line.section(u'\t', 0, 1);
    return made;
}

bool integrityOk(const QString& path)
{
    Connection c(path, false);
    sqlite3_stmt* st = nullptr;
    if (!c.db || sqlite3_prepare_v2(c.db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) return false;
    const bool ok = sqlite3_step(st) == SQLITE_ROW && textOf(st, 0) == QLatin1String("ok");
    sqlite3_finalize(st);
    return ok;
}

// Whether the list names the row of this table and key (a Null key is listed empty, or as the
// default it was carried with).
bool listed(const Made& made, const QString& table, const QString& key)
{
    const QStringList keys = key.startsWith(u'\x01') ? QStringList{QString(), QStringLiteral("0")} : QStringList{key};
    return std::any_of(keys.begin(), keys.end(),
                       [&](const QString& k) { return made.listed.contains(table + u'\t' + k); });
}

// A key a pet keeps as it is (1 to the largest Long).
bool keptKey(const QString& key)
{
    bool ok = false;
    const qint64 k = key.toLongLong(&ok);
    return ok && k >= 1 && k <= 2147483647;
}

// Whether name, folded, is the pet's name or that name marked " (n)" (cut to leave room).
bool sameOrMarked(const QString& name, const QString& pet)
{
    if (name == pet) return true;
    static const QRegularExpression marked(QStringLiteral("^(.*) \\(\\d+\\)$"));
    const auto m = marked.match(name);
    return m.hasMatch() && !m.captured(1).isEmpty() && pet.startsWith(m.captured(1));
}

// Read row by row, each key found whose name another key shares is a pet of its own: carried
// under that key, or listed; its notes carried are with it. (A pet of a name of its own cannot
// be joined; where damage gives one key twice, the lookup and the import may meet either row.)
void checkNeverJoined(const Found& found, const Made& made, const QHash<QString, int>& sameName)
{
    QSet<QString> ownKeys;
    for (const Row& pet : found.pets) {
        const QString key = petKey(pet);
        const QString name = folded(petName(pet));
        if (name.startsWith(u'\x01') || sameName.value(name) < 2) continue;
        if (!keptKey(key) || listed(made, QStringLiteral("Identificacion"), key)) continue;
        if (!made.petNameByKey.contains(key) || !sameOrMarked(made.petNameByKey.value(key), folded(petName(pet)))) {
            std::fprintf(stderr, "pet %s not under its own key (there: %s)\n", qPrintable(key),
                         qPrintable(made.petNameByKey.value(key, QStringLiteral("none"))));
            fuzz::Fail("a pet the file's keys name is joined to another");
        }
        ownKeys << key;
    }
    for (const Row& note : found.notes) {
        const QString pet = notePet(note);
        if (!ownKeys.contains(pet) || listed(made, QStringLiteral("Historias"), noteKey(note))) continue;
        const QList<QString> pets = made.petOfNoteText.values(noteText(note));
        if (!pets.isEmpty() && !pets.contains(pet)) {
            std::fprintf(stderr, "note %s of pet %s carried to pet %s\n", qPrintable(noteKey(note)), qPrintable(pet),
                         qPrintable(pets.first()));
            fuzz::Fail("a note is carried to another pet");
        }
    }
}

// Every row found is carried or listed. Read as it is, a note of a pet whose name another pet
// shares may be merged away as the same note, by design: it is not asked for.
void checkCarried(const Found& found, const Made& made)
{
    QHash<QString, int> sameName;
    QHash<QString, QString> petNameByKey;
    for (const Row& pet : found.pets) {
        const QString name = folded(petName(pet));
        ++sameName[name];
        petNameByKey.insert(petKey(pet), name);
    }
    if (restavo::ImportRun().ReadRowByRow) checkNeverJoined(found, made, sameName);
    for (const Row& pet : found.pets)
        if (!made.petNames.contains(folded(petName(pet))) && !listed(made, QStringLiteral("Identificacion"), petKey(pet)) &&
            !(restavo::ImportRun().ReadRowByRow && made.petNameByKey.contains(petKey(pet)))) {
            std::fprintf(stderr, "pet %s lost\n", qPrintable(petKey(pet)));
            fuzz::Fail("a pet that reads is neither carried nor listed");
        }
    for (const Row& note : found.notes) {
        const QString pet = petNameByKey.value(notePet(note));
        if (sameName.value(pet) > 1 && !restavo::ImportRun().ReadRowByRow) continue;
        if (!made.noteTexts.contains(noteText(note)) && !listed(made, QStringLiteral("Historias"), noteKey(note))) {
            std::fprintf(stderr, "note %s lost; listed: %s\n", qPrintable(noteKey(note)),
                         qPrintable(QStringList(made.listed.begin(), made.listed.end()).join(u'|')));
            fuzz::Fail("a note that reads is neither carried nor listed");
        }
    }
    for (const Row& day : found.days) {
        // A day stored as text that is no day is carried as the layer reads it: not followed.
        const QString stored = dayOf(day);
        if (!stored.startsWith(u'\x01') && !QDate::fromString(stored.left(10), Qt::ISODate).isValid()) continue;
        const QStringList names = dayNames(stored);
        const bool carried = std::any_of(names.begin(), names.end(), [&](const QString& n) {
            return made.days.contains(n) || made.listed.contains(QStringLiteral("Agenda\t") + n);
        });
        if (!carried) {
            std::fprintf(stderr, "day %s lost; made: %s; listed: %s\n", qPrintable(dayOf(day)),
                         qPrintable(QStringList(made.days.begin(), made.days.end()).join(u'|')),
                         qPrintable(QStringList(made.listed.begin(), made.listed.end()).join(u'|')));
            fuzz::Fail("a day that reads is neither carried nor listed");
        }
    }
}

void emptyFolder()
{
    QDir folder(AppFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

restavo::FrmRestavo* g_window = nullptr;
bool g_ended = false;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SetUp(argc, argv, seeds);
    guardWrites();
    SetEndProgramHandler([] { g_ended = true; });
    g_window = new restavo::FrmRestavo;
    g_window->load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    emptyFolder();
    const QByteArray input = fuzz::BytesOf(data, size);
    const QString live = fuzz::WriteProgramFile(MainDb, input);
    const Found found = readRowByRow(live);
    restavo::ResetTools();
    restavo::ImportRun() = restavo::ImportState();
    g_ended = false;
    restavo::RepairByImport(*g_window);
    dao::CloseAllDatabases();

    const bool made = QFile::exists(AppFolder() + QStringLiteral("MIRVODAT3.mdb"));
    if (!made) {
        QFile f(live);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != input) fuzz::Fail("an import that failed changed the file");
        return 0;
    }
    for (const QString& name : QDir(AppFolder()).entryList(QDir::Files | QDir::Hidden))
        if (name.contains(QLatin1String(".partial"))) fuzz::Fail("a temporary file was left behind");
    if (!integrityOk(live)) fuzz::Fail("the new file fails the integrity check");
    checkCarried(found, readMade());
    return 0;
}
