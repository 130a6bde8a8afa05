// The gate every move of the main window's view passes, and the keys of a covered note.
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
    if (!PicSearchID->isHidden() && frontGroup() == 1) DisableAllExits();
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
        if (!askToSave(asker == Asker::RecordView ? kAskPetLeaving : kAskPet)) {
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
        if (!askToSave(asker == Asker::RecordView ? kAskNoteLeaving : kAskNote)) {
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

// ---- What a panel covers ----
//
// One rule for every panel: while it is open, the controls beneath it (in its view, below it
// and under its area) are out of Tab's reach and their access keys do nothing; the focus leaves
// them for the panel. The note's keys, which would move to another note behind the panel, are
// off too while a panel covers the note.

QList<QWidget*> FrmHistoria::coveringPanels() const { return {PicSearchID, PicSearchDiag, fraImagenes}; }

bool FrmHistoria::coveredByPanel(const QWidget* control) const
{
    for (QWidget* panel : coveringPanels()) {
        QWidget* const view = panel->parentWidget();
        if (panel->isHidden() || control == panel || panel->isAncestorOf(control) || !view->isAncestorOf(control))
            continue;
        // The view's child that holds the control lies below the panel, under its area.
        const QWidget* holder = control;
        while (holder->parentWidget() != view)
            holder = holder->parentWidget();
        const QObjectList& stacking = view->children();
        if (stacking.indexOf(holder) > stacking.indexOf(panel)) continue;
        if (QRect(control->mapTo(view, QPoint(0, 0)), control->size()).intersects(panel->geometry())) return true;
    }
    return false;
}

// Shows and hides of the panels, and the access keys of the controls they cover.
class FrmHistoria::CoverWatch : public QObject {
public:
    CoverWatch(FrmHistoria* window, QList<QWidget*> panels, std::function<bool(const QWidget*)> covered,
               std::function<void()> changed)
        : QObject(window), m_window(window), m_panels(std::move(panels)), m_covered(std::move(covered)),
          m_changed(std::move(changed))
    {
        // On the whole application, ahead of its own handling of access keys.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            if (m_panels.contains(watched)) m_changed();
            return false;
        }
        if (event->type() != QEvent::Shortcut || !watched->isWidgetType()) return false;
        auto* control = static_cast<QWidget*>(watched);
        if (!m_window->isAncestorOf(control)) return false;
        if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy() && m_covered(label->buddy()))
            return true;
        return m_covered(control);
    }

private:
    FrmHistoria* m_window;
    QList<QWidget*> m_panels;
    std::function<bool(const QWidget*)> m_covered;
    std::function<void()> m_changed;
};

void FrmHistoria::watchNoteCovers()
{
    m_coverWatch = new CoverWatch(this, coveringPanels(), [this](const QWidget* w) { return coveredByPanel(w); },
                                  [this] { setKeysForCovers(); });
}

void FrmHistoria::setKeysForCovers()
{
    // A panel over the note box: the keys that would act on that note, or move to another
    // behind the panel, are off until it closes.
    const bool noteCovered = !PicSearchDiag->isHidden() || !fraImagenes->isHidden();
    for (QWidget* keys : {static_cast<QWidget*>(fraHistEdit), static_cast<QWidget*>(fraHistDat),
                          static_cast<QWidget*>(fraHistCboFechas)})
        keys->setEnabled(!noteCovered);
    QWidget* const focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus) && coveredByPanel(focus)) focusCoveringPanel();
}

void FrmHistoria::focusCoveringPanel()
{
    for (QWidget* panel : coveringPanels()) {
        if (panel->isHidden() || !panel->isVisible()) continue;
        for (QWidget* w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain())
            if (panel->isAncestorOf(w) && w->isVisibleTo(panel) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        panel->setFocus(Qt::OtherFocusReason);
        return;
    }
}

bool FrmHistoria::focusNextPrevChild(bool next)
{
    // Tab passes over what an open panel covers.
    QList<std::pair<QWidget*, Qt::FocusPolicy>> lifted;
    for (QWidget* control : findChildren<QWidget*>()) {
        const Qt::FocusPolicy policy = control->focusPolicy();
        if (!(policy & Qt::TabFocus) || !control->isVisible() || !coveredByPanel(control)) continue;
        lifted.append({control, policy});
        control->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
    const bool moved = QMainWindow::focusNextPrevChild(next);
    for (const auto& [control, policy] : lifted)
        control->setFocusPolicy(policy);
    return moved;
}
