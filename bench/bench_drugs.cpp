// mirvo-bench drugs: the drug window on a FARMACOS.MDB of 50,000 drugs (full; 2,000 at small)
// with Spanish names and memos, side by side with the same statements stepped through SQLite's
// C API on a connection with the program's collation and LIKE registered.
//
//   reopen:         SetAllFarma (the catalogue re-queried in trade-name order, then the shown
//                   drug found again by its name). Reference: the rows' keys in that order, then
//                   the name's row found by a bound query.
//   list_fill:      the quick search's list of trade names filled from the record view, every
//                   name read (the list itself reads them as it scrolls). Reference: the names
//                   in that order read into a string list.
//   like_descripcion, like_nombrecomercial: the search by field's query for "cilina"
//                   (LIKE '*cilina*') opened as the record view opens it and reached to its last
//                   row. Reference: the same statement stepped to its last row.
//   open_catalogue, recetas: the window opened from the toolbar key until it shows, and
//                   "Recetas" in prescription mode (target: under 300 ms, here against the
//                   reopening's reference).
// Each side is the best of five rounds, the two sides taking turns.
#include "bench/bench.h"

#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/schema.h"
#include "pharmacy/frmfarmacos.h"
#include "platform/db/dao.h"
#include "platform/db/engine_p.h"
#include "platform/sys/appfolder.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "tests/support/drugwindowaccess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <sqlite3.h>

namespace {
constexpr int kRounds = 5;

const char* const kStems[] = {"Amoxi", "Ampi",   "Peni",   "Clari",    "Azitro", "Enro",  "Cipro",  "Doxi", "Metro",
                              "Keto",  "Melo",   "Carpro", "Prednis",  "Dexa",   "Furo",  "Ome",    "Rani", "Ivermec",
                              "Prazi", "Fenben", "Trama",  "Buprenor", "Gaba",   "Mirta", "Clinda", "Cefa"};
const char* const kEndings[] = {"cilina", "xicam", "floxacino", "micina", "zol",    "prazol",  "tidina", "tina",
                                "dona",   "olona", "semida",    "fenol",  "lexina", "pentina", "dol",    "zepam"};
const char* const kWords[] = {"indicado",
                              "para",
                              "el",
                              "tratamiento",
                              "de",
                              "infecciones",
                              "respiratorias",
                              "urinarias",
                              "y",
                              "cutáneas",
                              "en",
                              "perros",
                              "gatos",
                              "dosis",
                              "según",
                              "peso",
                              "vía",
                              "oral",
                              "cada",
                              "horas",
                              "no",
                              "administrar",
                              "durante",
                              "gestación",
                              "lactancia",
                              "puede",
                              "causar",
                              "vómito",
                              "diarrea",
                              "anorexia",
                              "hipersensibilidad",
                              "a",
                              "los",
                              "betalactámicos",
                              "insuficiencia",
                              "renal",
                              "hepática",
                              "reducir",
                              "la",
                              "con",
                              "alimento",
                              "agua",
                              "suspensión",
                              "tabletas",
                              "inyectable",
                              "solución",
                              "pomada",
                              "acción",
                              "prolongada",
                              "analgésico",
                              "antiinflamatorio",
                              "antibiótico",
                              "antiparasitario",
                              "espectro",
                              "amplio",
                              "bacterias"};

QString sentence(QRandomGenerator& random, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QString::fromUtf8(kWords[random.bounded(int(std::size(kWords)))]);
    QString text = out.join(QLatin1Char(' '));
    text[0] = text[0].toUpper();
    return text + QStringLiteral(".");
}

// FARMACOS.MDB with `count` drugs, made once per scale in the temporary folder.
QString drugDatabase(bench::Scale scale)
{
    const int count = scale == bench::Scale::Full ? 50000 : 2000;
    const QString folder = QDir::tempPath() + QStringLiteral("/mirvo-bench-drugs-%1").arg(count);
    const QString path = folder + QStringLiteral("/FARMACOS.MDB");
    if (QFile::exists(folder + QStringLiteral("/complete"))) return path;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::fprintf(stderr, "building %s ...\n", qPrintable(path));
    Prog().FarmacosDbPath = path;
    CreateFarmacosDbase();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Farmacos (NombreComercial, NombreGenerico, Descripcion, Contraindicaciones, "
                       "Presentacion, Laboratorio) VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    QRandomGenerator random(7);
    const auto bindText = [&](int column, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(insert, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    for (int i = 0; i < count; ++i) {
        const QString generic = QString::fromUtf8(kStems[i % std::size(kStems)]) +
                                QString::fromUtf8(kEndings[(i / std::size(kStems)) % std::size(kEndings)]).toLower();
        // Trade names in every case, unique by their number.
        QString trade = generic + QStringLiteral(" %1").arg(i);
        if (i % 3 == 1) trade = trade.toUpper();
        bindText(1, trade);
        bindText(2, generic);
        bindText(3, sentence(random, 20) + QLatin1Char(' ') + sentence(random, 30));
        bindText(4, sentence(random, 25));
        bindText(5, QStringLiteral("Tabletas %1 mg\r\nUna cada %2 horas vía oral\r\n")
                        .arg(50 * (1 + i % 10))
                        .arg(6 + i % 3 * 6));
        if (i % 5 == 0)
            sqlite3_bind_null(insert, 6);
        else
            bindText(6, QStringLiteral("Laboratorios %1").arg(QString::fromUtf8(kStems[i % 7])));
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "cannot build the drug database: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile complete(folder + QStringLiteral("/complete"));
    complete.open(QIODevice::WriteOnly);
    return path;
}

// The reference's connection: plain SQLite with the program's collation and LIKE.
sqlite3* referenceConnection(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    dao::detail::registerFunctions(db);
    return db;
}

// Steps a statement (one text bound, when given) to its last row; the first column of each row
// goes to names when given.
void stepAll(sqlite3* db, const char* sql, const QByteArray& bound = QByteArray(), QStringList* names = nullptr)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (!bound.isNull()) sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        if (names)
            *names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                        sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
}

// The least a reopened record view needs: every row's key in trade-name order.
const char* const kOrderedKeysSql = "SELECT rowid FROM Farmacos ORDER BY NombreComercial COLLATE JETES";

// The drug window run by the benchmark: each opening runs the step given, then closes.
class DrugWindows : public WindowRunner {
public:
    std::function<void(FrmFarmacos*)> step;
    int runModal(QDialog* dialog) override
    {
        dialog->show();
        QCoreApplication::processEvents();
        if (auto* f = qobject_cast<FrmFarmacos*>(dialog); f && step) step(f);
        return QDialog::Rejected;
    }
    void showModeless(QWidget* window) override { window->show(); }
};

void best(double& ms, double candidate) { ms = std::min(ms, candidate); }

int runDrugs(bench::Scale scale)
{
    bench::UnattendedBoxes boxes;
    DrugWindows windows;
    SetBoxHost(&boxes);
    SetWindowRunner(&windows);
    const QString path = drugDatabase(scale);
    Prog().FarmacosDbPath = path;
    Prog().FarmacosDb = dao::OpenDatabase(path);
    QWidget mainStandIn;
    mainStandIn.setGeometry(0, 0, 1024, 740);
    SetFarmacosWindowFactory([&] { return new FrmFarmacos(&mainStandIn); });
    sqlite3* reference = referenceConnection(path);

    double reopenOurs = 1e300, reopenRef = 1e300, fillOurs = 1e300, fillRef = 1e300;
    double descOurs = 1e300, descRef = 1e300, nameOurs = 1e300, nameRef = 1e300;
    double openOurs = 1e300, recetasOurs = 1e300;
    const QString pattern = QStringLiteral("*cilina*");
    const auto searchOurs = [&](const QString& column) {
        dao::RecordsetPtr rs = Prog().FarmacosDb->OpenRecordset(
            QStringLiteral("SELECT * FROM Farmacos WHERE [%1] LIKE ? ORDER BY NombreComercial").arg(column),
            dao::dbOpenDynaset, 0, {pattern});
        if (!rs->IsEOF()) rs->MoveLast();
    };
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer opening;
        windows.step = [&](FrmFarmacos* f) {
            best(openOurs, opening.nsecsElapsed() / 1e6);
            // Shown on a drug in the middle of the catalogue.
            for (int i = 0; i < 5; ++i)
                Inside(f).navigate(DataControl::MoveNext);
            const QString shown = Inside(f)->datFarma->Recordset()->Value(QStringLiteral("NombreComercial")).toString();
            best(reopenOurs, bench::TimeMs([&] { Inside(f).SetAllFarma(); }));
            best(reopenRef, bench::TimeMs([&] {
                     stepAll(reference, kOrderedKeysSql);
                     stepAll(reference, "SELECT rowid FROM Farmacos WHERE NombreComercial = ?", shown.toUtf8());
                 }));
            best(fillOurs, bench::TimeMs([&] {
                     Inside(f)->DBComboFarmaFastSearch->ReFill();
                     Inside(f)->DBComboFarmaFastSearch->ListCount(); // every name read
                 }));
            best(fillRef, bench::TimeMs([&] {
                     QStringList names;
                     stepAll(reference, "SELECT NombreComercial FROM Farmacos ORDER BY NombreComercial COLLATE JETES",
                             QByteArray(), &names);
                 }));
            best(descOurs, bench::TimeMs([&] { searchOurs(QStringLiteral("Descripcion")); }));
            best(descRef, bench::TimeMs([&] {
                     stepAll(reference,
                             "SELECT * FROM Farmacos WHERE Descripcion LIKE ? ORDER BY NombreComercial COLLATE JETES",
                             pattern.toUtf8());
                 }));
            best(nameOurs, bench::TimeMs([&] { searchOurs(QStringLiteral("NombreComercial")); }));
            best(nameRef, bench::TimeMs([&] {
                     stepAll(reference,
                             "SELECT * FROM Farmacos WHERE NombreComercial LIKE ? ORDER BY NombreComercial COLLATE "
                             "JETES",
                             pattern.toUtf8());
                 }));
        };
        Prog().HistoriaState = 1;
        opening.start();
        ShowFarmacosModal();

        windows.step = [&](FrmFarmacos* f) {
            Inside(f).cmdToFarmacos_Click();
            best(recetasOurs, bench::TimeMs([&] { Inside(f).cmdBackToRecipe_Click(); }));
            Inside(f)->FarmaCanClose = true;
        };
        Prog().HistoriaState = 10; // a note's "Receta"
        ShowFarmacosModal();
        Prog().HistoriaState = 1;
    }
    bench::Report(QStringLiteral("reopen"), reopenOurs, reopenRef);
    bench::Report(QStringLiteral("list_fill"), fillOurs, fillRef);
    bench::Report(QStringLiteral("like_descripcion"), descOurs, descRef);
    bench::Report(QStringLiteral("like_nombrecomercial"), nameOurs, nameRef);
    bench::Report(QStringLiteral("open_catalogue"), openOurs, reopenRef);
    bench::Report(QStringLiteral("recetas"), recetasOurs, reopenRef);
    sqlite3_close(reference);
    SetFarmacosWindowFactory(nullptr);
    Prog().FarmacosDb.reset();
    dao::CloseAllDatabases();
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}
} // namespace

MIRVO_BENCH_SUBCOMMAND("drugs", runDrugs)
