// The report view of the main window: the identification switches, the report of the current
// note or of all the pet's notes, its printing, its copy to the clipboard and its document for
// the word processor.
#include "records/frmhistoria.h"
#include "recordstore/notedatelist.h"

#include "core/documents.h"
#include "core/editcommands.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/printer.h"
#include "platform/ui/richclipboard.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "reports/clinicalreport.h"
#include "reports/reportprinting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");

// The current row of a record view, field by field.
report::FieldReader currentRow(DataControl* view)
{
    // The reader keeps the view and not a recordset, so a field is read from whatever row is
    // current at the moment of the call. Making the reader cannot fail: with no current row the
    // error comes with the first field asked for, inside the step that asks.
    return [view](const QString& field) {
        const dao::RecordsetPtr rs = view->Recordset();
        if (!rs || !rs->HasCurrent())
            throw VbError(jet::NoCurrentRecord, QStringLiteral("No hay ningún registro activo."));
        return rs->Value(field);
    };
}

} // namespace

// The report box's rules: the focus turns the find and font items on and off, Ctrl+V, X and Z
// go through the edit commands, the right button opens the rich-text pop-up.
class FrmHistoria::ReportBoxRules : public QObject {
public:
    explicit ReportBoxRules(FrmHistoria* window) : QObject(window), w(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // One object filters both the box and its viewport: mouse presses arrive at the viewport,
        // keys and focus changes at the box itself. The event is used as a mouse event only once
        // the type test on its left has passed.
        if (watched == w->txtHistoriaRP->viewport()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
                w->mnuRtfBox->popup(mouse->globalPosition().toPoint());
                w->txtHistoriaRP->setFocus(Qt::MouseFocusReason);
                return true;
            }
            // The press has already opened the pop-up, so the context menu request that goes with
            // it is swallowed; otherwise the box's standard menu would open too. The viewport's
            // remaining events pass on.
            return event->type() == QEvent::ContextMenu;
        }
        switch (event->type()) {
        case QEvent::FocusIn: setItems(true); break;
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The window losing the activation, or a menu opening, is no leaving of the box.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) setItems(false);
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The comparison is exact: with Shift or Alt held as well, the key goes to the box
            // untouched.
            if (key->modifiers() != Qt::ControlModifier) break;
            switch (key->key()) {
            case Qt::Key_V: SendPaste(w->txtHistoriaRP); return true;
            case Qt::Key_X: SendCut(w->txtHistoriaRP); break;
            case Qt::Key_Z: SendUndo(w->txtHistoriaRP); return true;
            // Ctrl+Tab types a tab character at the cursor; returning true keeps the key from
            // being handled a second time.
            case Qt::Key_Tab: w->txtHistoriaRP->insertPlainText(QStringLiteral("\t")); return true;
            default: break;
            }
            break;
        }
        default: break;
        }
        return false;
    }

private:
    void setItems(bool on)
    {
        for (QAction* a : {w->mnuEditSearch, w->mnuEditNextSearch, w->mnuToolsFonts, w->mnuToolsHistFont})
            a->setEnabled(on);
    }

    FrmHistoria* w;
};

// The one table that ties a check box to its ProgramState flag. The same pairs connect the boxes,
// record a click and set the boxes before a build, so a new identification switch needs its entry
// here. The flags are member pointers, applied to Prog() when used, so the table holds no values
// that could grow old.
QList<FrmHistoria::ReportSwitch> FrmHistoria::reportSwitches() const
{
    return {{chkName, &ProgramState::ReportName},
            {chkSex, &ProgramState::ReportSex},
            {chkEdad, &ProgramState::ReportEdad},
            {chkBirthDate, &ProgramState::ReportBirthDate},
            {chkEspecie, &ProgramState::ReportEspecie},
            {chkRaza, &ProgramState::ReportRaza},
            {chkColor, &ProgramState::ReportColor},
            {chkPeso, &ProgramState::ReportPeso},
            {chkPRopietario, &ProgramState::ReportPropietario},
            {chkDom, &ProgramState::ReportDom},
            {chkTel, &ProgramState::ReportTel},
            {chkDatos, &ProgramState::ReportDatos}};
}

void FrmHistoria::buildReportCommands()
{
    for (const ReportSwitch& s : reportSwitches()) {
        // The pair is captured by copy, because the list is a temporary that is gone after the
        // loop. stateChanged also fires when the program sets a box, which is why
        // reportSwitch_Click tests BuildingReport.
        connect(s.box, &QCheckBox::stateChanged, this, [this, s] { reportSwitch_Click(s); });
    }
    connect(cmdRpAllHist, &QPushButton::clicked, this, &FrmHistoria::cmdRpAllHist_Click);
    connect(cmdPrintRp, &QPushButton::clicked, this, &FrmHistoria::cmdPrintRp_Click);
    connect(cmdReportCopy, &QPushButton::clicked, this, &FrmHistoria::cmdReportCopy_Click);
    connect(cmdReportToWord, &QPushButton::clicked, this, &FrmHistoria::cmdReportToWord_Click);
    auto* rules = new ReportBoxRules(this);
    txtHistoriaRP->installEventFilter(rules);
    txtHistoriaRP->viewport()->installEventFilter(rules);
    m_hints->add({
        {"txtHistoriaRP", "Historial clínico que se está reportando."},
        {"cmdReportToWord", "Trasfiere el reporte que se presenta a MS Word para que lo pueda editar e imprimir."},
    });
}

// ---- The report text ----

void FrmHistoria::reportSwitch_Click(const ReportSwitch& s)
{
    // A ticked or a greyed box switches its line on.
    Prog().*s.on = s.box->checkState() != Qt::Unchecked;
    // SetReportHeader sets these same boxes during a build; without this return a box that changes
    // there would start another build inside the running one.
    if (BuildingReport) return;
    if (AllHistReport)
        SetAllHistReport();
    else
        SetOneHistReport();
}

namespace {
// Runs a step of a report's build; a failure is reported with the report written so far on view.
template <class Step> void reportStep(report::Draft& draft, const QString& location, Step&& step)
{
    // The catch inside the trap shows the draft first and then rethrows, so the trap still
    // receives the original error.
    Trapped(location, [&] {
        try {
            step();
        } catch (...) {
            draft.show();
            throw;
        }
    });
}
} // namespace

// First step of both builds. It brings the boxes in line with the stored flags, takes the key of
// the current pet row and writes the title and the identification lines. It relies on
// BuildingReport being set already, since setting a box fires its signal.
void FrmHistoria::SetReportHeader(report::Draft& draft)
{
    reportStep(draft, QStringLiteral("frmHistoria/SetReportHeader"), [&] {
        // The flags decide, not the boxes: a greyed box was recorded as true by
        // reportSwitch_Click, so here it comes back fully ticked.
        for (const ReportSwitch& s : reportSwitches())
            s.box->setCheckState(Prog().*s.on ? Qt::Checked : Qt::Unchecked);
        const report::FieldReader pet = currentRow(datID);
        ShownPet = PetKeyOfRow(datID->Recordset());
        report::WriteTitle(draft.at());
        report::WriteRuns(draft.at(), report::IdentificationRuns(Prog(), pet));
    });
}

// Runs from a scope guard, so an early exit or an exception cannot leave BuildingReport set, which
// would stop the switches from rebuilding the report.
void FrmHistoria::finishReport()
{
    txtHistoriaRP->SetSelStart(0);
    BuildingReport = false;
    txtHistoriaRP->setFocus();
}

// The guard is declared before the draft, so on leaving the draft is destroyed first and
// finishReport then works on the box. Keep that order.
void FrmHistoria::SetOneHistReport()
{
    AllHistReport = false;
    BuildingReport = true;
    // Every build ends with the switches rebuilding the report again, failed or not.
    auto done = qScopeGuard([this] { finishReport(); });
    report::Draft draft(*txtHistoriaRP);
    SetReportHeader(draft);
    reportStep(draft, QStringLiteral("frmHistoria/SetOneHistReport"),
               [&] { report::WriteNoteBlock(draft.at(), currentRow(datHist), false); });
}

namespace {
// Too much text for the box has a message of its own; any other failure goes to ShowError.
void reportAllNotesFailure(std::exception_ptr error)
{
    try {
        // Rethrowing is how the stored error is sorted by type; the same pointer is then handed
        // on, so ShowCaughtError gets the original and not a copy of its text.
        std::rethrow_exception(error);
    } catch (const VbError& e) {
        if (e.number() != 14) {
            ShowCaughtError(QStringLiteral("frmHistoria/SetAllHistReport"), error);
            return;
        }
        MsgBox(e.description() + kCrLf + QStringLiteral("Hay demasiados datos en las notas de consulta de esta mascota. ") +
                   QStringLiteral("Mejor efectúe una copia o abra WordPad."),
               vb::Critical, kTitle);
    } catch (...) {
        ShowCaughtError(QStringLiteral("frmHistoria/SetAllHistReport"), error);
    }
}
} // namespace

// Same frame as SetOneHistReport, but the notes are walked outside reportStep, because error 14
// needs its own message. A failure in the walk is told here and does not leave the method; the
// notes written before it stay on view.
void FrmHistoria::SetAllHistReport()
{
    AllHistReport = true;
    BuildingReport = true;
    auto done = qScopeGuard([this] { finishReport(); });
    report::Draft draft(*txtHistoriaRP);
    SetReportHeader(draft);
    try {
        forEachPetNote([&](const report::FieldReader& note) {
            report::SetAllNotesNoteAttributes(draft.at());
            report::WriteNoteBlock(draft.at(), note, true);
        });
    } catch (...) {
        draft.show();
        reportAllNotesFailure(std::current_exception());
    }
    // The text is put on view before events are processed. BuildingReport is still true at that
    // point, as the guard clears it only on return.
    draft.show();
    txtHistoriaRP->SetSelStart(0);
    // A switch clicked meanwhile only records itself.
    QCoreApplication::processEvents();
}

// Shared by the preview of all notes and the word processor document, so both list the notes in
// the same order. An error thrown by write ends the walk and reaches the caller, after the view
// has been put back.
void FrmHistoria::forEachPetNote(const std::function<void(const report::FieldReader&)>& write)
{
    // The notes view goes back to the note it showed once the pet's notes are walked.
    QVariant shownNote;
    // The note is remembered by its key and looked up at the end in whatever recordset the view
    // then has. With no current note the value stays null and the view is not moved back.
    if (const dao::RecordsetPtr rs = datHist->Recordset(); rs && rs->HasCurrent())
        shownNote = rs->Value(QStringLiteral("IDHistoria"));
    // Armed before the first call that can fail, so the view is put back on the error paths too.
    // Errors are ignored because this may run while another exception is unwinding, where a second
    // one escaping would end the program.
    auto back = qScopeGuard([&] {
        IgnoringErrors([&] {
            const dao::RecordsetPtr rs = datHist->Recordset();
            if (!rs || shownNote.isNull()) return;
            rs->FindFirst(QStringLiteral("IDHistoria = ") + QString::number(shownNote.toLongLong()));
            // The note shown before is no longer among the rows, so the view settles on the last
            // one.
            if (rs->NoMatch()) rs->MoveLast();
            selectCurrentNoteEntry();
        });
    });
    // SetHist is called only when TakeNoteCounter succeeded; either one failing is reported as
    // there being no current record.
    if (!TakeNoteCounter() || !SetHist())
        throw VbError(jet::NoCurrentRecord, QStringLiteral("No hay ningún registro activo."));
    // Both ends at once means an empty recordset: a pet without notes ends in an error, not in an
    // empty list.
    if (const dao::RecordsetPtr rs = datHist->Recordset(); rs->IsBOF() && rs->IsEOF())
        dao::RaiseJetError(jet::NoCurrentRecord);
    // Read in place: moving the view would load every note into the note boxes. The notes with
    // no date or time that reads as one come last, as the date list has them.
    const notedates::RowWalk shownNotes = [this](const auto& visit) { datHist->forEachRowQuietly(visit); };
    // The reader refers to the row being visited, so it is valid only during this call of write
    // and must not be kept.
    notedates::ForEachInListOrder(shownNotes, [&](const dao::Recordset& row, bool) {
        write([&row](const QString& field) { return row.Value(field); });
    });
}

void FrmHistoria::cmdRpAllHist_Click()
{
    Trapped(QStringLiteral("frmHistoria/cmdRpAllHist"), [&] { SetAllHistReport(); });
}

// ---- The Report key ----

void FrmHistoria::ReportKey()
{
    // A printer that cannot be reached does not stop the preview: the user is told, and the report
    // is still built below.
    try {
        SetRtfTargetDevice(txtHistoriaRP, 1440, 1440);
    } catch (const VbError& e) {
        MsgBox(QStringLiteral(" Hay un error que proviene de la impresora. ") +
                   QStringLiteral("Es posible que no tenga una instalada. ") + kCrLf + e.description(),
               vb::Critical | vb::OKOnly, kTitle);
    } catch (...) {
    }
    // Comes before the view changes: when SettlePending refuses, the buttons and the report stay
    // as they were.
    if (!SettlePending()) return;
    SetButtons(4);
    SetOneHistReport();
}

// ---- Printing, clipboard and the word processor ----

void FrmHistoria::cmdPrintRp_Click()
{
    // Disabled for as long as the dialog and the printing last, so a second click cannot start
    // another job; the handled errors run on to the last line, which enables it again.
    cmdPrintRp->setEnabled(false);
    try {
        if (!Prog().DirectPrint) {
            // The dialog works on a request filled from the printer's present setup. Cancelling
            // throws, so neither applySetup nor PrintRTF is reached and the printer keeps its
            // settings.
            PrinterDialogRequest setup = Printer().setupRequest();
            ShowPrinterDialog(setup, true);
            Printer().applySetup(setup);
        }
        PrintRTF(txtHistoriaRP, 1440, 1440, 1440, 1440);
    } catch (const VbError& e) {
        // A cancelled dialog ends the command silently.
        if (e.number() != 32755)
            MsgBox(QStringLiteral("Error al imprimir. Revise su impresora.") + kCrLf + e.description(), vb::Critical,
                   kTitle);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error al imprimir. Revise su impresora.") + kCrLf + QString::fromUtf8(e.what()),
               vb::Critical, kTitle);
    }
    cmdPrintRp->setEnabled(true);
}

void FrmHistoria::cmdReportCopy_Click()
{
    Trapped(QStringLiteral("frmHistoria/cmdReportCopy_Click"), [&] {
        // Copied as rich text, so the formatting goes along. The message follows only if this did
        // not throw.
        richclipboard::SetRtf(txtHistoriaRP->TextRTF());
        MsgBox(QStringLiteral("El Reporte se encuentra en el PORTAPAPELES, y puede pegarlo en su procesador de "
                              "palabras.Active su procesador de palabras. Al estar activado su procesador de "
                              "palabras use las teclas [Control] [v], o elija [pegar] en el menú [Edición]"),
               vb::Information, kTitle);
    });
}

void FrmHistoria::cmdReportToWord_Click()
{
    // ReportToWord takes its argument by reference; the local copy fixes the choice, so a change
    // of AllHistReport during the transfer cannot alter the document.
    const bool allNotes = AllHistReport;
    ReportToWord(allNotes);
    txtHistoriaRP->SetSelStart(0);
}

// The document is typed anew from the current rows, not taken from the report box, so text typed
// or pasted into the preview does not reach it. The inner block ends the hourglass before the
// failure message is shown.
void FrmHistoria::ReportToWord(const bool& allNotes)
{
    {
        PointerGuard pointer;
        SetHourglass();
        const auto typeReport = [&](WordDocument& document) {
            OpenProgramTemplate(document, QStringLiteral("Reporte.rtf"));
            // Moves to the end of the opened template, so the report is typed after what the
            // template holds.
            document.endKey();
            report::TypeHeader(document, txtHistory->font().family(),
                               report::IdentificationRuns(Prog(), currentRow(datID)));
            if (allNotes)
                forEachPetNote([&](const report::FieldReader& note) { report::TypeNote(document, note, true); });
            else
                report::TypeNote(document, currentRow(datHist), false);
        };
        if (DeliverOutputDocument(QStringLiteral("Reporte"), typeReport, kTitle)) return;
    }
    MsgBox(QStringLiteral("Existe un error y no es posible traspasar los datos ") + kCrLf +
               QStringLiteral("del informe a Word. Proceda a copiar y pegar ") + kCrLf +
               QStringLiteral("los datos en forma manual. Clic en botón copiar."),
           vb::Critical, kTitle);
}
