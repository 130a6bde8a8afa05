// The drug window's frame: loading in either mode, the panels, tab stops, exits, menus, the
// blinking pointer of the empty catalogue and the hints of the frames.
#include "pharmacy/frmfarmacos.h"

#include "core/editcommands.h"
#include "core/frmabout.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "core/texttools.h"
#include "core/windowutils.h"
#include "pharmacy/enterkey.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/modal.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "spelling/spellcheck.h"

#include <QAction>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// The Prog().HistoriaState value that means the window serves a prescription. Form_Load stores the
// comparison in m_prescriptionMode, while Form_Activate and EnableFarmaExits compare the live
// value again.
constexpr int PrescriptionState = 10;
const QString kHelpHint = QStringLiteral(" Para obtener ayuda pulse F1");

// Hands the widget back with its own type, so that it can be created, named and stored in one
// expression. The hint table in installHints refers to widgets by object name.
template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

// The order matters: the build calls create the widgets that the hints, the connections and
// Form_Load then use. Form_Load runs here, before the window is visible, while Form_Activate waits
// for the first showEvent.
FrmFarmacos::FrmFarmacos(QWidget* mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("frmFarmacos"));
    setWindowTitle(QStringLiteral("Mirvo - Fármacos"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = named(new QMenuBar(this), "menuBar");
    layout->setMenuBar(menuBar);
    panels = named(new QStackedWidget(this), "panels");
    // At 15 twips to the pixel (96 dots per inch) this is 592 by 468 pixels. The fixed panel area
    // also decides the size of the whole window, which is frozen below.
    panels->setFixedSize(TwipsToPixels(QSize(8880, 7020)));
    layout->addWidget(panels);
    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    datFarma = named(new DataControl(this), "datFarma");
    datFarma->hide();
    buildMenus();
    buildCatalogue();
    buildSearch();
    buildRecipe();
    buildPreview();
    installHints();
    connectCommands();
    connectRecipe();
    // Finds only the buttons that exist at this moment, so it has to follow all the build calls; a
    // button created later would be back in Qt's default-button choice.
    DropDefaultButtons(this);

    timerFarma = new VbTimer(this, 1000, true);
    connect(timerFarma, &VbTimer::Timer, this, [this] { timerFarma_Timer(); });
    // The layout first settles the size from the panels, the menu bar and the status bar, and only
    // then is that size made unchangeable.
    adjustSize();
    setFixedSize(size());
    Form_Load();
}

FrmFarmacos::~FrmFarmacos() = default;

void FrmFarmacos::buildMenus()
{
    // Creates a menu entry, with a shortcut only when the key sequence is not empty. The action is
    // returned because some entries are kept in members; mnuFileExit, for one, is enabled and
    // disabled later.
    auto action = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                         std::function<void()> run) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) a->setShortcut(keys);
        if (run) connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    QMenu* file = named(menuBar->addMenu(QStringLiteral("&Archivo")), "mnuFile");
    mnuFileSpell = action(file, "mnuFileSpell", QStringLiteral("Checar ortografía"), Qt::Key_F2, [this] {
        // The check ends by giving the focus back to the box it checked: its dialogs' closing
        // is no activation.
        m_spelling = true;
        Trapped(QStringLiteral("frmFarmacos/mnuFileSpell_Click"), [&] { SpellCheckCommand(this); });
        // Trapped reports failure through its result instead of letting the error out, so this
        // line is reached after a failed check too. A flag left set would stop event() from
        // restoring the focus after later dialogs.
        m_spelling = false;
    });
    file->addSeparator();
    mnuFileExit = action(file, "mnuFileExit", QStringLiteral("&Salir"), {}, [this] { reject(); });

    QMenu* edit = mnuEdit = named(menuBar->addMenu(QStringLiteral("&Editar")), "mnuEdit");
    action(edit, "mnuEditUndo", QStringLiteral("&Deshacer"), QKeySequence(QStringLiteral("Ctrl+Z")), [] { EditUndo(); });
    edit->addSeparator();
    action(edit, "mnuEditCut", QStringLiteral("Cor&tar"), QKeySequence(QStringLiteral("Ctrl+X")), [] { EditCut(); });
    action(edit, "mnuEditCopy", QStringLiteral("&Copiar"), QKeySequence(QStringLiteral("Ctrl+C")), [] { EditCopy(); });
    action(edit, "mnuEditPaste", QStringLiteral("&Pegar"), QKeySequence(QStringLiteral("Ctrl+V")), [] { EditPaste(); });
    action(edit, "mnuEditPasteText", QStringLiteral("Pegar como solo &texto"), {}, [this] {
        Trapped(QStringLiteral("frmFarmacos/mnuEditPasteText_Click"), [&] { PasteText(this); });
    });
    edit->addSeparator();
    action(edit, "mnuEditDel", QStringLiteral("&Eliminar"), Qt::Key_Delete, [] { EditDelete(); });
    edit->addSeparator();
    mnuEditSelAll = action(edit, "mnuEditSelAll", QStringLiteral("&Seleccionar Todo"),
                           QKeySequence(QStringLiteral("Ctrl+E")), [] {
                               // The control is looked up when the command runs, and anything that
                               // is not a text control is left alone. A text of 12 characters is
                               // selected from 0 over a length of 12.
                               QWidget* control = ActiveControl();
                               if (IsTextControl(control))
                                   SetControlSelection(control, 0, int(ControlText(control).size()));
                           });

    QMenu* tools = named(menuBar->addMenu(QStringLiteral("&Herramientas")), "mnuTools");
    // Builds one handler per letter-case mode. The mode is captured by value because the handler
    // outlives this call, and the active control is examined at each use of the menu, not when the
    // menu is built.
    auto textTool = [this](int mode) {
        return [this, mode] {
            if (IsTextControl(ActiveControl())) TextTool(mode, this);
        };
    };
    action(tools, "mnuToolsUpper", QStringLiteral("Mayúsculas"), Qt::Key_F4, textTool(UpperCaseMode));
    action(tools, "mnuToolsLower", QStringLiteral("Minúsculas"), Qt::Key_F5, textTool(LowerCaseMode));
    action(tools, "mnuToolsCapital", QStringLiteral("Capitalizar"), Qt::Key_F6, textTool(ProperCaseMode));

    QMenu* help = named(menuBar->addMenu(QStringLiteral("&Ayuda")), "mnuHelp");
    action(help, "mnuHelpContent", QStringLiteral("&Contenido"), {}, [this] {
        Trapped(QStringLiteral("frmFarmacos/mnuHelpContent_Click"), [&] { ShowHelp(this); });
    });
    help->addSeparator();
    action(help, "mnuHelpAbout", QStringLiteral("Acerca de &Mirvo"), {}, [] { ShowAbout(); });
}

void FrmFarmacos::installHints()
{
    // The entries are keyed by object name, so renaming a widget means changing its entry here as
    // well.
    hints = new StatusHints(this, StatusBar);
    hints->add({
        {"fraFarmacos", " Para obtener ayuda pulse F1"},
        {"fraSearchFarma", " Para obtener ayuda pulse F1"},
        {"fraRecipe", " Para obtener ayuda pulse F1"},
        {"fraVistaPrevia", ""},
        {"fraLab", " Presione la tecla F1 para obtener ayuda-"},
        {"fraFarmaEdit", ""},
        {"fraFarmaSaveCancel", ""},
        {"FrameSearchFarma", ""},
        {"cmdToFarmacos", "Muestra el área para agregar o editar los fármacos."},
        {"cmdBackTofrmHistoria", "Se abandona la edición de los fármacos y se regresa al área de historiales."},
        // Catalogue records.
        {"txtNombreComercial", "Escriba aquí el nombre comercial del fármaco."},
        {"txtNombreGenerico", "Escriba aquí el nombre genérico del fármaco."},
        {"txtDescripcion", "Escriba la descripción general del fármaco."},
        {"txtContraindicaciones", "Escriba aquí las contraindicaciones del fármaco."},
        {"txtPresentacion", "Ejemplo: Tabletas 500 mg [enter] Una tableta cada 6 hr vía oral [enter]. Repita el "
                            "proceso cuanto sea necesario. Revise ayuda."},
        {"txtLaboratorio", " Laboratorio que distribuye este fármaco."},
        {"cmdNewFarma", "Permite agregar un nuevo fármaco."},
        {"cmdSaveFarma", "Guarda los datos del fármaco o la edición actual."},
        {"cmdCancelFarma", "Cancela el alta de el fármaco o edición de los datos."},
        {"cmdEditFarma", "Permite guardar los cambios que se efectúen a los datos de este fármaco."},
        {"cmdDeleteFarma", "Elimina todos los datos de este fármaco."},
        {"cmdFirstFarma", "Muestra el primer fármaco (en orden alfabético)"},
        {"cmdPreviousFarma", "Muestra el fármaco previo."},
        {"cmdNextFarma", "Muestra el fármaco siguiente."},
        {"cmdLastFarma", "Muestra el último fármaco (en orden alfabético)."},
        {"cmdShowMoreDescripcion", " Amplia el área de edición de la descripción del fármaco."},
        {"cmdShowMoreContraindicaciones", " Amplia el área de edición de la Contraindicaciones del fármaco."},
        {"cmdShowMoreDosis", " Aumenta el tamaño del área de edición de la presentación y dosis del fármaco."},
        {"cmdShowNormalDescripcion", " Reduce el tamaño del área de edición de la descripción del fármaco."},
        {"cmdShowNormalContraindicaciones", " Reduce el tamaño del área de edición de la Contraindicaciones del fármaco."},
        {"cmdShowNormalDosis", " Reduce el tamaño del área de edición de la presentación y dosis del fármaco."},
        // Searches.
        {"cmdFarmaFastSearch", "Permite efectuar una búsqueda rápida de fármacos."},
        {"DBComboFarmaFastSearch", "Localización rápida: escriba las primeras letras. Clic para seleccionar."},
        {"DBComboFarma", "Localización rápida: escriba las primeras letras. Clic para seleccionar."},
        {"cmdSearchFarma", "Para buscar datos en los fármacos."},
        {"cmdSpecialSearchFarma", "Procede a buscar fármacos según el campo que señale arriba."},
        {"cmdShowAllFarma", "Muestra todos los nombres de fármacos."},
        {"cmdCancelSearchFarma", "Cancela la búsqueda de fármacos."},
    });
}

// ---- Loading and activation ----

void FrmFarmacos::Form_Load()
{
    ProgramState& p = Prog();
    // Decided once, at load; it selects the first panel and whether the exits start locked.
    m_prescriptionMode = p.HistoriaState == PrescriptionState;
    PointerGuard pointer;
    const bool loaded = Trapped(QStringLiteral("frmFarmacos/Form_Load"), [&] {
        CenterForm(this, parentWidget());
        // Start-up goes on when the drug database could not be created, so the pointer can be null
        // here. Raising the error leaves the trapped block before anything uses it, and loaded
        // becomes false.
        if (!p.FarmacosDb) RaiseVbError(3420, QStringLiteral("El objeto no es válido o no está definido."));
        FarmaRecordset = p.FarmacosDb->OpenRecordset(QStringLiteral("SELECT * FROM Farmacos"), dao::dbOpenDynaset);
        datFarma->setDatabase(p.FarmacosDb);
        // The data control is given the recordset opened above instead of opening one of its own,
        // so FarmaRecordset and datFarma start from the same query.
        datFarma->setRecordset(FarmaRecordset);
        fraFarmaSaveCancel->hide();
        cmdAllFarma->setEnabled(false);
        cmdShowAllFarma->setEnabled(false);
        // Set before the mode is examined: catalogue mode keeps it, and in prescription mode
        // DisableFarmaExits turns it off again.
        FarmaCanClose = true;
        if (m_prescriptionMode) {
            cmdBackToRecipe->show();
            cmdBackToRecipe->raise();
            cmdBackTofrmHistoria->hide();
            bringUp(fraRecipe);
            SetRecipeTabStops();
            // From here the window refuses to close. If loadPrescription or a later step fails,
            // the code after the trapped block has to lift the lock, or reject() would go on
            // refusing.
            DisableFarmaExits();
            loadPrescription();
        } else {
            cmdBackToRecipe->hide();
            cmdBackTofrmHistoria->show();
            cmdBackTofrmHistoria->raise();
            bringUp(fraFarmacos);
            SetFarmaTabStops();
        }
        // The table's stored order means nothing to the user: the catalogue opens on its first
        // drug by trade name.
        SetAllFarma(false);
        raise();
    });
    // A catalogue that could not be opened leaves nothing to keep: the window can be closed,
    // in prescription mode without handing anything back.
    if (!loaded) {
        FarmaCanClose = true;
        mnuFileExit->setEnabled(true);
    }
    SetDefaultPointer();
}

void FrmFarmacos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window appears, but only the first one sets the starting
    // focus. Later activations come through event(), when a dialog has closed.
    if (m_activated) return;
    m_activated = true;
    Form_Activate();
}

bool FrmFarmacos::event(QEvent* event)
{
    // Sent when a modal window closes; the focus then returns to the main box of the current mode.
    // During a spelling check the event is still consumed, but the focus is left to the check
    // itself.
    if (event->type() == ModalClosedEvent()) {
        if (!m_spelling) Form_Activate();
        return true;
    }
    return QDialog::event(event);
}

void FrmFarmacos::Form_Activate()
{
    if (!Trapped(QStringLiteral("frmFarmacos/Form_Activate"), [&] {
            if (Prog().HistoriaState == PrescriptionState)
                txtRecipe->setFocus();
            else
                txtNombreComercial->setFocus();
        }))
        SetDefaultPointer();
}

// ---- Panels and tab stops ----

QWidget* FrmFarmacos::frontPanel() const { return panels->currentWidget(); }

// The stack shows one page at a time, so bringing a panel up also hides the one before it, and
// frontPanel() can tell which is in use.
void FrmFarmacos::bringUp(QFrame* panel) { panels->setCurrentWidget(panel); }

// This list and the two after it are the groups that the tab-stop methods switch on and off. A new
// control has to join its group, or it keeps its tab stop while another panel is in front. The
// order within a list has no effect on the tab order.
QList<QWidget*> FrmFarmacos::farmaBoxes() const
{
    return {txtNombreComercial, txtNombreGenerico, txtDescripcion, txtContraindicaciones, txtPresentacion,
            txtLaboratorio};
}

QList<QWidget*> FrmFarmacos::recipeControls() const
{
    return {txtRecipeName,  txtRecipeDate,  txtRecipe,     cmdHeaderOptions, cmdRecipe,    cmdSeparator,
            cmdPreview,     cmdPrintRecipe, cmdRecipeCopy, cmdToFarmacos,    cmdBackToHist};
}

QList<QWidget*> FrmFarmacos::searchButtons() const
{
    return {cmdSpecialSearchFarma, cmdCancelSearchFarma, cmdShowAllFarma};
}

// Without a tab stop a control still takes the focus by a click.
void FrmFarmacos::setTabStops(const QList<QWidget*>& controls, bool on)
{
    for (QWidget* w : controls)
        w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void FrmFarmacos::showSubFrames(bool browsing)
{
    fraFarmaEdit->setVisible(browsing);
    fraFarmaDat->setVisible(browsing);
    // Hidden whatever the argument, so changing panels never leaves the save and cancel buttons on
    // view.
    fraFarmaSaveCancel->hide();
}

void FrmFarmacos::SetFarmaTabStops()
{
    // Each of the three tab-stop methods sets all three groups, not just its own, so the result
    // does not depend on which panel was in front before.
    setTabStops(recipeControls(), false);
    setTabStops(farmaBoxes(), true);
    setTabStops(searchButtons(), false);
    showSubFrames(true);
}

void FrmFarmacos::SetSearchTabStops()
{
    setTabStops(recipeControls(), false);
    setTabStops(farmaBoxes(), false);
    cmdSpecialSearchFarma->setEnabled(true);
    cmdCancelSearchFarma->setEnabled(true);
    // Disabled, yet given a tab stop by the next line: Tab skips it for now and will reach it as
    // soon as it is enabled, without another call.
    cmdShowAllFarma->setEnabled(false);
    setTabStops(searchButtons(), true);
    showSubFrames(false);
}

void FrmFarmacos::SetRecipeTabStops()
{
    setTabStops(recipeControls(), true);
    setTabStops(farmaBoxes(), false);
    setTabStops(searchButtons(), false);
    // The catalogue's edit and navigation frames are hidden as well, and SetFarmaTabStops shows
    // them again on the way back.
    showSubFrames(false);
}

void FrmFarmacos::cmdToFarmacos_Click()
{
    // The panel is brought up first, so that the trade name box is visible when it is given the
    // focus.
    bringUp(fraFarmacos);
    SetFarmaTabStops();
    txtNombreComercial->setFocus();
    // The way back from here leads to the prescription, through cmdBackToRecipe, and not straight
    // to the histories.
    cmdBackTofrmHistoria->hide();
}

// "Recetas": back to the prescription with the catalogue whole again.
void FrmFarmacos::cmdBackToRecipe_Click()
{
    PointerGuard pointer;
    SetHourglass();
    Trapped(QStringLiteral("frmFarmacos/cmdBackToRecipe_Click"), [&] {
        // A false answer means the user's edit is not settled. The return leaves only the lambda,
        // before any panel or tab stop has changed, so the catalogue stays in front as it was.
        if (!AskSaveFarma()) return;
        SetAllFarma();
        bringUp(fraRecipe);
        SetRecipeTabStops();
        SetNormalSizeFarma();
        txtRecipe->setFocus();
    });
}

// ---- Exits ----

void FrmFarmacos::DisableFarmaExits()
{
    // Disabling the menu entry and hiding the button cannot stop the window's own close box; the
    // flag does, because reject() tests it for every way out.
    mnuFileExit->setEnabled(false);
    cmdBackTofrmHistoria->hide();
    FarmaCanClose = false;
}

void FrmFarmacos::EnableFarmaExits()
{
    // In prescription mode only the button back to the prescription returns. The menu entry and
    // FarmaCanClose stay as they are, so a window locked by DisableFarmaExits remains locked.
    if (Prog().HistoriaState == PrescriptionState) {
        cmdBackToRecipe->show();
        return;
    }
    mnuFileExit->setEnabled(true);
    cmdBackTofrmHistoria->show();
    FarmaCanClose = true;
}

// Every way out (close box, "&Salir", "Historiales") ends here; a refused close says nothing.
void FrmFarmacos::reject()
{
    // The flag is tested first, so a locked window refuses without asking about unsaved changes.
    // When closing is allowed, a false from AskSaveFarma still keeps the window open.
    if (!FarmaCanClose || !AskSaveFarma()) return;
    QDialog::reject();
}

void FrmFarmacos::keyPressEvent(QKeyEvent* event)
{
    // Escape closes no window of the program.
    if (event->key() == Qt::Key_Escape || TakeEnterKey(this, event)) return;
    // Escape must not get this far, since QDialog would turn it into reject(), and neither must a
    // plain Enter, which TakeEnterKey has already handled.
    QDialog::keyPressEvent(event);
}

// ---- Pointer of the empty catalogue ----

void FrmFarmacos::timerFarma_Timer()
{
    // A catalogue counts as empty when its New button is shown and its Edit button is not.
    // isVisibleTo asks about the buttons within their panel, so the answer holds even while
    // another panel is in front. PointerBlink says whether the next tick shows the pointer: true
    // shows it and turns false, then the next tick hides it and turns true.
    if (PointerBlink && !cmdEditFarma->isVisibleTo(fraFarmacos) && cmdNewFarma->isVisibleTo(fraFarmacos)) {
        imgPointLFarma->show();
        PointerBlink = false;
    } else {
        // Also reached when the catalogue is not empty: the pointer stays hidden and the flag
        // stays true, so the first tick after the catalogue becomes empty shows it.
        imgPointLFarma->hide();
        PointerBlink = true;
    }
}
