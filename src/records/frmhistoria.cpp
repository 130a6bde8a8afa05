// The main window's views, panels, toolbar and timers.
#include "records/frmhistoria.h"

#include "agenda/frmagenda.h"

#include "records/autoresize.h"
#include "records/frmshowid.h"
#include "records/maintenancecycle.h"
#include "records/typedkeys.h"
#include "records/viewers.h"

#include "core/desktopprograms.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
void disableTabStops(QWidget* window) { DisableTabStops(window); }


// Switches just the Tab bit of the focus policy, so a control taken out of the Tab chain can still
// be clicked into. A strong-focus box (Tab and click) becomes click-focus when off and gets Tab
// back when on. A null widget is passed over.
void setTabStop(QWidget* w, bool on)
{
    if (w)
        w->setFocusPolicy(on ? Qt::FocusPolicy(w->focusPolicy() | Qt::TabFocus)
                             : Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
}
} // namespace

FrmHistoria::~FrmHistoria()
{
    // The boxes' rules must not run while the window's controls are being destroyed: they read
    // the controls, which the base class frees one after the other before freeing the rules.
    delete m_covers;
    // The rule objects may still be null if they were never set up; deleting a null pointer does
    // nothing.
    delete m_noteRules;
    delete m_petRules;
    // A control of this window gives up the focus while it still exists, so its focus-out handling
    // does not run in the middle of the teardown.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
}

QString FrmHistoria::clockText() { return Now().toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

// An index without a frame gives nullptr, since the map's value() falls back to a default.
QFrame* FrmHistoria::fraGroup(int index) const { return m_groups.value(index); }

QAction* FrmHistoria::toolbarButton(const QString& key) const { return m_keys.value(key); }

// Gives nullptr both for an unknown key and for an action whose toolbar widget is not a
// QToolButton.
QToolButton* FrmHistoria::toolbarWidget(const QString& key) const
{
    QAction* a = toolbarButton(key);
    return a ? qobject_cast<QToolButton*>(Toolbar->widgetForAction(a)) : nullptr;
}

QString FrmHistoria::statusText() const { return StatusBar->currentMessage(); }

// Exactly one view frame stays visible. The index must be a key of m_groups, because the frame
// looked up at the end is used without a check; the callers here pass 1, 2 or 4.
void FrmHistoria::bringGroupToFront(int index)
{
    m_frontGroup = index;
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        it.value()->setVisible(it.key() == index);
    m_groups.value(index)->raise();
}

// ---- Initial state and views ----

void FrmHistoria::InitControls()
{
    fraIDSaveCancel->hide();
    // The disabled state of this button is also one of the three signs TimerConsulta_Timer reads
    // to decide that the pets table is empty.
    cmdShowAllID->setEnabled(false);
    cmdShowPreviousSearch->setEnabled(false);
    cmdShowAllSearchID->setEnabled(false);
    fraHistSaveCancel->hide();

    // The date label shows what the one-second timer writes: the date and time.
    lblDate->setText(clockText());
    lblNumHist->setText(QStringLiteral("0"));
    StatusBar->clearMessage();

    // The rich-text pop-up is never part of the menu bar.
    // The note box's items wait for its focus.
    for (QAction* item : {mnuEditSearch, mnuEditNextSearch, mnuToolsFonts, mnuToolsHistFont})
        item->setEnabled(false);
    mnuToolsFormato->setEnabled(false);
    mnuToolsExport->setEnabled(false);
    cmdInsertFileClipB->setEnabled(false);

    const ProgramState& p = Prog();
    // An empty family name means no note font was kept, and the box stays with the font it has.
    if (!p.HistoriaFName.isEmpty()) {
        QFont font = txtHistory->font();
        font.setFamily(p.HistoriaFName);
        // A kept size of zero or less is passed over, as a point size must be above zero; the
        // box's own size then stays.
        if (p.HistoriaFSize > 0) font.setPointSize(p.HistoriaFSize);
        font.setBold(p.HistoriaFBold);
        font.setItalic(p.HistoriaFItalic);
        txtHistory->setFont(font);
    }

    // The flag, the icons and the menu caption must agree, because mnuToolsActivSearch_Click
    // decides by the flag alone.
    SearchToolsOn = true;
    ShowSearchTools();
    mnuToolsActivSearch->setText(QStringLiteral("&Desactivar búsquedas en consultas"));

    // All keys are shown first and then hidden by the user's rights and the kind of start, so the
    // outcome does not depend on what was hidden before. A full-access user on a network start
    // loses Tools and BackUp; a user without full access loses Hist and Report as well.
    for (const QString& key : m_keys.keys())
        m_keys[key]->setVisible(true);
    if (!p.UserFullAccess) {
        for (const char* key : {"Hist", "Report", "Tools", "BackUp"})
            m_keys[QLatin1String(key)]->setVisible(false);
    }
    if (p.NetworkStart) {
        for (const char* key : {"Tools", "BackUp"})
            m_keys[QLatin1String(key)]->setVisible(false);
    }
}

// The three tables run parallel to keys, so a key added to one must be added to all, and to the
// loop's count. For view 2, Hist is off (its view is already shown) and the other six are on. Exit
// and Calculator are not governed here, and a view without a table, such as 3, changes nothing.
void FrmHistoria::setViewKeys(int view)
{
    static const char* keys[] = {"ID", "Hist", "Farmacos", "Report", "Agenda", "Tools", "BackUp"};
    static const bool pets[] = {false, true, true, false, true, true, true};
    static const bool notes[] = {true, false, true, true, true, true, true};
    static const bool report[] = {true, true, true, false, false, true, true};
    const bool* states = view == 1 ? pets : view == 2 ? notes : view == 4 ? report : nullptr;
    if (!states) return;
    for (int i = 0; i < 7; ++i) {
        toolbarButton(QLatin1String(keys[i]))->setEnabled(states[i]);
    }
    // The pets a search found keep "Fármacos" off until all pets are shown again.
    if (view == 1 && IDSearchView) toolbarButton(QStringLiteral("Farmacos"))->setEnabled(false);
}

// The common last step of every change of view: it sets the keys, remembers the view, opens its
// panel and places the focus. It also undoes DisableAllExits, which is why the code that locks the
// exits ends by coming here. A failure is trapped, so callers do not see it.
void FrmHistoria::SetButtons(int view)
{
    Trapped(QStringLiteral("frmHistoria/SetButtons"), [&] {
        // Off for every view at first; the notes branch alone turns it on again.
        mnuToolsActivSearch->setEnabled(false);
        // Stopped for every view and started again for the pets view alone, so the blinking and
        // the clipboard polling rest elsewhere.
        TimerConsulta->stop();
        toolbarButton(QStringLiteral("Exit"))->setEnabled(true);
        mnuFileExit->setEnabled(true);

        setViewKeys(view);
        if (view == 1) {
            Prog().HistoriaState = 1;
            TimerConsulta->start();
            ShowIDPanel();
            txtAnimalName->setFocus();
        } else if (view == 2) {
            // Only 1 and 2 are remembered. The report view leaves the value alone, so a later
            // return goes to the pets or notes view that was shown before it.
            Prog().HistoriaState = 2;
            // A note search gathers notes of several pets, so the date list and the alert button
            // of a single pet are hidden during it.
            cboDate->setVisible(!SearchView);
            cmdIDAviso->setVisible(!SearchView);
            ShowHistPanel();
            txtHistory->setFocus();
            mnuToolsActivSearch->setEnabled(true);
        } else if (view == 4) {
            // The report has no group method of its own, so its frame is brought forward here; for
            // views 1 and 2, ShowIDGroup and ShowHistGroup have done that already.
            bringGroupToFront(4);
            ShowReportPanel();
            txtHistoriaRP->setFocus();
        }
        // Waiting events are handled here, so other handlers may run before this method returns.
        QCoreApplication::processEvents();
    });
}

void FrmHistoria::ShowIDGroup()
{
    bringGroupToFront(1);
    // The pets view in front covers the pet search panel.
    m_petSearch->close();
    // Raised after the search panel has closed, so the photo lies above its neighbours in the
    // frame.
    picFoto->raise();
    SetButtons(1);
    QCoreApplication::processEvents();
}

void FrmHistoria::ShowHistGroup()
{
    // The frame must be visible before SetButtons gives txtHistory the focus, since a box in a
    // hidden frame cannot take it at once.
    bringGroupToFront(2);
    QCoreApplication::processEvents();
    SetButtons(2);
}

void FrmHistoria::SetPanelsVisibleFalse()
{
    // The casts give the list one element type, which the loop needs when the controls are of
    // different classes.
    for (QWidget* w : {static_cast<QWidget*>(fraIDControls), static_cast<QWidget*>(fraIDSaveCancel),
                       static_cast<QWidget*>(fraHistEdit), static_cast<QWidget*>(fraHistDat),
                       static_cast<QWidget*>(fraHistSaveCancel)})
        w->hide();
}

// Used before a modal window opens from the toolbar; SetButtons afterwards brings back the panel
// and the Tab stops of the view.
void FrmHistoria::HideAllPanels()
{
    SetPanelsVisibleFalse();
    disableTabStops(this);
}

void FrmHistoria::ShowIDPanel()
{
    // Only switches the two commands off. For a user with full access their state is left as it
    // was, so an empty table's locked commands are not opened by showing the panel.
    if (!Prog().UserFullAccess) {
        cmdEditID->setEnabled(false);
        cmdDeleteID->setEnabled(false);
    }
    SetPanelsVisibleFalse();
    fraIDControls->show();
    // Every Tab stop of the window is dropped first and the pet boxes are then given theirs back,
    // so Tab does not wander into controls of the other views.
    disableTabStops(this);
    for (QWidget* w :
         {static_cast<QWidget*>(txtAnimalName), static_cast<QWidget*>(txtBirthDate), static_cast<QWidget*>(txtSexo),
          static_cast<QWidget*>(cmdCalculateAge), static_cast<QWidget*>(txtEspecie), static_cast<QWidget*>(txtRaza),
          static_cast<QWidget*>(txtColor), static_cast<QWidget*>(txtPeso), static_cast<QWidget*>(txtObservaciones),
          static_cast<QWidget*>(txtNameID), static_cast<QWidget*>(txtDomicilio), static_cast<QWidget*>(txtTel)})
        setTabStop(w, true);
}

void FrmHistoria::ShowHistPanel()
{
    SetPanelsVisibleFalse();
    fraHistEdit->show();
    fraHistDat->show();
    disableTabStops(this);
    // This only shows the two controls and never hides them; for a note search SetButtons has
    // hidden them just before.
    if (!SearchView && !AddingNote) {
        cboDate->show();
        cmdIDAviso->show();
    }
    for (QWidget* w : {static_cast<QWidget*>(txtHistory), static_cast<QWidget*>(txtDx), static_cast<QWidget*>(txtTTO)})
        setTabStop(w, true);
}

// No edit panel belongs to the report, so all of them stay hidden and Tab moves between the text
// and its three commands.
void FrmHistoria::ShowReportPanel()
{
    SetPanelsVisibleFalse();
    disableTabStops(this);
    for (QWidget* w : {static_cast<QWidget*>(txtHistoriaRP), static_cast<QWidget*>(cmdRpAllHist),
                       static_cast<QWidget*>(cmdReportCopy), static_cast<QWidget*>(cmdPrintRp)})
        setTabStop(w, true);
}

// Locks every way out of the view while a task runs. Calculator is left usable, as it does not
// touch the view. SetButtons gives back Exit and the keys the view allows.
void FrmHistoria::DisableAllExits()
{
    for (const char* key : {"ID", "Hist", "Farmacos", "Report", "Agenda", "Tools", "BackUp", "Exit"})
        toolbarButton(QLatin1String(key))->setEnabled(false);
    mnuFileExit->setEnabled(false);
}

void FrmHistoria::HideSearchTools()
{
    for (QWidget* w : {imgSearchHist, imgSearchDiag, imgSearchTto, imgSearchDateHist})
        w->hide();
}

void FrmHistoria::ShowSearchTools()
{
    for (QWidget* w : {imgSearchHist, imgSearchDiag, imgSearchTto, imgSearchDateHist})
        w->show();
}

void FrmHistoria::mnuToolsActivSearch_Click()
{
    if (SearchToolsOn) {
        HideSearchTools();
        SearchToolsOn = false;
        // The caption names what the next click will do, not the present state.
        mnuToolsActivSearch->setText(QStringLiteral("&Activar búsquedas en consultas"));
    } else {
        ShowSearchTools();
        SearchToolsOn = true;
        mnuToolsActivSearch->setText(QStringLiteral("&Desactivar búsquedas en consultas"));
    }
}

void FrmHistoria::cmdNegatoscopio_Click() { ShowNegatoscopio(this); }

// ---- Timers ----

void FrmHistoria::TimerConsulta_Timer()
{
    // Blink the hand at the New button while the pets table is empty.
    const bool emptyTable = !cmdShowAllID->isEnabled() && cmdEditID->isHidden() && !cmdNewID->isHidden();
    // The phase flips on each tick: with an empty table one tick shows the hand and the next hides
    // it. While the table is not empty the phase is held at true, so the hand appears on the first
    // tick after it becomes empty.
    if (PointerPhase && emptyTable) {
        imgPointerLID->show();
        PointerPhase = false;
    } else {
        imgPointerLID->hide();
        PointerPhase = true;
    }
    // The same two-step blink for ShapeIMG, running while the image panel's exit command is
    // enabled.
    if (ShapePhase && cmdExitIMG->isEnabled()) {
        ShapeIMG->show();
        ShapePhase = false;
    } else {
        ShapeIMG->hide();
        ShapePhase = true;
    }
    // The clipboard is polled rather than watched, so the two paste commands follow it one tick
    // late and only while this timer runs. The clipboard may give no data at all, hence the null
    // check.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    const bool picture = clip && clip->hasImage();
    cmdInsertFileClipB->setEnabled(picture);
    cmdCopyClpb->setEnabled(picture);
}

// ---- Window events ----

void FrmHistoria::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Sizes met during the load are not the user's, and a load height below 1 would make the
    // division meaningless.
    if (Loading || LoadHeight < 1) return;
    // The conversion keeps the fraction: 900 over a load height of 600 gives 1.5, not 1.
    HeightRatio = double(height()) / LoadHeight;
}

bool FrmHistoria::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrows, Shift and the like carry no text and must pass; a key whose text is refused is
        // swallowed here, before the control sees it.
        if (!key->text().isEmpty() && RefusedKeys.contains(key->text())) return true;
        break;
    }
    case QEvent::InputMethod:
        // Text from an input method arrives without a key press, so the refused characters are
        // taken out of the event itself, which then goes on to the control.
        petrules::FilterCommittedText(static_cast<QInputMethodEvent*>(event),
                                      [this](const QString& ch) { return !RefusedKeys.contains(ch); });
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (watched == lblOtrosDatos) {
                Trapped(QStringLiteral("frmHistoria/lblOtrosDatos_Click"), [&] { lblOtrosDatos_Click(); });
                return true;
            }
            if (watched == lblHistEdad) {
                Trapped(QStringLiteral("frmHistoria/lblHistEdad_Click"), [&] { lblHistEdad_Click(); });
                return true;
            }
            // The background of the pets or notes frame (not a control on it).
            for (int index : {1, 2}) {
                QFrame* group = fraGroup(index);
                // The position is relative to the watched frame, as childAt expects. A child found
                // there means the click was meant for a control, and the event goes on as usual.
                if (watched == group && !group->childAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                    Trapped(QStringLiteral("frmHistoria/fraGroup_Click"), [&] { fraGroup_Click(index); });
                    return true;
                }
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == picFoto) {
            Trapped(QStringLiteral("frmHistoria/picFoto_DblClick"), [&] { picFoto_DblClick(); });
            return true;
        }
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Toolbar ----

void FrmHistoria::Toolbar_ButtonClick(const QString& key)
{
    TimerConsulta->stop();
    // Tells a lock left by this click from one that was already there: only the former is undone
    // below.
    const bool exitsBefore = toolbarButton(QStringLiteral("Exit"))->isEnabled();
    // Whatever happens in a key, the pointer comes back and the exits are not left locked.
    PointerGuard pointer;
    SetHourglass();
    const bool done = trappedOnShownPet(QStringLiteral("frmHistoria/Toolbar_ButtonClick"), [&] {
        if (key == QLatin1String("ID")) {
            IDKey();
        } else if (key == QLatin1String("Hist")) {
            HistKey();
        } else if (key == QLatin1String("Farmacos")) {
            // When the user's pending changes cannot be settled, the window does not open and the
            // view stays as it is.
            if (SettlePending()) {
                HideAllPanels();
                ShowFarmacosModal();
                SetButtons(Prog().HistoriaState);
            }
        } else if (key == QLatin1String("Report")) {
            ReportKey();
        } else if (key == QLatin1String("Agenda")) {
            LoadAgenda();
        } else if (key == QLatin1String("Tools")) {
            // The cycle drops whatever the views hold: a changed pet or note is settled first.
            if (SettlePending()) RunToolsWindow();
        } else if (key == QLatin1String("BackUp")) {
            if (SettlePending()) RunBackupWindow();
        } else if (key == QLatin1String("Calculator")) {
            StartCalculator();
        } else if (key == QLatin1String("Exit")) {
            // Makes the close ask its exit question, which Form_QueryUnload puts only while this
            // is set.
            Prog().NormalExit = true;
            // The normal pointer is needed while the close may be asking something. The hourglass
            // then returns in case the window stays open, until the guard restores the pointer.
            SetDefaultPointer();
            close();
            SetHourglass();
        }
    });
    // A key that failed half-way gives back the keys of the view shown, unless a new record
    // is being entered (its own save and cancel are then the way out).
    if (!done && exitsBefore && m_loaded && !addingRecord() && !toolbarButton(QStringLiteral("Exit"))->isEnabled()) {
        const int view = Prog().HistoriaState;
        // A remembered view other than 1 or 2 falls back to the pets view.
        SetButtons(view == 1 || view == 2 ? view : 1);
        // The empty pets table keeps only the New button, Calculator and Exit.
        const dao::RecordsetPtr pets = datID->Recordset();
        // SetButtons has just enabled the keys by view alone, so without a current pet they must
        // be turned off again.
        if (!pets || !pets->HasCurrent()) {
            for (const char* k : {"ID", "Hist", "Farmacos", "Report", "Agenda", "BackUp", "Tools"})
                toolbarButton(QLatin1String(k))->setEnabled(false);
        }
    }
}

void FrmHistoria::LoadAgenda()
{
    PointerGuard pointer;
    SetHourglass();
    DisableAllExits();
    // A refused SettlePending leaves the block normally and so counts as success: the agenda does
    // not open, but no error message follows. Only a raised error gives false.
    const bool shown = IgnoringErrors([&] {
        if (!SettlePending()) return;
        ShowAgenda(ShownPet, datID, ShowIdentificationWindow, this);
    });
    if (!shown) {
        Prog().MessageText = QStringLiteral(
            "Existe un error al cargar la agenda, es probable que sea debido a la falta de memoria o de recursos del "
            "sistema de Windows. Cierre otras aplicaciones que tenga abiertas e inténtelo de nuevo.");
        MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
    }
    // Gives back the exits locked above, whether the agenda was shown, refused or failed; an error
    // here must not stop the view below from returning.
    IgnoringErrors([&] { SetButtons(Prog().HistoriaState); });
    if (Prog().HistoriaState == 1)
        ShowIDGroup();
    else
        ShowHistGroup();
}

void FrmHistoria::StartCalculator() { StartCalculatorProgram(); }

void FrmHistoria::tmrIDLE_Timer()
{
    // Locks must not be released under a record that is being written or entered, so such a tick
    // does nothing.
    if (UpdatingRecord || addingRecord()) return;
    // Housekeeping only: a failure is dropped without a message, and the next tick tries again.
    IgnoringErrors([] {
        QCoreApplication::processEvents();
        dao::Idle(dao::dbFreeLocks);
        QCoreApplication::processEvents();
    });
}
