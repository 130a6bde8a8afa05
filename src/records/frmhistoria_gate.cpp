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
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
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

// A failure while settling: said so, and the view stays.
bool reportFailure()
{
    MsgBox(CaughtError(std::current_exception()).description() + QStringLiteral("\r\n") +
               QStringLiteral("Existen problemas en su disco o al escribir en la base de datos."),
           vb::Critical | vb::OKOnly, kTitle);
    return false;
}

bool anyChanged(const DataControl* view, const QList<QWidget*>& boxes)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](QWidget* box) { return view->DataChanged(box); });
}

// Shows and hides of the panels that cover the note.
class CoverWatch : public QObject {
public:
    CoverWatch(QObject* parent, std::function<void()> changed) : QObject(parent), m_changed(std::move(changed)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};
} // namespace

bool FrmHistoria::SettlePending(Asker asker)
{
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
        return reportFailure();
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
        return reportFailure();
    }
}

bool FrmHistoria::storeNoteAsShown()
{
    if (!NoteReadyToStore()) return false;
    try {
        storeShownNote();
        return true;
    } catch (...) {
        return reportFailure();
    }
}

bool FrmHistoria::leavesPendingRow(const DataControl* view, int action)
{
    const bool move = (action >= DataControl::MoveFirst && action <= DataControl::MoveLast) ||
                      action == DataControl::Find || action == DataControl::Bookmark;
    const dao::RecordsetPtr rs = view->Recordset();
    return move && rs && rs->EditMode() == dao::dbEditAdd;
}

// ---- The keys of a covered note ----

void FrmHistoria::watchNoteCovers()
{
    auto* watch = new CoverWatch(this, [this] { setNoteKeysForCovers(); });
    for (QWidget* panel : {PicSearchDiag, fraImagenes})
        panel->installEventFilter(watch);
}

void FrmHistoria::setNoteKeysForCovers()
{
    // A panel over the note box: the keys that would act on that note, or move to another
    // behind the panel, are off until it closes.
    const bool covered = !PicSearchDiag->isHidden() || !fraImagenes->isHidden();
    for (QWidget* keys : {static_cast<QWidget*>(fraHistEdit), static_cast<QWidget*>(fraHistDat),
                          static_cast<QWidget*>(fraHistCboFechas)})
        keys->setEnabled(!covered);
    keepCoveredNoteOutOfReach(covered);
}

void FrmHistoria::keepCoveredNoteOutOfReach(bool covered)
{
    // The note's boxes and keys lie under the panels' area: while covered, Tab skips them and
    // the focus leaves them for the panel, so no typing reaches the note the user cannot see.
    for (QWidget* box : {static_cast<QWidget*>(txtHistory), static_cast<QWidget*>(txtDx),
                         static_cast<QWidget*>(txtTTO), static_cast<QWidget*>(cmdRecipe),
                         static_cast<QWidget*>(cmdRHist)}) {
        if (!covered) {
            if (CoveredFocusPolicies.contains(box)) box->setFocusPolicy(CoveredFocusPolicies.take(box));
            continue;
        }
        if (!CoveredFocusPolicies.contains(box)) CoveredFocusPolicies.insert(box, box->focusPolicy());
        box->setFocusPolicy(Qt::NoFocus);
    }
    QWidget* const focus = QApplication::focusWidget();
    if (covered && focus && CoveredFocusPolicies.contains(focus)) focusCoveringPanel();
}

void FrmHistoria::focusCoveringPanel()
{
    QWidget* const panel = fraImagenes->isHidden() ? static_cast<QWidget*>(PicSearchDiag) : fraImagenes;
    for (QWidget* w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain())
        if (panel->isAncestorOf(w) && w->isVisibleTo(panel) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    panel->setFocus(Qt::OtherFocusReason);
}
