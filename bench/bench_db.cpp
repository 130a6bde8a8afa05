// mirvo-bench db: the database layer against the same work written directly in SQLite's C API,
// on one MIRVODAT.MDB (100,000 pets and 1,000,000 notes at full scale, 10,000 and 100,000 at
// small scale), built once per scale in the temporary folder with the program's own creation.
//
// Each case runs three times on each side, alternating; the best time of each side is reported.
//
//   walk pets by name: a dynaset on all pets ordered by name, walked to the end reading the
//                      name and key of every row. Reference: the ordered query stepped to the end.
//   FindFirst name:    FindFirst on a pet name in that dynaset (mean of 200 finds). Reference: the
//                      indexed lookup of the same name.
//   LIKE notes:        notes whose plain text matches an accent-blind pattern built by
//                      AccentLikePattern, opened as a snapshot and walked. Reference: SQLite's own
//                      LIKE '%...%' over the same rows (ASCII case folding, not accent-blind).
//   insert notes:      10,000 notes added through a recordset in one transaction. Reference:
//                      one prepared INSERT in a transaction.
#include "bench/bench.h"

#include "core/globals.h"
#include "core/texttools.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

// The words of the generated notes, drawn with equal chance. "ecocardiograma" and "recomendado"
// must stay in the list, because the LIKE case searches for the two side by side. With 95 words a
// given pair of neighbours is that phrase once in 9,025, which makes about 690 matching notes
// among 100,000.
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
                              "conjuntivitis",
                              "colirio",
                              "parvovirus",
                              "moquillo",
                              "leptospira",
                              "garrapatas",
                              "ictericia",
                              "hematología",
                              "química",
                              "sanguínea",
                              "ultrasonido",
                              "ovariohisterectomía",
                              "castración"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// The names must stay distinct, since petName tells pets apart by name and number alone. Some
// begin with accented capitals, so the ordered walk also meets names outside ASCII.
const char* const kNames[] = {"Rex",      "Misi",   "Toby",    "Kira",   "Bruno",  "Luna",  "Max",    "Nala",
                              "Rocky",    "Canela", "Pelusa",  "Chispa", "Ñoño",   "Ámbar", "Simba",  "Lola",
                              "Firulais", "Coco",   "Manchas", "Tom",    "Bombón", "Húsar", "Índigo", "Óscar"};
constexpr int kNameCount = int(sizeof(kNames) / sizeof(kNames[0]));

// Takes its words one after another from rng, so the text depends on the generator's state at the
// call. words must be at least 1, because the first letter is capitalised without a check for an
// empty string.
QString sentence(QRandomGenerator& rng, int words)
{
    QString s;
    for (int i = 0; i < words; ++i) {
        if (i) s += QLatin1Char(' ');
        s += QString::fromUtf8(kWords[rng.bounded(kWordCount)]);
    }
    s[0] = s[0].toUpper();
    return s + QLatin1Char('.');
}

// The remainder picks the name and the quotient the number, so no two indexes share a result: 49
// gives "Misi 2" (49 % 24 = 1, 49 / 24 = 2). The FindFirst case calls this again to get names that
// are in the table, so a change here needs a freshly built database.
QString petName(int i)
{
    // Unique names of at most 21 characters: a pet name and a number.
    return QString::fromUtf8(kNames[i % kNameCount]) + QLatin1Char(' ') + QString::number(i / kNameCount);
}

// A plain SQLite connection for the reference side and for filling the tables, closed when it
// leaves scope. Statements from prepare belong to the caller and must be finalised first, since
// sqlite3_close refuses to close a connection that still has some.
struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const QString& path)
    {
        // Without SQLITE_OPEN_CREATE the file has to exist already, so the database is created
        // before a Raw is made on it.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Raw() { sqlite3_close(db); }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
        return st;
    }
};

// Binds s as parameter i, counted from 1. SQLITE_TRANSIENT makes SQLite take its own copy, which
// is needed because u is gone before the statement is stepped. The length is in bytes, not
// characters: "Café" has 4 characters and 5 bytes.
void bindText(sqlite3_stmt* st, int i, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Returns the path of the database for this scale and fills it first if there is no finished one.
// A build also leaves Prog().MainDbPath pointing at the new file.
QString database(bench::Scale scale)
{
    const bool full = scale == bench::Scale::Full;
    const int pets = full ? 100000 : 10000;
    const int notes = full ? 1000000 : 100000;
    const QString folder = QDir::tempPath() + QStringLiteral("/mirvo-bench-db-") + (full ? "full" : "small");
    const QString path = folder + QStringLiteral("/MIRVODAT.MDB");
    // The marker file is created last, so a build that was cut short has none and is started over
    // from an empty folder. Only existence is tested: after a change to the word lists, the counts
    // or the schema, the folder must be deleted to get new data.
    if (QFile::exists(folder + QStringLiteral("/complete")) && QFile::exists(path)) return path;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::fprintf(stderr, "building %d pets and %d notes in %s ...\n", pets, notes, qPrintable(path));
    // CreateMainDbase takes no path, so the program's setting has to name the new file before the
    // call.
    Prog().MainDbPath = path;
    CreateMainDbase();
    // Done before the raw connection opens, so the database layer holds no connection to the file
    // while the rows are written.
    dao::CloseAllDatabases();
    // A fixed seed repeats the same sequence in each build. Values are taken in turn, so an extra
    // draw anywhere below shifts everything after it.
    QRandomGenerator rng(20261212);
    Raw raw(path);
    // One transaction covers pets and notes; otherwise each INSERT would commit by itself, which
    // is far slower over a million rows.
    raw.exec("BEGIN");
    sqlite3_stmt* pet = raw.prepare("INSERT INTO Identificacion (Mascotas, BirthDate, Sexo, Especie, Raza, Color, "
                                    "Peso, Propietario, Domicilio, Tel, NoDepurable) VALUES (?,?,?,?,?,?,?,?,?,?,0)");
    // IDPac is not set here. The notes below draw keys from 1 to pets, so they count on the new
    // table numbering its rows from 1.
    for (int i = 0; i < pets; ++i) {
        // A stepped statement must be reset before it takes new values; on the first pass this
        // does nothing.
        sqlite3_reset(pet);
        bindText(pet, 1, petName(i));
        // Offsets run from 0 to 6999 days, so dates fall between 2005-01-01 and 2024-03-01.
        bindText(pet, 2, QDate(2005, 1, 1).addDays(rng.bounded(7000)).toString(QStringLiteral("yyyy-MM-dd")));
        bindText(pet, 3, rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("H"));
        // bounded(3) gives 0, 1 or 2 and only 0 is false, so about two pets in three are "Canino".
        bindText(pet, 4, rng.bounded(3) ? QStringLiteral("Canino") : QStringLiteral("Felino"));
        bindText(pet, 5, QStringLiteral("Mestizo"));
        bindText(pet, 6, QStringLiteral("Café"));
        bindText(pet, 7, QString::number(1 + rng.bounded(40)));
        bindText(pet, 8, QStringLiteral("Propietario Núñez %1").arg(i));
        bindText(pet, 9, QStringLiteral("Calle Hidalgo %1, Col. Centro").arg(rng.bounded(900)));
        // The upper bound is excluded, and both limits keep the number at eight digits.
        bindText(pet, 10, QStringLiteral("55 %1").arg(rng.bounded(10000000, 99999999)));
        if (sqlite3_step(pet) != SQLITE_DONE) std::fprintf(stderr, "pet insert failed: %s\n", sqlite3_errmsg(raw.db));
    }
    sqlite3_finalize(pet);
    sqlite3_stmt* note = raw.prepare("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, "
                                     "Historia, HistoriaT, Diagnostico, Tratamiento, NoDepurable, PrimeraVez) "
                                     "VALUES (?,?,?,?,?,?,?,?,0,0)");
    // Keys start at 1 and end at notes. The insert case relies on this: it expects no note 0 and
    // none from 50000000 up.
    for (int i = 1; i <= notes; ++i) {
        // The first sentence has 20 to 69 words and the second 10 to 29, so a note has 30 to 98.
        const QString text =
            sentence(rng, 20 + rng.bounded(50)) + QLatin1Char(' ') + sentence(rng, 10 + rng.bounded(20));
        sqlite3_reset(note);
        sqlite3_bind_int(note, 1, i);
        // Pets are drawn at random, so they average ten notes each but the number varies from pet
        // to pet.
        sqlite3_bind_int(note, 2, 1 + rng.bounded(pets));
        bindText(note, 3, QDate(2015, 1, 1).addDays(rng.bounded(3650)).toString(QStringLiteral("yyyy-MM-dd")));
        // Both parts are padded to two digits, giving times from 08:00 to 19:59.
        bindText(note, 4,
                 QStringLiteral("%1:%2")
                     .arg(8 + rng.bounded(12), 2, 10, QLatin1Char('0'))
                     .arg(rng.bounded(60), 2, 10, QLatin1Char('0')));
        // Historia gets the text inside RTF markup and HistoriaT the same text bare; the LIKE case
        // searches only the bare one.
        bindText(note, 5, QStringLiteral("{\\rtf1\\ansi\\f0\\fs20 ") + text + QStringLiteral("\\par }"));
        bindText(note, 6, text);
        bindText(note, 7, sentence(rng, 4));
        bindText(note, 8, sentence(rng, 10));
        if (sqlite3_step(note) != SQLITE_DONE) std::fprintf(stderr, "note insert failed: %s\n", sqlite3_errmsg(raw.db));
        // Shows progress at full scale only, as the small build ends at 100,000 notes.
        if (i % 200000 == 0) std::fprintf(stderr, "  %d notes\n", i);
    }
    sqlite3_finalize(note);
    raw.exec("COMMIT");
    // Opening for writing is enough to create the empty marker. It has to follow COMMIT, or an
    // interrupted build could pass for a finished one.
    QFile done(folder + QStringLiteral("/complete"));
    done.open(QIODevice::WriteOnly);
    return path;
}

// The best of a few alternating runs of each side: the machine's other work only ever adds
// time, so the shortest run is the closest to the work itself.
constexpr int kRuns = 3;
// Alternates the sides and returns {best ours, best reference}: 5, 4, 6 ms against 3, 3.5, 2.9 ms
// gives {4, 2.9}. `between` runs untimed after each single run, not once per pair, so that both
// sides start from the same table contents. The functions are called repeatedly and must reset
// their own counters.
std::pair<double, double> bestOf(const std::function<void()>& ours, const std::function<void()>& reference,
                                 const std::function<void()>& between = {})
{
    double bestOurs = 1e300, bestReference = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        bestOurs = std::min(bestOurs, bench::TimeMs(ours));
        if (between) between();
        bestReference = std::min(bestReference, bench::TimeMs(reference));
        if (between) between();
    }
    return {bestOurs, bestReference};
}

// Runs the four cases in a fixed order: the FindFirst case searches the dynaset left open by the
// walk. Results that differ between the sides are reported on stderr and do not change the return
// value; a VbError ends the run with 1.
int runDb(bench::Scale scale)
{
    const QString path = database(scale);
    const bool full = scale == bench::Scale::Full;
    // Must equal the number of pets that database() writes for the scale, since names and keys are
    // drawn from this range.
    const int pets = full ? 100000 : 10000;
    try {
        dao::DatabasePtr db = dao::OpenDatabase(path);
        // A second connection to the same file, which also removes the inserted notes between
        // runs. Each side must therefore commit its writes before the other one writes.
        Raw raw(path);

        // Walk all pets ordered by name.
        dao::RecordsetPtr rs;
        std::vector<dao::RecordsetPtr> spent; // earlier runs' recordsets, freed after the timing
        // Adding key and name length makes both sides really read the two values and gives a
        // figure to compare: key 2 with "Misi 0" adds 2 + 6 = 8. The sum is the same in any order,
        // so it shows missing rows but not a different sorting.
        long long sumOurs = 0, sumRaw = 0;
        const auto [walkOurs, walkRaw] = bestOf(
            [&] {
                sumOurs = 0;
                // Keeps the previous run's recordset alive, so that freeing its rows is not
                // counted in this run. The last one stays in rs for the FindFirst case.
                if (rs) spent.push_back(rs);
                rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Identificacion ORDER BY Mascotas"),
                                       dao::dbOpenDynaset);
                for (; !rs->IsEOF(); rs->MoveNext())
                    sumOurs += rs->Value(QStringLiteral("IDPac")).toInt() +
                               rs->Value(QStringLiteral("Mascotas")).toString().size();
            },
            [&] {
                sumRaw = 0;
                sqlite3_stmt* st = raw.prepare("SELECT * FROM Identificacion ORDER BY Mascotas COLLATE NOCASE");
                // Columns are read by position, so IDPac and Mascotas must remain the first two of
                // the table.
                while (sqlite3_step(st) == SQLITE_ROW)
                    sumRaw += sqlite3_column_int(st, 0) +
                              QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                                sqlite3_column_bytes(st, 1))
                                  .size();
                sqlite3_finalize(st);
            });
        spent.clear();
        if (sumOurs != sumRaw) std::fprintf(stderr, "walk results differ: %lld %lld\n", sumOurs, sumRaw);
        bench::Report(QStringLiteral("walk_pets_by_name"), walkOurs, walkRaw);

        // FindFirst on a name.
        const int finds = 200;
        // All targets come from indexes below pets, so each name exists and 200 hits are expected
        // on both sides. A name drawn twice is searched and counted twice.
        QStringList targets;
        QRandomGenerator rng(7);
        for (int i = 0; i < finds; ++i)
            targets << petName(int(rng.bounded(pets)));
        int foundOurs = 0, foundRaw = 0;
        const auto [findOurs, findRaw] = bestOf(
            [&] {
                foundOurs = 0;
                for (const QString& name : targets) {
                    // The name is passed as a parameter, as on the reference side, so no quoting
                    // is needed.
                    rs->FindFirst(QStringLiteral("Mascotas = ?"), {name});
                    foundOurs += rs->NoMatch() ? 0 : 1;
                }
            },
            [&] {
                foundRaw = 0;
                // Prepared once per run and reused for all 200 names; the preparation is part of
                // the measured time.
                sqlite3_stmt* st = raw.prepare("SELECT IDPac FROM Identificacion WHERE Mascotas = ? COLLATE NOCASE");
                for (const QString& name : targets) {
                    sqlite3_reset(st);
                    bindText(st, 1, name);
                    foundRaw += sqlite3_step(st) == SQLITE_ROW ? 1 : 0;
                }
                sqlite3_finalize(st);
            });
        if (foundOurs != finds || foundRaw != finds)
            std::fprintf(stderr, "finds missed: %d and %d of %d\n", finds - foundOurs, finds - foundRaw, finds);
        // Times are per find: a run of 50 ms is reported as 0.25. Report prints two decimals, so a
        // total of 0.4 ms shows as 0.00, yet the ratio is still worked out from the unrounded
        // values.
        bench::Report(QStringLiteral("findfirst_name_each"), findOurs / finds, findRaw / finds);
        rs->Close();

        // Accent-blind LIKE over the notes' plain text.
        const QString pattern =
            QStringLiteral("*") + AccentLikePattern(QStringLiteral("ecocardiograma recomendado")) + QStringLiteral("*");
        // The counts should agree although only our pattern is accent-blind, because kWords has no
        // accented variant of either search word. A match at the start of a sentence has a capital
        // E, which SQLite's LIKE folds as well.
        int likeOurs = 0, likeRaw = 0;
        const auto [likeOursMs, likeRawMs] = bestOf(
            [&] {
                likeOurs = 0;
                dao::RecordsetPtr q =
                    db->OpenRecordset(QStringLiteral("SELECT * FROM Historias WHERE HistoriaT LIKE '%1'").arg(pattern),
                                      dao::dbOpenSnapshot);
                // Reading the key fetches a value from each row; note keys start at 1, so each row
                // counts as one.
                for (; !q->IsEOF(); q->MoveNext())
                    likeOurs += q->Value(QStringLiteral("IDHistoria")).toInt() ? 1 : 0;
            },
            [&] {
                likeRaw = 0;
                // A pattern that begins with % cannot use an index, so SQLite reads the text of
                // all notes. Column 0 has to be IDHistoria for the count below.
                sqlite3_stmt* st =
                    raw.prepare("SELECT * FROM Historias WHERE HistoriaT LIKE '%ecocardiograma recomendado%'");
                while (sqlite3_step(st) == SQLITE_ROW)
                    likeRaw += sqlite3_column_int(st, 0) ? 1 : 0;
                sqlite3_finalize(st);
            });
        if (likeOurs != likeRaw) std::fprintf(stderr, "LIKE results differ: %d %d\n", likeOurs, likeRaw);
        bench::Report(QStringLiteral("like_notes_text"), likeOursMs, likeRawMs);

        // 10,000 notes inserted in one transaction (and taken out again after each run).
        const int inserts = 10000;
        // Far above the largest note key (1,000,000), so the new keys 50000000 to 50009999 hit no
        // existing note. The DELETE between runs repeats this number as a literal; change both
        // together.
        const int base = 50000000;
        // The texts are made before the timing starts, so neither side is charged for building
        // them and both insert the same ones.
        QRandomGenerator trng(11);
        QStringList texts;
        for (int i = 0; i < inserts; ++i)
            texts << sentence(trng, 40);
        const auto [insertOurs, insertRaw] = bestOf(
            [&] {
                db->BeginTrans();
                // No note has key 0, so the recordset opens empty and serves only to add rows.
                dao::RecordsetPtr n = db->OpenRecordset(QStringLiteral("SELECT * FROM Historias WHERE IDHistoria = 0"),
                                                        dao::dbOpenDynaset);
                for (int i = 0; i < inserts; ++i) {
                    n->AddNew();
                    n->SetValue(QStringLiteral("IDHistoria"), base + i);
                    // There are at least as many pets as inserts at both scales, so each new note
                    // goes to a different pet.
                    n->SetValue(QStringLiteral("IDPac"), 1 + i % pets);
                    n->SetValue(QStringLiteral("FechaDeLaHistoria"), QDate(2026, 12, 12));
                    n->SetValue(QStringLiteral("HoraDeLaHistoria"), QStringLiteral("10:30"));
                    n->SetValue(QStringLiteral("HistoriaT"), texts[i]);
                    n->SetValue(QStringLiteral("NoDepurable"), false);
                    n->Update();
                }
                // Committing belongs to the measured work on both sides. It also has to happen
                // here, because the cleanup runs on the other connection and can only delete
                // committed rows.
                db->CommitTrans();
            },
            [&] {
                raw.exec("BEGIN");
                sqlite3_stmt* st = raw.prepare("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, "
                                               "HoraDeLaHistoria, HistoriaT, NoDepurable) VALUES (?,?,?,?,?,0)");
                for (int i = 0; i < inserts; ++i) {
                    sqlite3_reset(st);
                    sqlite3_bind_int(st, 1, base + i);
                    sqlite3_bind_int(st, 2, 1 + i % pets);
                    // Formats the date by hand, as the database build does; our side hands over a
                    // QDate and leaves the conversion to the recordset.
                    bindText(st, 3, QDate(2026, 12, 12).toString(QStringLiteral("yyyy-MM-dd")));
                    bindText(st, 4, QStringLiteral("10:30"));
                    bindText(st, 5, texts[i]);
                    sqlite3_step(st);
                }
                sqlite3_finalize(st);
                raw.exec("COMMIT");
            },
            [&] { raw.exec("DELETE FROM Historias WHERE IDHistoria >= 50000000"); });
        bench::Report(QStringLiteral("insert_10000_notes"), insertOurs, insertRaw);
        db->Close();
    } catch (const VbError& e) {
        // Errors thrown by the database layer end up here; SQLite calls on the raw connection
        // report through return codes and never arrive this way.
        std::fprintf(stderr, "error %d: %s\n", e.number(), e.what());
        return 1;
    }
    return 0;
}

} // namespace

// Gives other subcommands the path of the shared file itself, not of a copy. A caller that changes
// the data should copy it first, as the backup benchmark does, or later runs will measure the
// altered database.
QString bench::ClinicalDatabase(Scale scale) { return database(scale); }

// Registers runDb under the command-line word "db" before Run looks it up. The macro builds a
// variable name from the function's name, so the second argument must be a plain identifier.
MIRVO_BENCH_SUBCOMMAND("db", runDb)
