// mirvo-bench output: the owners directory (owner, telephones, address and pet of every pet of
// the db benchmark's database: 100,000 rows of four cells at full scale) inserted at the end of
// a document, turned into a table and written, against the same rows put into a QTextTable
// through a QTextCursor and written by QTextDocumentWriter as OpenDocument Text.
//
//   table odt: ours written as ODT.   table rtf: ours written as RTF.
// Both against the same reference. Each figure is the best of three runs.
#include "bench/bench.h"

#include "platform/ui/documentwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {
QList<QStringList> OwnerRows(const QString& databasePath)
{
    QList<QStringList> rows{{"Propietario", "Teléfonos", "Domicilio", "Mascota"}};
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Propietario, Tel, Domicilio, Mascotas FROM Identificacion ORDER BY Mascotas", -1, &st,
                       nullptr);
    auto text = [&](int column) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return value ? QString::fromUtf8(value) : QString();
    };
    while (st && sqlite3_step(st) == SQLITE_ROW) rows.append({text(0), text(1), text(2), text(3)});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

double Best(const std::function<void()>& fn)
{
    double best = 1e18;
    for (int i = 0; i < 3; ++i) best = std::min(best, bench::TimeMs(fn));
    return best;
}

void Ours(const QList<QStringList>& rows, DocumentFormat format, const QString& path)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList& row : rows) lines.append(row.join('\t'));
    WordDocument document;
    document.setFontName("Arial");
    document.typeText("Mirvo - Reporte");
    document.typeParagraph();
    document.setFontName("Times New Roman");
    document.convertToTable(document.insertAtEnd(lines.join("\r\n")), tablelook::GridWithHeader);
    document.save(path, format);
}

void Reference(const QList<QStringList>& rows, const QString& path)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText("Mirvo - Reporte");
    cursor.insertBlock();
    QTextTable* table = cursor.insertTable(int(rows.size()), 4);
    for (int r = int(rows.size()) - 1; r >= 0; --r)
        for (int c = 3; c >= 0; --c) table->cellAt(r, c).firstCursorPosition().insertText(rows[r][c]);
    QTextDocumentWriter writer(path, "ODF");
    writer.write(&document);
}

int RunOutput(bench::Scale scale)
{
    const QList<QStringList> rows = OwnerRows(bench::ClinicalDatabase(scale));
    std::printf("# %lld rows of four cells\n", static_cast<long long>(rows.size()));
    QTemporaryDir dir;
    const double reference = Best([&] { Reference(rows, dir.filePath("reference.odt")); });
    bench::Report("table odt", Best([&] { Ours(rows, DocumentFormat::Odt, dir.filePath("ours.odt")); }), reference);
    bench::Report("table rtf", Best([&] { Ours(rows, DocumentFormat::Rtf, dir.filePath("ours.rtf")); }), reference);
    return 0;
}
} // namespace

MIRVO_BENCH_SUBCOMMAND("output", RunOutput)
