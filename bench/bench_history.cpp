// mirvo-bench history: the main window's keys that show one pet's rows or every pet's, on the
// clinical database of the db benchmark (full: 100,000 pets and 1,000,000 notes; small: 10,000
// and 100,000), side by side with the same rows read through SQLite's C API.
//
//   history:  the toolbar's "Historias" key on a pet with 10 notes, from the key to its latest
//             note shown with the date list and count, against the indexed SELECT of that pet's
//             notes in date and time order, every field read. Best of ten rounds each side.
//   history_full_vs_small (full scale only): the key's time on the full file against the same
//             key on the small file, measured in the same run.
//   directory: the owners directory (key "Reporte" of the pet search panel: the pets with an
//             owner, written as a table of a new document) against one SQLite query of the same
//             rows made into the same document by the same writer. Best of three rounds.
// Each round checks that it did the whole work: the pet's ten notes listed and counted, the
// document holding one row per pet with an owner and its header.
#include "bench/bench.h"

#include "core/documents.h"
#include "core/globals.h"
#include "core/options.h"
#include "platform/db/dao.h"
#include "platform/sys/desktopopen.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/documentwriter.h"
#include "records/frmhistoria.h"
#include "records/ownersdirectory.h"
#include "records/programrun.h"
#include "tests/support/mainwindowaccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>
#include <sqlite3.h>

namespace {

sqlite3* openReadOnly(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return db;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// A pet with exactly `notes` notes: its key and name.
std::pair<qlonglong, QString> petWithNotes(sqlite3* db, int notes)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT IDPac, Mascotas FROM Identificacion WHERE IDPac = (SELECT IDPac FROM Historias "
                       "GROUP BY IDPac HAVING count(*) = ? LIMIT 1)",
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, notes);
    if (sqlite3_step(st) != SQLITE_ROW) fail("no pet with that many notes");
    const std::pair<qlonglong, QString> pet{
        sqlite3_column_int64(st, 0), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))};
    sqlite3_finalize(st);
    return pet;
}

// The pet's notes through the index of their pet's key, every field read: how many.
int petNotesReference(sqlite3* db, qlonglong pet)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT * FROM Historias WHERE IDPac = ? ORDER BY FechaDeLaHistoria, HoraDeLaHistoria", -1,
                       &st, nullptr);
    sqlite3_bind_int64(st, 1, pet);
    int rows = 0;
    qsizetype bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            bytes += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))).size();
        ++rows;
    }
    sqlite3_finalize(st);
    return bytes > 0 ? rows : 0;
}

struct HistoryTimes {
    double ours = 1e300, reference = 1e300;
};

// The Hist key on a pet with ten notes of the program folder's database, side by side with the
// reference; the program is left stopped.
HistoryTimes measureHistory(const QString& folder)
{
    bench::UseProgramFolder(folder);
    bench::StartProgram();
    FrmHistoria* w = MainWindow();
    sqlite3* raw = openReadOnly(Prog().MainDbPath);
    const auto [pet, name] = petWithNotes(raw, 10);
    std::fprintf(stderr, "pet %lld (%s) in %s\n", pet, qPrintable(name), qPrintable(folder));
    HistoryTimes best;
    for (int round = 0; round < 10; ++round) {
        Inside(w)->datID->Recordset()->FindFirst(QStringLiteral("IDPac = ") + QString::number(pet));
        best.ours = std::min(best.ours, bench::TimeMs([&] { w->Toolbar_ButtonClick(QStringLiteral("Hist")); }));
        if (Inside(w)->lblNameHist->text() != name || Inside(w)->lblNumHist->text() != QLatin1String("10") ||
            Inside(w)->cboDate->ListCount() != 10 || Inside(w)->AddingNote)
            fail("the Hist key did not show the pet's ten notes");
        w->Toolbar_ButtonClick(QStringLiteral("ID"));
        int rows = 0;
        best.reference = std::min(best.reference, bench::TimeMs([&] { rows = petNotesReference(raw, pet); }));
        if (rows != 10) fail("the reference did not read the pet's ten notes");
    }
    sqlite3_close(raw);
    bench::StopProgram();
    return best;
}

int runHistory(bench::Scale scale)
{
    bench::UnattendedBoxes boxes(QStringLiteral("No hay registros"));
    bench::ContinuingWindows windows;
    SetBoxHost(&boxes);
    SetWindowRunner(&windows);
    const HistoryTimes times = measureHistory(bench::PreparedProgramFolder(scale, true));
    bench::Report(QStringLiteral("history"), times.ours, times.reference);
    if (scale == bench::Scale::Full) {
        const HistoryTimes small = measureHistory(bench::PreparedProgramFolder(bench::Scale::Small, true));
        bench::Report(QStringLiteral("history_full_vs_small"), times.ours, small.ours);
    }
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}

// ---- Owners directory ----

const QString kHeader = QStringLiteral("Propietario\tTeléfonos\tDomicilio\tMascota");

// The directory's document as the program types it, from the rows given.
void writeDirectory(const QString& table, const QString& path)
{
    WordDocument document;
    TypeOwnersDirectory(document, table);
    document.save(path, DocumentFormat::Rtf);
}

// One query of the pets with an owner, in the pets view's order, made into the document.
void directoryReference(sqlite3* db, const QString& path)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT Propietario, Tel, Domicilio, Mascotas FROM Identificacion WHERE Propietario IS NOT "
                       "NULL AND Propietario <> '' ORDER BY Mascotas COLLATE NOCASE",
                       -1, &st, nullptr);
    QStringList lines{kHeader};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        lines << cells.join(QLatin1Char('\t'));
    }
    sqlite3_finalize(st);
    writeDirectory(lines.join(QStringLiteral("\r\n")), path);
}

int ownersWithPets(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Identificacion WHERE Propietario IS NOT NULL AND Propietario <> ''",
                       -1, &st, nullptr);
    sqlite3_step(st);
    const int count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return count;
}

// The table rows of an RTF document.
int tableRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return int(file.readAll().count("\\row"));
}

int runDirectory(bench::Scale scale)
{
    bench::UnattendedBoxes boxes(QStringLiteral("No hay registros"));
    bench::ContinuingWindows windows;
    SetBoxHost(&boxes);
    SetWindowRunner(&windows);
    QString opened;
    SetDesktopOpener([&](const QUrl& url) {
        opened = url.toLocalFile();
        return true;
    });
    bench::UseProgramFolder(bench::PreparedProgramFolder(scale, true));
    bench::StartProgram();
    SaveSetting(QStringLiteral("Report"), QStringLiteral("DocumentFormat"), QStringLiteral("RTF"));
    FrmHistoria* w = MainWindow();
    sqlite3* raw = openReadOnly(Prog().MainDbPath);
    const int expected = ownersWithPets(raw) + 1;
    const QString referencePath = QDir::tempPath() + QStringLiteral("/mirvo-bench-directory-reference.rtf");
    double ours = 1e300, reference = 1e300;
    for (int round = 0; round < 3; ++round) {
        opened.clear();
        ours = std::min(ours, bench::TimeMs([&] { Inside(w)->cmdReportEmail->click(); }));
        const int rows = tableRows(opened);
        if (rows != expected) {
            std::fprintf(stderr, "ours: %d rows, %d expected (%s)\n", rows, expected, qPrintable(opened));
            return 1;
        }
        QFile::remove(opened);
        Inside(w)->cmdCancelSearchID->click();
        reference = std::min(reference, bench::TimeMs([&] { directoryReference(raw, referencePath); }));
        if (tableRows(referencePath) != expected) fail("the reference's document is not whole");
        QFile::remove(referencePath);
    }
    std::fprintf(stderr, "directory: %d rows\n", expected);
    bench::Report(QStringLiteral("directory"), ours, reference);
    sqlite3_close(raw);
    bench::StopProgram();
    SetDesktopOpener(nullptr);
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("history", runHistory)
MIRVO_BENCH_SUBCOMMAND("directory", runDirectory)
