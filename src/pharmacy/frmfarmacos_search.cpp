// Finding drugs: the quick search by the first letters of the trade name, and the search by
// field on the search panel, whose result the catalogue panel then browses.
#include "pharmacy/frmfarmacos.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {
// Ties the wording shown to the user to the column it searches. The captions contain accents and
// are read as UTF-8.
struct SearchField {
    const char* caption;
    const char* column;
};
// Both the choices offered and the only columns accepted: a new searchable field needs just a row
// here. The order is that of the drop-down list, and its first row is the one preselected.
const SearchField kSearchFields[] = {
    {"Nombre Comercial", "NombreComercial"},       {"Nombre Genérico", "NombreGenerico"},
    {"Descripción e indicaciones", "Descripcion"}, {"Contraindicaciones, Efectos sec", "Contraindicaciones"},
    {"Presentación y dosis", "Presentacion"},      {"Laboratorio", "Laboratorio"},
};
} // namespace

QStringList FarmaFieldCaptions()
{
    QStringList captions;
    for (const SearchField& f : kSearchFields)
        captions << QString::fromUtf8(f.caption);
    return captions;
}

// The match is exact, including case and accents: "Laboratorio" gives its column, "laboratorio"
// gives an empty string. Callers take the empty string as a refusal, so text typed by the user
// never becomes a column name.
QString FarmaFieldColumn(const QString& caption)
{
    for (const SearchField& f : kSearchFields)
        if (caption == QString::fromUtf8(f.caption)) return QLatin1String(f.column);
    return QString();
}

// Needs datFarma and the quick-search list made by buildCatalogue, because the rows of both lists
// are set at the end.
void FrmFarmacos::buildSearch()
{
    fraSearchFarma = new QFrame;
    fraSearchFarma->setObjectName(QStringLiteral("fraSearchFarma"));
    panels->addWidget(fraSearchFarma);
    QFrame* p = fraSearchFarma;

    auto* fieldLabel = new QLabel(QStringLiteral("Buscar en el campo:"), p);
    fieldLabel->setGeometry(TwipsToPixels(QRect(240, 240, 3600, 255)));
    cboFarmaFields = new QComboBox(p);
    cboFarmaFields->setObjectName(QStringLiteral("cboFarmaFields"));
    // The field can be typed as well as picked, so its text may be none of the captions;
    // GetFarmaFieldName checks it. NoInsert keeps typed text from being added to the list.
    cboFarmaFields->setEditable(true);
    cboFarmaFields->setInsertPolicy(QComboBox::NoInsert);
    cboFarmaFields->setGeometry(TwipsToPixels(QRect(240, 510, 4200, 345)));
    cboFarmaFields->setEditText(QStringLiteral("Nombre Comercial"));

    FrameSearchFarma = new QFrame(p);
    FrameSearchFarma->setObjectName(QStringLiteral("FrameSearchFarma"));
    FrameSearchFarma->setGeometry(TwipsToPixels(QRect(4680, 420, 3960, 1500)));
    // The tops 0, 510 and 1020 leave 90 twips between buttons 420 high, and the last ends at 1440,
    // inside the frame's 1500.
    auto searchButton = [this](const QString& caption, const char* name, int top) {
        auto* b = new QPushButton(caption, FrameSearchFarma);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(TwipsToPixels(QRect(0, top, 2400, 420)));
        return b;
    };
    cmdSpecialSearchFarma = searchButton(QStringLiteral("Buscar"), "cmdSpecialSearchFarma", 0);
    cmdShowAllFarma = searchButton(QStringLiteral("Todos los fármacos"), "cmdShowAllFarma", 510);
    cmdCancelSearchFarma = searchButton(QStringLiteral("Cancelar"), "cmdCancelSearchFarma", 1020);

    DBComboFarma = new DataCombo(p, DataCombo::Simple);
    DBComboFarma->setObjectName(QStringLiteral("DBComboFarma"));
    DBComboFarma->setGeometry(TwipsToPixels(QRect(240, 2040, 8400, 4080)));
    auto* note =
        new QLabel(QStringLiteral("Para revisar los datos del listado mostrado efectúe un clic en un fármaco."), p);
    note->setGeometry(TwipsToPixels(QRect(240, 6240, 8400, 255)));

    // Both lists take their names from datFarma, so they show whatever it has open: the whole
    // catalogue or the result of a search.
    DBComboFarma->setRowSource(datFarma, QStringLiteral("NombreComercial"));
    DBComboFarmaFastSearch->setRowSource(datFarma, QStringLiteral("NombreComercial"));
}

// ---- Quick search ----

void FrmFarmacos::HideComboFarmaFastSearch()
{
    // The list and its button replace each other, so they are always switched together.
    picFarmaFastSearch->hide();
    cmdFarmaFastSearch->show();
}

void FrmFarmacos::cmdFarmaFastSearch_Click()
{
    if (!AskSaveFarma()) return;
    // Must come before the frame is shown, because restoring the boxes also hides that frame.
    SetNormalSizeFarma();
    picFarmaFastSearch->show();
    picFarmaFastSearch->raise();
    // Filled on each opening, as the records behind datFarma may have changed since the last time.
    DBComboFarmaFastSearch->ReFill();
    cmdFarmaFastSearch->hide();
    DBComboFarmaFastSearch->textPart()->setFocus();
    DBComboFarmaFastSearch->setText(txtNombreComercial->text());
}

// Moves datFarma to the drug picked in either list. False means the caller should leave the screen
// as it is: nothing was chosen, the catalogue has no current record, or the pending edits could
// not be written.
bool FrmFarmacos::showChosenDrug(DataCombo* list)
{
    dao::RecordsetPtr rs = datFarma->Recordset();
    if (list->Text().isEmpty() || !rs || !rs->HasCurrent() || !list->hasSelectedItem()) return false;
    // Noted before the move, because the move itself can write the edits and so change the answer.
    const bool edited = datFarma->anyDataChanged();
    try {
        rs->SetBookmark(list->SelectedItem());
    } catch (const VbError& e) {
        // Only a failure that leaves the edits unsaved is handled here. Anything else is thrown on
        // to the Trapped block of the calling click handler.
        if (!edited || !datFarma->anyDataChanged()) throw;
        // The shown drug's edits could not be written: it stays shown with them.
        reportWriteError(e);
        return false;
    }
    return true;
}

void FrmFarmacos::DBComboFarmaFastSearch_Click(int area)
{
    // Clicks on other parts of the control do not choose a drug.
    if (area != DataCombo::ListArea) return;
    Trapped(QStringLiteral("frmFarmacos/ErrorDBComboFarmaFastSearch_Click"), [&] {
        if (!showChosenDrug(DBComboFarmaFastSearch)) return;
        picFarmaFastSearch->hide();
        cmdFarmaFastSearch->show();
        txtNombreComercial->setFocus();
    });
}

// ---- Search panel ----

void FrmFarmacos::cmdSearchFarma_Click()
{
    if (!AskSaveFarma()) return;
    // The search starts from the whole catalogue, not from the result of an earlier one; this also
    // refreshes FarmaTableEmpty for the next test.
    SetAllFarma();
    if (FarmaTableEmpty) {
        cmdNewFarma_Click();
        return;
    }
    SetNormalSizeFarma();
    panels->setCurrentWidget(fraSearchFarma);
    // The panel can be opened many times, and without clearing, the six captions would be added
    // again each time.
    cboFarmaFields->clear();
    cboFarmaFields->addItems(FarmaFieldCaptions());
    cboFarmaFields->setCurrentIndex(0);
    cmdCancelSearchFarma->setEnabled(true);
    DBComboFarma->setText(QString());
    DBComboFarma->textPart()->setFocus();
    SetSearchTabStops();
}

QString FrmFarmacos::GetFarmaFieldName(const QString& caption)
{
    const QString column = FarmaFieldColumn(caption);
    if (column.isEmpty())
        MsgBox(caption + QStringLiteral(" No es un campo aceptado para la búsqueda"), vb::Critical,
               QStringLiteral("Mirvo"));
    return column;
}

void FrmFarmacos::cmdSpecialSearchFarma_Click()
{
    const QString column = GetFarmaFieldName(cboFarmaFields->currentText());
    // GetFarmaFieldName has already told the user why the field was refused.
    if (column.isEmpty()) return;
    runSearch(column);
}

void FrmFarmacos::runSearch(const QString& column)
{
    ProgramState& p = Prog();
    {
        // The dialog and the activation it brings see state 0; the window's own mode comes
        // back whatever happens in between.
        struct StateGuard {
            // Takes the current state when guard is created, before it is set to 0 below. The
            // destructor puts it back at the end of the block, also when the dialog throws, so
            // this order must be kept.
            int kept = Prog().HistoriaState;
            ~StateGuard() { Prog().HistoriaState = kept; }
        } guard;
        p.HistoriaState = 0;
        p.FindCancelled = true; // no dialog shown is no search
        ShowFindDataModal();
        QCoreApplication::processEvents();
    }
    panels->setCurrentWidget(fraSearchFarma);
    if (!p.FindCancelled) {
        Trapped(QStringLiteral("frmFarmacos/cmdSpecialSearchFarma_Click"), [&] {
            PointerGuard pointer;
            SetHourglass();
            // The column comes from the captions' table; the typed text is a bound value.
            const QString field = QLatin1Char('[') + column + QLatin1Char(']');
            // The condition is appended to the bracketed column, giving for example "[Laboratorio]
            // IS NULL".
            dao::SqlQuery where = dao::SqlQuery(field + QLatin1Char(' ')) + p.FindCondition;
            // A field can be blank as NULL or as an empty text, and a search for blanks should
            // find both: the result is "[Laboratorio] IS NULL OR [Laboratorio] = ''".
            if (p.FindCondition.sql == QLatin1String("IS NULL"))
                where += dao::SqlQuery(QStringLiteral(" OR ") + field + QStringLiteral(" = ''"));
            p.CurrentSQL = dao::SqlQuery(QStringLiteral("SELECT * FROM Farmacos WHERE ")) + where +
                           dao::SqlQuery(QStringLiteral(" ORDER BY NombreComercial"));
            datFarma->setRecordSource(p.CurrentSQL);
            datFarma->Refresh();
            // Nothing matched: the whole catalogue is reopened before the message, so the panel is
            // not left with an empty list.
            if (!datFarma->Recordset()->HasCurrent()) {
                SetAllFarma();
                SetDefaultPointer();
                MsgBox(QStringLiteral("No encontré los datos buscados."), vb::Information, QStringLiteral("Mirvo"));
            } else {
                // The result replaces the list, and the two "show all" commands become useful
                // again. SetAllFarma disables them once the whole catalogue is back.
                DBComboFarma->ReFill();
                cmdAllFarma->setEnabled(true);
                cmdShowAllFarma->setEnabled(true);
                cmdCancelSearchFarma->setEnabled(false);
            }
        });
    }
    // Also reached when the dialog was cancelled or the search failed, so the keyboard always ends
    // up at the list.
    DBComboFarma->textPart()->setFocus();
}

void FrmFarmacos::DBComboFarma_Click(int area)
{
    if (area != DataCombo::ListArea) return;
    Trapped(QStringLiteral("frmFarmacos/DBComboFarma_Click"), [&] {
        // On false the search panel stays in front, so the user can pick again.
        if (!showChosenDrug(DBComboFarma)) return;
        SetFarmaTabStops();
        panels->setCurrentWidget(fraFarmacos);
        txtNombreComercial->setFocus();
    });
}

// The search panel stays in front with the whole catalogue listed: the keys stay its own and
// the focus goes to its list (the trade-name box lies behind it, where typing would change the
// drug unseen), with "Cancelar" open again as the way back.
void FrmFarmacos::cmdShowAllFarma_Click()
{
    SetAllFarma();
    SetSearchTabStops();
    DBComboFarma->textPart()->setFocus();
}

void FrmFarmacos::cmdCancelSearchFarma_Click()
{
    // Only the panel changes; the record source and the current drug stay as they are.
    panels->setCurrentWidget(fraFarmacos);
    SetFarmaTabStops();
    txtNombreComercial->setFocus();
}

void FrmFarmacos::cmdAllFarma_Click()
{
    // Reopening the list would lose unsaved edits, so they are settled first, and a failed write
    // stops the command.
    if (!AskSaveFarma()) return;
    SetAllFarma();
}
