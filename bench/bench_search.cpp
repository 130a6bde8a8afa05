// mirvo-bench search: the pet search panel and the note searches of the main window on the
// clinical database of the db benchmark (full: 100,000 pets and 1,000,000 notes), side by side
// with the same statement run through SQLite's C API with SQLite's own LIKE ('%perez%': ASCII
// case folding, no accent classes) over the same rows.
//
//   pets_owner_perez_age2-5_female: owner contains "perez" (Pérez, PEREZ too), aged 2 to 5, female.
//   pets_name_starts_lun:           name starts with "lun".
//   pets_tel_with_data:             "Que contenga datos" on "Teléfonos".
//   notes_text_otitis_externa:      note text holding "otitis externa".
//   notes_tto_gotas_y_limpieza:     treatment holding "gotas" and "limpieza".
//   notes_dates_december_first:     first visits of December 2020.
// Ours is the window's path: the search button (or icon, its dialog answered at once), the query
// built by the search code opened as the record view opens it and counted to its last row. The
// reference steps the statement to its last row. Each side's best of three alternating runs.
//
// The benchmark's program folder holds a copy of the clinical database where every 40th owner
// is a Pérez (written three ways), some telephones are empty or missing, and every 4th note is a
// first visit.
#include "bench/bench.h"

#include "core/globals.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/ui/datacontrol.h"
#include "records/frmhistoria.h"
#include "tests/support/mainwindowaccess.h"
#include "records/programrun.h"
#include "records/searchdialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cstdio>
#include <sqlite3.h>

namespace {

void adjustDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const char* statements[] = {
        "BEGIN",
        "UPDATE Identificacion SET Propietario = CASE IDPac % 3 WHEN 0 THEN 'José Pérez ' || IDPac "
        "WHEN 1 THEN 'JUAN PEREZ ' || IDPac ELSE 'Ana perez ' || IDPac END WHERE IDPac % 40 = 0",
        "UPDATE Identificacion SET Tel = NULL WHERE IDPac % 7 = 0",
        "UPDATE Identificacion SET Tel = '' WHERE IDPac % 11 = 0",
        "UPDATE Historias SET PrimeraVez = 1 WHERE IDHistoria % 4 = 0",
        "COMMIT",
    };
    for (const char* sql : statements)
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot prepare the search database: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    sqlite3_close(db);
}

// The search dialogs answered at once with the case's terms or dates.
class AnsweringDialogs : public bench::ContinuingWindows {
public:
    QStringList terms;     // up to three; "Y" joins them
    QString from, to;      // the date search, day first
    int runModal(QDialog* dialog) override
    {
        if (auto* find = qobject_cast<FrmFind2*>(dialog)) {
            QLineEdit* boxes[] = {find->txtFind1, find->txtFind2, find->txtFind3};
            QPushButton* joins[] = {find->cmdPlus1, find->cmdPlus2};
            find->txtFind1->setText(terms.value(0));
            for (int i = 1; i < terms.size(); ++i) {
                joins[i - 1]->click();
                boxes[i]->setText(terms.at(i));
            }
            find->cmdFindAny->click();
            return dialog->result();
        }
        if (auto* dates = qobject_cast<FrmFindDate*>(dialog)) {
            dates->txtDateStart->setText(from);
            dates->txtDateEnd->setText(to);
            dates->optSubsecuente[1]->setChecked(true);
            dates->cmdExec->click();
            return dialog->result();
        }
        return ContinuingWindows::runModal(dialog);
    }
};

struct Reference {
    const char* sql;
    QVariantList values;
};

// The statement stepped to its last row, reading each row's key; the number of rows.
int runReference(sqlite3* db, const Reference& reference)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, reference.sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "reference: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    for (int i = 0; i < reference.values.size(); ++i) {
        const QByteArray text = reference.values[i].toString().toUtf8();
        sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    int rows = 0;
    long long keys = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        keys += sqlite3_column_int64(st, 0);
        ++rows;
    }
    sqlite3_finalize(st);
    return keys >= 0 ? rows : 0;
}

struct PetCase {
    const char* name;
    const char* field;
    const char* text;
    QPushButton* FrmHistoriaInternals::*mode;
    int startAge, finishAge; // -1: empty box
    bool female;
    Reference reference;
};

struct NoteCase {
    const char* name;
    QToolButton* FrmHistoriaInternals::*icon;
    QStringList terms;
    QString from, to;
    Reference reference;
};

constexpr int kRuns = 3;

void measure(const QString& name, const std::function<int()>& ours, const std::function<int()>& reference)
{
    double bestOurs = 1e300, bestReference = 1e300;
    int foundOurs = 0, foundReference = 0;
    for (int i = 0; i < kRuns; ++i) {
        const bool oursFirst = i % 2 == 0;
        if (oursFirst) bestOurs = std::min(bestOurs, bench::TimeMs([&] { foundOurs = ours(); }));
        bestReference = std::min(bestReference, bench::TimeMs([&] { foundReference = reference(); }));
        if (!oursFirst) bestOurs = std::min(bestOurs, bench::TimeMs([&] { foundOurs = ours(); }));
    }
    std::fprintf(stderr, "%s: %d found, reference %d\n", qPrintable(name), foundOurs, foundReference);
    bench::Report(name, bestOurs, bestReference);
}

int runSearch(bench::Scale scale)
{
    bench::UnattendedBoxes boxes;
    AnsweringDialogs dialogs;
    SetBoxHost(&boxes);
    SetWindowRunner(&dialogs);
    bench::UseProgramFolder(bench::PreparedProgramFolder(scale, QStringLiteral("search"), adjustDatabase));
    bench::StartProgram();
    FrmHistoria* w = MainWindow();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(Prog().MainDbPath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);

    // The birth dates of pets aged 2 to 5 today, as the panel computes them.
    const QDate today = Today();
    const QString born = QStringLiteral("yyyy-MM-dd");
    const QVariantList twoToFive{today.addYears(-6).addDays(1).toString(born), today.addYears(-2).toString(born)};
    const PetCase pets[] = {
        {"pets_owner_perez_age2-5_female", "Propietario", "perez", nullptr, 2, 5, true,
         {"SELECT * FROM Identificacion WHERE Propietario LIKE '%perez%' AND BirthDate BETWEEN ? AND ? AND "
          "Sexo='H' ORDER BY Mascotas COLLATE NOCASE",
          twoToFive}},
        {"pets_name_starts_lun", "Nombre de Mascota", "lun", &FrmHistoriaInternals::cmdStart, -1, -1, false,
         {"SELECT * FROM Identificacion WHERE Mascotas LIKE 'lun%' ORDER BY Mascotas COLLATE NOCASE", {}}},
        {"pets_tel_with_data", "Teléfonos", "", &FrmHistoriaInternals::cmdWithData, -1, -1, false,
         {"SELECT * FROM Identificacion WHERE Tel IS NOT NULL AND Tel<>'' ORDER BY Mascotas COLLATE NOCASE", {}}},
    };
    Inside(w)->cmdSearchName->click();
    for (const PetCase& c : pets) {
        Inside(w).cmdReset_Click();
        Inside(w)->comboSpecialSearchID->setCurrentIndex(
            Inside(w)->comboSpecialSearchID->findText(QString::fromUtf8(c.field)));
        if (c.mode) ((*Inside(w)).*c.mode)->click();
        if (*c.text) Inside(w)->txtTextToFind->setText(QString::fromUtf8(c.text));
        if (c.startAge >= 0) Inside(w)->txtStartAge->setText(QString::number(c.startAge));
        if (c.finishAge >= 0) Inside(w)->txtFinishAge->setText(QString::number(c.finishAge));
        (c.female ? Inside(w)->optSexFem : Inside(w)->optSexAll)->setChecked(true);
        measure(
            QString::fromUtf8(c.name),
            [&] {
                Inside(w)->cmdSpecialSearchName->click();
                return Inside(w)->IDSearchView ? Inside(w)->datID->Recordset()->RecordCount() : 0;
            },
            [&] { return runReference(raw, c.reference); });
    }
    Inside(w)->cmdCancelSearchID->click();

    const NoteCase notes[] = {
        {"notes_text_otitis_externa", &FrmHistoriaInternals::imgSearchHist, {"otitis externa"}, {}, {},
         {"SELECT * FROM Historias WHERE HistoriaT LIKE '%otitis externa%' ORDER BY FechaDeLaHistoria", {}}},
        {"notes_tto_gotas_y_limpieza", &FrmHistoriaInternals::imgSearchTto, {"gotas", "limpieza"}, {}, {},
         {"SELECT * FROM Historias WHERE (Tratamiento LIKE '%gotas%') AND (Tratamiento LIKE '%limpieza%') ORDER BY "
          "FechaDeLaHistoria",
          {}}},
        {"notes_dates_december_first", &FrmHistoriaInternals::imgSearchDateHist, {}, "01/12/2020", "31/12/2020",
         {"SELECT * FROM Historias WHERE FechaDeLaHistoria BETWEEN '2020-12-01' AND '2020-12-31' AND PrimeraVez=1 "
          "ORDER BY FechaDeLaHistoria,HoraDeLaHistoria",
          {}}},
    };
    w->Toolbar_ButtonClick(QStringLiteral("Hist"));
    if (Inside(w)->AddingNote) {
        std::fprintf(stderr, "the first pet has no note\n");
        return 1;
    }
    for (const NoteCase& c : notes) {
        dialogs.terms = c.terms;
        dialogs.from = c.from;
        dialogs.to = c.to;
        measure(
            QString::fromUtf8(c.name),
            [&] {
                ((*Inside(w)).*c.icon)->click();
                return Inside(w)->SearchView ? Inside(w)->datHist->Recordset()->RecordCount() : 0;
            },
            [&] { return runReference(raw, c.reference); });
    }
    sqlite3_close(raw);
    bench::StopProgram();
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("search", runSearch)
