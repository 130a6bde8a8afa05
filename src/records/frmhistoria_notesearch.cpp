// The main window's note searches over all pets (dates, note text, treatment), the diagnosis
// panel with its list of distinct diagnoses, and the click on a group frame's background.
//
// Typed and selected text reaches the database only as bound values: the statements hold
// column names and fixed fragments, and CurrentSQL keeps them with their values.
#include "records/frmhistoria.h"
#include "records/frmfind.h"
#include "records/searchdialogs.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/db/dao.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/modal.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString kTitle = QStringLiteral("Mirvo");
const QString kNotFound = QStringLiteral("No encontré los datos buscados.");
const QString kFirstVisitOnlyCaption = QStringLiteral("Sólo de Primera vez");
const QString kAllVisitsCaption = QStringLiteral("Primera vez y subsecuentes");

// The normal heights of the diagnosis and treatment boxes, in twips at the window's load size.
constexpr int kDiagnosisTwips = 585;
constexpr int kTreatmentTwips = 1065;

// A count as "000,000": at least six digits, grouped by the locale's thousands separator.
QString sixDigitCount(long long count)
{
    const QString digits = QString::number(count).rightJustified(6, QLatin1Char('0'));
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += QLocale().groupSeparator();
        grouped += digits.at(i);
    }
    return grouped;
}

// The first-visit part of the date search, before its ORDER BY.
QString visitFilter(int firstVisitOnly)
{
    if (firstVisitOnly == 1) return QStringLiteral("AND PrimeraVez=True ");
    if (firstVisitOnly == 2) return QStringLiteral("AND PrimeraVez=False ");
    return QString();
}

// The search's terms up to three, each "*" + text + "*" made a pattern to bind (vowels match
// with or without their accent), and the connectors between them (" AND " or " OR ").
struct TextTerms {
    QStringList patterns;
    QStringList connectors;
};

TextTerms textTerms(const ProgramState& p)
{
    // The connectors come from the dialog's buttons; anything else is read as "Y".
    const auto connector = [](const QString& c) {
        return c == QLatin1String(" OR ") ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    };
    TextTerms terms;
    terms.patterns << FindTermPattern(p.FindTerm1, true);
    if (!p.FindTerm2.isEmpty()) {
        terms.connectors << connector(p.FindConnector1);
        terms.patterns << FindTermPattern(p.FindTerm2, true);
        if (!p.FindTerm3.isEmpty()) {
            terms.connectors << connector(p.FindConnector2);
            terms.patterns << FindTermPattern(p.FindTerm3, true);
        }
    }
    return terms;
}

// The notes whose column matches the terms, ordered by date alone.
dao::SqlQuery textSearchQuery(const QString& column, const TextTerms& terms)
{
    dao::SqlQuery query(QStringLiteral("SELECT * FROM Historias WHERE "));
    if (terms.patterns.size() == 1) {
        query += dao::SqlQuery(column + QStringLiteral(" LIKE ?"), {terms.patterns.first()});
    } else {
        for (int i = 0; i < terms.patterns.size(); ++i) {
            if (i > 0) query += dao::SqlQuery(terms.connectors.at(i - 1));
            query += dao::SqlQuery(QLatin1Char('(') + column + QStringLiteral(" LIKE ?)"), {terms.patterns.at(i)});
        }
    }
    query += dao::SqlQuery(QStringLiteral(" ORDER BY FechaDeLaHistoria"));
    return query;
}

} // namespace

// ---- Set-up ----

void FrmHistoria::buildNoteSearches()
{
    const auto trap = [this](const char* location, void (FrmHistoria::*handler)()) {
        return [this, location, handler] { Trapped(QLatin1String(location), [&] { (this->*handler)(); }); };
    };
    connect(imgSearchDateHist, &QToolButton::clicked, this, &FrmHistoria::imgSearchDateHist_Click);
    connect(imgSearchHist, &QToolButton::clicked, this, &FrmHistoria::imgSearchHist_Click);
    connect(imgSearchTto, &QToolButton::clicked, this, &FrmHistoria::imgSearchTto_Click);
    connect(imgSearchDiag, &QToolButton::clicked, this, trap("frmHistoria/imgSearchDiag_Click", &FrmHistoria::imgSearchDiag_Click));
    connect(cmdSpecialSearchDiag, &QPushButton::clicked, this,
            trap("frmHistoria/cmdSpecialSearchDiag_Click", &FrmHistoria::cmdSpecialSearchDiag_Click));
    connect(cmdSearchDiagPrimeraVez, &QPushButton::clicked, this,
            trap("frmHistoria/cmdSearchDiagPrimeraVez_Click", &FrmHistoria::cmdSearchDiagPrimeraVez_Click));
    connect(cmdShowAllDiag, &QPushButton::clicked, this,
            trap("frmHistoria/cmdShowAllDiag_Click", &FrmHistoria::cmdShowAllDiag_Click));
    connect(cmdCancelSearchDiag, &QPushButton::clicked, this,
            trap("frmHistoria/cmdCancelSearchDiag_Click", &FrmHistoria::cmdCancelSearchDiag_Click));
    connect(DBComboSearchDiag, &DataCombo::Click, this, &FrmHistoria::DBComboSearchDiag_Click);
    // The list is the distinct diagnoses as the database sorts them: the layer's SELECT
    // DISTINCT returns them in Spanish order, case ignored, with case variants listed once.
    DBComboSearchDiag->setRowSource(datHistDiag, QStringLiteral("Diagnostico"));
    // Errors while the list is read are dropped.
    connect(datHistDiag, &DataControl::Error, this, [](int, int& response) { response = DataControl::ErrContinue; });
    for (int index : {1, 2})
        fraGroup(index)->installEventFilter(this);

    m_hints->add({
        {"imgSearchDateHist", "Para búsqueda en las fechas de elaboración de las notas de consulta."},
        {"imgSearchHist", " Busca datos en todos las notas de consulta de las mascotas."},
        {"imgSearchTto", "Para búsqueda en Tratamiento."},
        {"imgSearchDiag", "Para Normalizar y buscar en Diagnósticos."},
        {"imgCopyDiag", "Para copiar el diagnóstico de la nota de consulta anterior."},
        {"imgCopyTto", "Para copiar el tratamiento de la nota de consulta anterior."},
        {"imgNo", "Al colocar la marca, en una depuración global, no podrá ser eliminada esta nota de consulta."},
        {"cmdSpecialSearchDiag", "Opción para encontrar los diagnósticos a partir de unas letras o palabras."},
        {"cmdSearchDiagPrimeraVez",
         "Según el mensaje que aparece, muestra las mascotas de Primera Vez o Primera Vez y Subsecuentes."},
        {"cmdShowAllDiag", "Muestra la lista de todos los diagnósticos que existen."},
        {"cmdCancelSearchDiag", "Cancela la búsqueda de los diagnósticos."},
        {"DBComboSearchDiag", "Localización rápida: escriba las primeras letras. Clic para seleccionar."},
    });
    const auto groupHint = [] {
        return Prog().HistoriaState == 2
                   ? QStringLiteral(" Presione la tecla F1 para obtener ayuda. Presione la tecla F8 para efectuar "
                                    "búsquedas.")
                   : QStringLiteral(" Presione la tecla F1 para obtener ayuda.");
    };
    for (int index : {1, 2})
        m_hints->add(fraGroup(index)->objectName(), groupHint);
}

// ---- The three note searches ----

void FrmHistoria::imgSearchDateHist_Click()
{
    const QString location = QStringLiteral("frmHistoria/imgSearchDateHist_Click");
    Trapped(location, [&] {
        if (!SettlePending()) return;
        ProgramState& p = Prog();
        FrmFindDate dialog(this);
        ShowModal(&dialog);
        // Cancelled: the view stays what it was, a search result included.
        if (p.FindCancelled) return;
        // The dates are typed day first; both days are included.
        const QDate from = CDate(p.FindDateFrom).date();
        const QDate to = CDate(p.FindDateTo).date();
        const dao::SqlQuery query(QStringLiteral("SELECT * FROM Historias WHERE FechaDeLaHistoria Between ? AND ? ") +
                                      visitFilter(p.FirstVisitOnly) +
                                      QStringLiteral("ORDER BY FechaDeLaHistoria,HoraDeLaHistoria"),
                                  {from, to});
        if (showFoundNotes(location, query)) cmdShowID->show();
    });
}

void FrmHistoria::imgSearchHist_Click()
{
    searchNoteColumn(QStringLiteral("frmHistoria/cmdSearchHist_Click"), QStringLiteral("[HistoriaT]"),
                     txtHistory->SelText());
}

void FrmHistoria::imgSearchTto_Click()
{
    searchNoteColumn(QStringLiteral("frmHistoria/cmdSearchTto_Click"), QStringLiteral("[Tratamiento]"),
                     txtTTO->textCursor().selectedText());
}

void FrmHistoria::searchNoteColumn(const QString& location, const QString& column, const QString& selection)
{
    Trapped(location, [&] {
        if (!SettlePending()) return;
        ProgramState& p = Prog();
        p.FindSelectedText = selection;
        FrmFind2 dialog(this);
        ShowModal(&dialog);
        if (p.FindCancelled) return;
        showFoundNotes(location, textSearchQuery(column, textTerms(p)));
    });
}

bool FrmHistoria::showFoundNotes(const QString& location, const dao::SqlQuery& query)
{
    ProgramState& p = Prog();
    bool found = false;
    const bool done = Trapped(location, [&] {
        PointerGuard pointer;
        SetHourglass();
        p.CurrentSQL = query;
        datHist->setRecordSource(p.CurrentSQL);
        datHist->Refresh();
        found = datHist->Recordset()->HasCurrent();
    });
    if (!done || !found) {
        // The pet's notes come back, so that the view never stays on a half-opened search.
        showShownPetNotes();
        if (done) MsgBox(kNotFound, vb::Information | vb::OKOnly, kTitle);
        return false;
    }
    enterNoteSearchView();
    return true;
}

bool FrmHistoria::showShownPetNotes()
{
    // In a search result the pets view follows the notes: its pet is the one the header names.
    IgnoringErrors([&] {
        const dao::RecordsetPtr pets = datID->Recordset();
        if (pets && pets->HasCurrent()) ShownPet = PetKeyOfRow(pets);
    });
    SearchView = false;
    if (!AddingNote) cmdIDAviso->show();
    if (!SetHist()) return false;
    selectCurrentNoteEntry();
    return true;
}

void FrmHistoria::enterNoteSearchView()
{
    cboDate->hide();
    cmdIDAviso->hide();
    SearchView = true;
    // The view opened on its first note before the search view began: the pets view now
    // follows it, so that the header names that note's pet.
    datHist_Reposition();
    CountHist();
}

// ---- Diagnosis list ----

void FrmHistoria::SetAllDiags()
{
    Trapped(QStringLiteral("frmHistoria/SetAllDiags"), [&] {
        PointerGuard pointer;
        SetHourglass();
        ProgramState& p = Prog();
        p.CurrentSQL = QStringLiteral("SELECT DISTINCT [Diagnostico] FROM Historias ") +
                       (DiagFirstVisitOnly ? QStringLiteral(" WHERE PrimeraVez= TRUE") : QString());
        WorkRecordset = p.MainDb->OpenRecordset(p.CurrentSQL, dao::dbOpenSnapshot);
        datHistDiag->setRecordset(WorkRecordset);
        CountDiags();
    });
}

void FrmHistoria::SetComboDiag()
{
    Trapped(QStringLiteral("frmHistoria/SetComboDiag"), [&] {
        PointerGuard pointer;
        SetHourglass();
        SetAllDiags();
    });
}

void FrmHistoria::CountDiags()
{
    // The notes view's empty flag is left alone: this list says nothing about the pet's notes.
    Trapped(QStringLiteral("frmHistoria/CountDiags"), [&] {
        WorkRecordset = datHistDiag->Recordset();
        if (!WorkRecordset || !WorkRecordset->HasCurrent())
            lblNumDiag->setText(QStringLiteral("0"));
        else
            lblNumDiag->setText(sixDigitCount(WorkRecordset->RecordCount()));
    });
}

// ---- Diagnosis panel ----

void FrmHistoria::imgSearchDiag_Click()
{
    if (!SettlePending()) return;
    m_diagnosisPanel->open();
    // The notes on view stay what they are (a search result too) until a diagnosis is chosen.
    DiagFirstVisitOnly = false;
    SetComboDiag();
    DBComboSearchDiag->setText(txtDx->toPlainText());
    cmdShowAllDiag->setEnabled(false);
    cmdSearchDiagPrimeraVez->setText(kFirstVisitOnlyCaption);
    DBComboSearchDiag->textPart()->setFocus();
    DisableAllExits();
    QCoreApplication::processEvents();
}

void FrmHistoria::SpecialSearchDiag()
{
    const QString location = QStringLiteral("frmHistoria/SpecialSearchDiag");
    ProgramState& p = Prog();
    FrmFindData dialog(this);
    ShowModal(&dialog);
    if (p.FindCancelled) {
        DBComboSearchDiag->textPart()->setFocus();
        return;
    }
    bool found = false;
    try {
        PointerGuard pointer;
        SetHourglass();
        // The text as typed (no vowel classes), bound.
        p.CurrentSQL = dao::SqlQuery(QStringLiteral("Select DISTINCT Diagnostico FROM Historias WHERE Diagnostico ")) +
                       p.FindCondition +
                       dao::SqlQuery(QStringLiteral(" ") +
                                     (DiagFirstVisitOnly ? QStringLiteral(" AND PrimeraVez= TRUE") : QString()) +
                                     QStringLiteral(" ORDER BY Diagnostico"));
        WorkRecordset = p.MainDb->OpenRecordset(p.CurrentSQL.sql, dao::dbOpenDynaset, 0, p.CurrentSQL.values);
        datHistDiag->setRecordset(WorkRecordset);
        found = WorkRecordset->HasCurrent();
    } catch (const VbError& e) {
        ShowError(location, e.number(), e.description() + QStringLiteral("\r\nPosible error al introducir pregunta."));
        return;
    }
    // A narrowed list leaves the notes view as it is: only a chosen diagnosis changes it.
    if (found) {
        cmdShowAllDiag->setEnabled(true);
    } else {
        SetAllDiags();
        cmdShowAllDiag->setEnabled(false);
        MsgBox(kNotFound, vb::Information | vb::OKOnly, kTitle);
    }
    DBComboSearchDiag->textPart()->setFocus();
}

void FrmHistoria::cmdSpecialSearchDiag_Click()
{
    SpecialSearchDiag();
    CountDiags();
    DBComboSearchDiag->textPart()->setFocus();
}

void FrmHistoria::cmdSearchDiagPrimeraVez_Click()
{
    PointerGuard pointer;
    SetHourglass();
    if (cmdSearchDiagPrimeraVez->text() != kFirstVisitOnlyCaption) {
        DiagFirstVisitOnly = false;
        cmdSearchDiagPrimeraVez->setText(kFirstVisitOnlyCaption);
        cmdShowAllDiag->setEnabled(false);
    } else {
        DiagFirstVisitOnly = true;
        cmdSearchDiagPrimeraVez->setText(kAllVisitsCaption);
    }
    SetAllDiags();
}

void FrmHistoria::cmdShowAllDiag_Click()
{
    SetAllDiags();
    cmdShowAllDiag->setEnabled(false);
    DBComboSearchDiag->textPart()->setFocus();
}

void FrmHistoria::cmdCancelSearchDiag_Click()
{
    m_diagnosisPanel->close();
    ShowHistGroup();
}

void FrmHistoria::DBComboSearchDiag_Click(int area)
{
    if (area != DataCombo::ListArea) return;
    if (!SettlePending()) return;
    ProgramState& p = Prog();
    const QString diagnosis = DBComboSearchDiag->Text();
    const QString firstVisit = DiagFirstVisitOnly ? QStringLiteral(" AND PrimeraVez= TRUE") : QString();
    // The chosen text is bound, quotes and all; the no-diagnosis choice keeps its OR apart
    // from the first-visit filter.
    p.CurrentSQL = diagnosis.isEmpty()
                       ? dao::SqlQuery(QStringLiteral("SELECT * FROM Historias WHERE (Diagnostico IS NULL OR "
                                                      "Diagnostico = '')") +
                                       firstVisit)
                       : dao::SqlQuery(QStringLiteral("SELECT * FROM Historias WHERE Diagnostico = ?") + firstVisit,
                                       {diagnosis});
    // A choice whose notes are gone fails as the move to its first note would: 3021.
    int failure = 0;
    try {
        PointerGuard pointer;
        SetHourglass();
        datHist->setRecordSource(p.CurrentSQL);
        datHist->Refresh();
        if (!datHist->Recordset()->HasCurrent()) failure = 3021;
    } catch (const VbError& e) {
        failure = e.number();
    } catch (...) {
        failure = 5;
    }
    if (failure) {
        ShowError(QStringLiteral("frmHistoria/DBComboSearchDiag_Click() "), failure,
                  QStringLiteral("Prob. Error no encuentro = lo seleccionado"));
        showShownPetNotes();
        return;
    }
    m_diagnosisPanel->close();
    SearchView = true;
    ShowHistGroup();
    enterNoteSearchView();
}

// ---- Group frames ----

void FrmHistoria::fraGroup_Click(int index)
{
    for (const auto& [box, twips] : {std::pair<QWidget*, int>{txtDx, kDiagnosisTwips}, {txtTTO, kTreatmentTwips}})
        box->resize(box->width(), TwipsToPixelsY(qRound(HeightRatio * twips)));
    m_enlargedNote->close(TwipsToPixelsY(qRound(HeightRatio * kNoteBoxTwips)));
    fraHistNumNotas->show();
    fraHistCboFechas->show();
    if (SearchToolsOn && !AddingNote) {
        ShowSearchTools();
        mnuToolsActivSearch->setEnabled(true);
    }
    if (!SearchView && !AddingNote) {
        cboDate->show();
        cmdIDAviso->show();
    }
    if (FrmFindText* findText = FrmFindText::Loaded(); findText && findText->isVisible()) {
        RaiseFindText();
    } else if (index == 1) {
        SetFocusLastIDField();
    } else if (index == 2) {
        SetFocusLastHistField();
    }
}
