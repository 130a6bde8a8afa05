// The gate every move of the main window's view passes, and the window's panels.
//
// Whatever changes the pet or the note shown (the arrows, the lists, the searches and their
// panels, the toolbar keys, "Refrescar datos", "Nuevo"...) first calls SettlePending: a pet or
// a note being added, or changes typed into the one shown, is settled with its save question,
// once. "Sí" stores it through its record's own check and save (a refused save keeps the text
// and the view stays), "No" drops it. The record views never write a row of their own accord:
// a move that reaches them with a new row pending is refused by their Validate events.
#include "records/frmhistoria.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"
#include "records/changedelsewhere_tell.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("Mirvo");
const QString kAskPet = QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.+");
const QString kAskNote =
    QStringLiteral("¿Desea guardar los cambios efectuados a la historia o nota de consulta de esta mascota?.");
// The record views' own wording, when the lists move them.
const QString kAskPetLeaving =
    QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.*");
const QString kAskNoteLeaving = QStringLiteral("¿Desea guardar los cambios efectuados en esta nota de consulta?.");

// What "No" to the question of "Refrescar datos" does: the typed text gives way to the stored one
// (after another workstation's change was told, the only way to see what it stored).
const QString kRefreshDrops = QStringLiteral("\r\n«No» descarta lo que escribió y muestra lo guardado.");

// The save question: true for "Sí".
bool askToSave(const QString& question)
{
    ProgramState& p = Prog();
    p.MessageText = question;
    p.LastAnswer = MsgBox(p.MessageText, vb::YesNo | vb::Information, kTitle);
    return p.LastAnswer == vb::Yes;
}

// A failure while settling `what` (the record, as the user knows it): said so, and the view
// stays. Another workstation's change or deletion of the record is no fault of the disk.
bool reportFailure(const QString& what)
{
    const VbError e = CaughtError(std::current_exception());
    if (TellIfChangedElsewhere(e.number(), what)) return false;
    MsgBox(e.number() == jet::RecordDeleted || e.number() == jet::UnrecognizedFormat
               ? UserErrorText(e.number(), e.description())
               : e.description() + QStringLiteral("\r\n") +
                     QStringLiteral("Existen problemas en su disco o al escribir en la base de datos."),
           vb::Critical | vb::OKOnly, kTitle);
    return false;
}

const QString kThisPet = QStringLiteral("esta mascota");
const QString kThisNote = QStringLiteral("esta nota de consulta");

bool anyChanged(const DataControl* view, const QList<QWidget*>& boxes)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](QWidget* box) { return view->DataChanged(box); });
}

} // namespace

bool FrmHistoria::SettlePending(Asker asker)
{
    // The images panel belongs to the note it was opened on: what it holds is settled with its
    // own questions and it closes before the view moves.
    if (!leaveImagesPanel()) return false;
    const bool settled = AskSaveID(asker) && AskSaveHist(asker);
    // The pet search panel keeps the toolbar's exits off while it is open, whatever the
    // settling of a new pet gave back.
    if (m_petSearch->isOpen() && frontGroup() == 1) DisableAllExits();
    return settled;
}

bool FrmHistoria::AskSaveID(Asker asker)
{
    if (AddingPet) return settleNewPet();
    try {
        const dao::RecordsetPtr rs = datID->Recordset();
        if (!rs || !rs->HasCurrent()) {
            datID->UpdateControls();
            return true;
        }
        // Every box of the pet counts, whether or not an owner is typed; the name once it holds
        // one (an emptied name is refused by the move itself: there is no name to save under).
        QList<QWidget*> watched = petBoxes();
        watched << txtFotoFilename << txtProxCitaID;
        const bool named = !txtAnimalName->text().trimmed().isEmpty();
        if (!named) watched.removeOne(txtAnimalName);
        if (!anyChanged(datID, watched)) return true;
        // The record view refuses a change without the right before it asks, and asks only
        // about a pet with a name.
        const bool mayChange = Prog().UserFullAccess;
        if (asker == Asker::RecordView && (!mayChange || !named)) {
            if (!mayChange) refuseChangeWithoutRight();
            return true;
        }
        if (!askToSave(asker == Asker::RecordView ? kAskPetLeaving
                       : asker == Asker::Refresh  ? kAskPet + kRefreshDrops
                                                  : kAskPet)) {
            datID->UpdateControls();
            RefreshIDCombo = false;
            return true;
        }
        if (!mayChange) {
            refuseChangeWithoutRight();
            return true;
        }
        return asker == Asker::RecordView ? ValidateSaveYes() : SaveIDChanges();
    } catch (...) {
        return reportFailure(kThisPet);
    }
}

void FrmHistoria::refuseChangeWithoutRight()
{
    Prog().MessageText = QStringLiteral("No tiene permiso para modificar datos en la identificación. ") +
                         QStringLiteral("Informe al administrador del programa.");
    MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, kTitle);
    datID->UpdateControls();
}

bool FrmHistoria::settleNewPet()
{
    // An addition is asked about whatever was typed: "No" ends it on the pet shown before, or
    // only drops it when the window is closing.
    if (askToSave(kAskPet)) return SaveNewID();
    if (m_closing) {
        IgnoringErrors([&] { datID->UpdateControls(); });
        AddingPet = false;
        return true;
    }
    cmdCancelID_Click();
    return !AddingPet;
}

bool FrmHistoria::AskSaveHist(Asker asker)
{
    if (!datHist->Recordset()) return true; // no note shown: nothing to store
    try {
        if (AddingNote) {
            // A note being added is stored as a new note, never over the one shown before it.
            if (askToSave(kAskNote)) return saveNewHist();
            cmdCancelHist_Click();
            return !AddingNote;
        }
        const QList<QWidget*> watched = {txtDx, txtTTO, txtFechaDeLaHistoria, txtHoraDeLaHistoria,
                                         checkPrimeraVez, checkNoDepurable, txtHistory};
        if (!anyChanged(datHist, watched)) return true;
        if (!askToSave(asker == Asker::RecordView ? kAskNoteLeaving
                       : asker == Asker::Refresh  ? kAskNote + kRefreshDrops
                                                  : kAskNote)) {
            datHist->UpdateControls();
            return true;
        }
        return asker == Asker::RecordView ? storeNoteAsShown() : saveEditedHist();
    } catch (...) {
        return reportFailure(kThisNote);
    }
}

bool FrmHistoria::storeNoteAsShown()
{
    if (!NoteReadyToStore()) return false;
    try {
        storeShownNote();
        return true;
    } catch (...) {
        return reportFailure(kThisNote);
    }
}

bool FrmHistoria::leavesPendingRow(const DataControl* view, int action)
{
    const bool move = (action >= DataControl::MoveFirst && action <= DataControl::MoveLast) ||
                      action == DataControl::Find || action == DataControl::Bookmark;
    const dao::RecordsetPtr rs = view->Recordset();
    return move && rs && rs->EditMode() == dao::dbEditAdd;
}

// ---- The panels ----

void FrmHistoria::buildPanels()
{
    // The keys that act on the note shown, off while a panel covers it.
    m_covers = new PanelCovers(this, {fraHistEdit, fraHistDat, fraHistCboFechas, cmdChangeFont, cmdShowMoreHist,
                                      cmdShowNormalHist});
    const FrmHistoriaControls& controls = *this;
    m_petSearch = std::make_unique<PetSearchPanel>(controls);
    m_diagnosisPanel = std::make_unique<DiagnosisPanel>(controls);
    m_imagesPanel = std::make_unique<ImagesPanel>(controls);
    m_enlargedNote = std::make_unique<EnlargedNote>(controls, *m_covers);
    m_covers->add(m_petSearch.get());
    m_covers->add(m_diagnosisPanel.get());
    m_covers->add(m_imagesPanel.get());
    m_covers->add(static_cast<WindowPanel*>(m_enlargedNote.get()));
}

bool FrmHistoria::focusNextPrevChild(bool next)
{
    return m_covers->moveFocus(next, [this](bool forward) { return QMainWindow::focusNextPrevChild(forward); });
}
