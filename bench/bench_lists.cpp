// mirvo-bench lists: the consultations of a period on the clinical database of the db benchmark
// (full: 100,000 pets and 1,000,000 notes).
//
//   period_list_one_month: the notes of December 2020 (about 8,000) found by the date search,
//                          then the list button, from the click to the text on the clipboard.
// The reference runs one query through SQLite's C API joining the same notes to their pets,
// formats the same rows (the age text included) and puts the text on the clipboard. Each
// side's best of three alternating runs.
#include "bench/bench.h"

#include "core/agetext.h"
#include "core/globals.h"
#include "platform/sys/clipboard.h"
#include "platform/ui/datacontrol.h"
#include "records/frmhistoria.h"
#include "tests/support/mainwindowaccess.h"
#include "records/programrun.h"
#include "records/searchdialogs.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cstdio>
#include <sqlite3.h>

namespace {

// The date dialog answered at once with December 2020.
class DecemberDialog : public bench::ContinuingWindows {
public:
    int runModal(QDialog* dialog) override
    {
        if (auto* dates = qobject_cast<FrmFindDate*>(dialog)) {
            dates->txtDateStart->setText(QStringLiteral("01/12/2020"));
            dates->txtDateEnd->setText(QStringLiteral("31/12/2020"));
            dates->cmdExec->click();
            return dialog->result();
        }
        return ContinuingWindows::runModal(dialog);
    }
};

QString columnText(sqlite3_stmt* st, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? QString::fromUtf8(text) : QString();
}

// The same list in one joined query; its number of rows.
int referenceList(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT p.Mascotas, p.BirthDate, p.Propietario, h.FechaDeLaHistoria, h.HoraDeLaHistoria, "
                       "h.Diagnostico, h.Tratamiento FROM Historias h LEFT JOIN Identificacion p ON p.IDPac = h.IDPac "
                       "WHERE h.FechaDeLaHistoria BETWEEN '2020-12-01' AND '2020-12-31' "
                       "ORDER BY h.FechaDeLaHistoria, h.HoraDeLaHistoria",
                       -1, &st, nullptr);
    const QChar tab = QLatin1Char('\t');
    const QChar quote = QLatin1Char('"');
    QStringList lines{QStringLiteral("\t\tCONSULTA VETERINARIA"),
                      QStringLiteral("\t\tFecha Inicial: 01/12/2020\tFecha Final: \t31/12/2020"), QString(),
                      QStringLiteral("Mascota\tEdad\tPropietario\tFecha de consulta\tDx Ppal\tTratamiento")};
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QDate born = QDate::fromString(columnText(st, 1).left(10), Qt::ISODate);
        const QDate day = QDate::fromString(columnText(st, 3).left(10), Qt::ISODate);
        lines << columnText(st, 0) + tab + AgeText(born.isValid() ? QVariant(born) : QVariant()) + tab +
                     columnText(st, 2) + tab + day.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") +
                     columnText(st, 4) + tab + quote + columnText(st, 5) + quote + tab + quote + columnText(st, 6) +
                     quote;
        ++rows;
    }
    sqlite3_finalize(st);
    lines[2] = QStringLiteral("\t\tN° Consultas en el periodo:  ") + QString::number(rows);
    lines << QString() << QString();
    Clipboard::Clear();
    Clipboard::SetText(lines.join(QStringLiteral("\r\n")));
    return rows;
}

int runLists(bench::Scale scale)
{
    bench::UnattendedBoxes boxes(QStringLiteral("El Reporte se encuentra en el PORTAPAPELES"));
    DecemberDialog dialogs;
    SetBoxHost(&boxes);
    SetWindowRunner(&dialogs);
    bench::UseProgramFolder(bench::PreparedProgramFolder(scale, true));
    bench::StartProgram();
    FrmHistoria* w = MainWindow();
    w->Toolbar_ButtonClick(QStringLiteral("Hist"));
    Inside(w)->imgSearchDateHist->click();
    if (!Inside(w)->SearchView) {
        std::fprintf(stderr, "the date search found no note\n");
        return 1;
    }
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(Prog().MainDbPath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);

    double ours = 1e300, reference = 1e300;
    int referenceRows = 0;
    for (int i = 0; i < 3; ++i) {
        const auto runOurs = [&] { ours = std::min(ours, bench::TimeMs([&] { Inside(w)->cmdRHist->click(); })); };
        if (i % 2 == 0) runOurs();
        reference = std::min(reference, bench::TimeMs([&] { referenceRows = referenceList(raw); }));
        if (i % 2 == 1) runOurs();
    }
    std::fprintf(stderr, "period_list_one_month: %s notes, reference %d\n", qPrintable(Inside(w)->lblNumHist->text()),
                 referenceRows);
    bench::Report(QStringLiteral("period_list_one_month"), ours, reference);
    sqlite3_close(raw);
    bench::StopProgram();
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("lists", runLists)
