// The main window's controls, placed at the design size; AutoResize scales them.
#include "records/autoresize.h"
#include "records/frmhistoria.h"
#include "core/pictures.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/picturebox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/statushints.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
// Sets the object name and geometry of a freshly made widget and hands back the same pointer with
// its own type, so a call can be nested in an assignment. x and y count from the parent's top left
// corner, not the window's. The names matter beyond debugging: buildHints and the style sheets in
// this file find their targets by object name.
template <typename W> W* place(W* widget, const char* name, int x, int y, int w, int h)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// The height comes last and defaults to 24, the height the one-line boxes also use, so a caption
// and its box given the same y line up; the vertical centring then puts their texts on about the
// same level.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h = 24)
{
    auto* l = place(new QLabel(text, parent), name, x, y, w, h);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return l;
}

// A label that shows a value: sunken, like a read-only box (bound labels write through
// BoundLabel::setText).
QLabel* valueLabel(QWidget* parent, const char* name, int x, int y, int w, int h = 24, bool bound = false)
{
    // The result is typed QLabel* in both cases, and QLabel::setText is not virtual. Code that
    // wants a bound label to write through therefore has to call setText on a BoundLabel pointer;
    // a call through the plain pointer changes just the displayed text.
    QLabel* l = bound ? new BoundLabel(parent) : new QLabel(parent);
    place(l, name, x, y, w, h);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setIndent(4);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

// Mind the argument order: the sixth argument is the length limit and the height comes after it.
// In line(g, "txtAnimalName", 100, 24, 230, 21) the box is 230 wide, takes 21 characters and keeps
// the default height of 24.
QLineEdit* line(QWidget* parent, const char* name, int x, int y, int w, int maxLength = 0, int h = 24)
{
    auto* e = place(new QLineEdit(parent), name, x, y, w, h);
    // Zero means no limit is set here, which leaves Qt's own default of 32767 characters. A limit
    // applies to setText as well as to typing, so a longer text put in by code is cut too.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QPlainTextEdit* multi(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* e = place(new QPlainTextEdit(parent), name, x, y, w, h);
    // With the scroll bar permanently shown, the width left for text stays the same, so lines do
    // not rewrap when the text grows past the visible height.
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // QPlainTextEdit would otherwise take Tab as a character, and keyboard users could not leave
    // the box with it.
    e->setTabChangesFocus(true);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h = 28)
{
    auto* b = place(new QPushButton(caption, parent), name, x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

// A caption-less picture button.
QPushButton* pictureButton(QWidget* parent, const char* name, const QString& picture, int x, int y, int w, int h)
{
    // Goes through button() with an empty caption, so picture buttons get the same setup as text
    // buttons. The 16 by 16 icon is a starting value that a caller may replace, as buildNotesView
    // does for cmdRHist.
    auto* b = button(parent, name, QString(), x, y, w, h);
    b->setIcon(PictureIcon(picture));
    b->setIconSize(QSize(16, 16));
    return b;
}

// A clickable picture (VB image control).
QToolButton* image(QWidget* parent, const char* name, const QString& picture, int x, int y, int w, int h)
{
    // A flat tool button stands in for the picture. The icon is drawn 4 pixels smaller than the
    // box both ways, to leave room for the border that appears under the mouse: a 26 by 26 box
    // gets a 22 by 22 icon. A box of 4 pixels or less would leave no icon at all.
    auto* b = place(new QToolButton(parent), name, x, y, w, h);
    b->setAutoRaise(true);
    b->setIcon(PictureIcon(picture));
    b->setIconSize(QSize(w - 4, h - 4));
    b->setCursor(Qt::PointingHandCursor);
    // Without focus, a click on the picture leaves the caret and selection in the text box the
    // user was working in, and Tab passes the picture by.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QFrame* frame(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* f = place(new QFrame(parent), name, x, y, w, h);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// Children are positioned by hand, not by a layout, so nothing reserves room for the title.
// Callers start their first row below it themselves, mostly at a y of about 20 to 26.
QGroupBox* group(QWidget* parent, const char* name, const QString& title, int x, int y, int w, int h)
{
    return place(new QGroupBox(title, parent), name, x, y, w, h);
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h = 24)
{
    return place(new QCheckBox(caption, parent), name, x, y, w, h);
}

} // namespace

// These twelve controls are the ones buildNotesView places between y 146 and y 584 of the notes
// view, the rectangle that fraImagenes and PicSearchDiag cover when shown. They are listed from
// top to bottom. The list holds plain pointers into c, so it must be taken after buildNotesView
// has run; before that the fields do not yet point to these widgets.
QList<QWidget*> NoteAreaControls(const FrmHistoriaControls& c)
{
    return {c.txtHistory, c.lblDx,  c.imgCopyDiag, c.imgSearchDiag, c.txtDx,           c.lblTTO,
            c.imgCopyTto, c.imgSearchTto, c.cmdRecipe, c.txtTTO,        c.fraHistNumNotas, c.cmdRHist};
}

// The coordinates in this file assume this size. A view runs from x 4 to 720, the side column from
// 726 to 956, and both end at y 596, which leaves a margin of 4 pixels. Changing the size alone
// moves nothing; the numbers in the build functions have to follow.
QSize FrmHistoria::designSize() { return QSize(960, 600); }

// The order of the calls matters. Menus, toolbar and status bar come first, then the canvas with
// its views and panels, then timers, then the calls that attach behaviour to the finished
// controls, and the resizer last. Among siblings on the canvas, creation order also decides which
// one lies on top and in what order Tab visits them.
FrmHistoria::FrmHistoria(QWidget* parent) : QMainWindow(parent)
{
    // Placed ahead of the window icon, toolbar and buttons, which ask for pictures while they are
    // being built.
    InitPictures();
    setObjectName(QStringLiteral("frmHistoria"));
    setWindowTitle(QStringLiteral("Mirvo"));
    setWindowIcon(PictureIcon(QStringLiteral("hist")));

    buildMenus();
    buildToolbar();
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);

    m_canvas = new QWidget(this);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    m_canvas->setFixedSize(designSize()); // released once the layout is recorded
    setCentralWidget(m_canvas);

    // The views are keyed 1 for pets, 2 for notes and 4 for the report, with no 3. Look them up by
    // key instead of counting from 1 to 3: operator[] on a missing key would quietly insert a null
    // pointer into m_groups.
    for (int index : {1, 2, 4}) {
        // The three frames get the same rectangle and so lie in a stack. The name passed in is
        // empty because the real one needs the index; the next line sets it, for example
        // fraGroup_4.
        auto* view = frame(m_canvas, "", 4, 4, 716, 592);
        view->setObjectName(QStringLiteral("fraGroup_%1").arg(index));
        view->setProperty("Index", index);
        m_groups.insert(index, view);
        // From here on eventFilter is called for this frame, which includes the child-added events
        // raised while the build functions below fill it. At that time many control pointers of
        // the window are not set yet, so the filter must not rely on them without checking.
        view->installEventFilter(this);
    }
    buildPetsView(m_groups[1]);
    buildNotesView(m_groups[2]);
    buildReportView(m_groups[4]);
    // The side panels are children of the canvas and not of a view, so raising or hiding a view
    // does not carry them along; they have to be shown and hidden on their own.
    buildPetsPanels(m_canvas);
    buildNotesPanels(m_canvas);
    buildCommon(m_canvas);
    // A later sibling lies above an earlier one, so without this call the report view, made last,
    // would cover the other two at start.
    bringGroupToFront(1);

    tmrIDLE = new QTimer(this);
    tmrIDLE->setObjectName(QStringLiteral("tmrIDLE"));
    // Only the interval and the slot are set here. Neither this ten-second timer nor TimerConsulta
    // below is started in the constructor, unlike m_clock.
    tmrIDLE->setInterval(10000);
    connect(tmrIDLE, &QTimer::timeout, this, &FrmHistoria::tmrIDLE_Timer);
    TimerConsulta = new QTimer(this);
    TimerConsulta->setObjectName(QStringLiteral("TimerConsulta"));
    TimerConsulta->setInterval(1000);
    connect(TimerConsulta, &QTimer::timeout, this, &FrmHistoria::TimerConsulta_Timer);
    // The clock runs whatever the view and whichever key was pressed last.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    // The first timeout comes a second after the start, so this connection does not fill lblDate
    // at once. The label already exists, as buildCommon made it above. Passing the window as
    // context ends the connection when the window is destroyed.
    connect(m_clock, &QTimer::timeout, this, [this] { lblDate->setText(clockText()); });
    m_clock->start();

    bindRecordViews();
    connectCommands();
    // StatusHints is given the status bar, so that has to exist by now, and buildHints on the next
    // line calls through m_hints, so these two lines cannot change places.
    m_hints = new StatusHints(this, StatusBar);
    buildHints();
    setUpPetEditing();
    setUpPetSearch();
    buildNoteCommands();
    buildReportCommands();
    buildRecipeCommand();
    buildListCommands();
    connectMenus();
    buildImageCommands();
    buildNoteSearches();
    buildPanels();

    // Made after the build calls, so that the geometry it takes as the design layout is complete.
    // A control that is meant to scale with the window should be placed on the canvas before this
    // point.
    m_resize = new AutoResize(this, m_canvas);
    // Fits the window to its contents, so that the menu bar, toolbar and status bar are added
    // around the canvas instead of eating into it.
    adjustSize();
}

// Creates the actions and keeps their pointers but connects nothing; the constructor calls
// connectMenus much later for that. Until then a menu item can be seen but has no effect.
void FrmHistoria::buildMenus()
{
    // Adds an item, names it and sets a shortcut if one is given; the default key sequence is
    // empty and leaves the item without one. The menu owns the action, so the pointers kept in the
    // members must not be deleted separately.
    auto action = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {}) {
        auto* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    QMenuBar* bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("&Archivo"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileSpell = action(mnuFile, "mnuFileSpell", QStringLiteral("Verificar ortografía"), Qt::Key_F2);
    mnuFile->addSeparator();
    mnuFileExit = action(mnuFile, "mnuFileExit", QStringLiteral("&Salir"));

    mnuEdit = bar->addMenu(QStringLiteral("&Editar"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditUndo = action(mnuEdit, "mnuEditUndo", QStringLiteral("&Deshacer"));
    mnuEdit->addSeparator();
    // An editable QLineEdit or QPlainTextEdit that has the focus claims Ctrl+X, Ctrl+C, Ctrl+V and
    // Delete for itself before Qt looks at shortcuts. In that case the box does the work and the
    // action is not triggered by the key; choosing the menu item does trigger it.
    mnuEditCut = action(mnuEdit, "mnuEditCut", QStringLiteral("Cor&tar"), QKeySequence(QStringLiteral("Ctrl+X")));
    mnuEditCopy = action(mnuEdit, "mnuEditCopy", QStringLiteral("&Copiar"), QKeySequence(QStringLiteral("Ctrl+C")));
    mnuEditPaste = action(mnuEdit, "mnuEditPaste", QStringLiteral("&Pegar"), QKeySequence(QStringLiteral("Ctrl+V")));
    mnuEditPasteText = action(mnuEdit, "mnuEditPasteText", QStringLiteral("Pegar como solo &texto"));
    mnuEditDel = action(mnuEdit, "mnuEditDel", QStringLiteral("&Eliminar"), QKeySequence(Qt::Key_Delete));
    mnuEdit->addSeparator();
    // Select all is on Ctrl+E and search, below, on Ctrl+B, following the Spanish captions. The
    // usual Ctrl+A and Ctrl+F are not assigned by this menu.
    mnuEditSelAll =
        action(mnuEdit, "mnuEditSelAll", QStringLiteral("&Seleccionar Todo"), QKeySequence(QStringLiteral("Ctrl+E")));
    mnuEdit->addSeparator();
    mnuEditSearch =
        action(mnuEdit, "mnuEditSearch", QStringLiteral("&Buscar..."), QKeySequence(QStringLiteral("Ctrl+B")));
    mnuEditNextSearch = action(mnuEdit, "mnuEditNextSearch", QStringLiteral("Buscar &siguiente"), Qt::Key_F3);
    mnuTools = bar->addMenu(QStringLiteral("&Herramientas"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuToolsFonts = action(mnuTools, "mnuToolsFonts", QStringLiteral("&Fuentes..."));
    mnuToolsHistFont = action(mnuTools, "mnuToolsHistFont", QStringLiteral("&Fuente predeterminada de Historial..."));
    mnuTools->addSeparator();
    mnuToolsUpper = action(mnuTools, "mnuToolsUpper", QStringLiteral("&Mayúsculas"), Qt::Key_F4);
    mnuToolsLower = action(mnuTools, "mnuToolsLower", QStringLiteral("M&inúsculas"), Qt::Key_F5);
    mnuToolsCapital = action(mnuTools, "mnuToolsCapital", QStringLiteral("&Capitalizar"), Qt::Key_F6);
    mnuTools->addSeparator();
    mnuToolsFormato = mnuTools->addMenu(QStringLiteral("Formato de &historia clínica"));
    mnuToolsFormato->setObjectName(QStringLiteral("mnuToolsFormato"));
    mnuToolsFormatoOpen =
        action(mnuToolsFormato, "mnuToolsFormatoOpen", QStringLiteral("&Abrir formato..."), Qt::Key_F11);
    mnuToolsFormatoSave =
        action(mnuToolsFormato, "mnuToolsFormatoSave", QStringLiteral("&Guardar formato..."), Qt::Key_F12);
    mnuToolsActivSearch =
        action(mnuTools, "mnuToolsActivSearch", QStringLiteral("&Activar búsquedas en historias"), Qt::Key_F8);
    mnuToolsExport = mnuTools->addMenu(QStringLiteral("Exportar imagen"));
    mnuToolsExport->setObjectName(QStringLiteral("mnuToolsExport"));
    mnuToolsExportFile = action(mnuToolsExport, "mnuToolsExportFile", QStringLiteral("E&xportar a archivo"));
    mnuToolsExportClipBoard =
        action(mnuToolsExport, "mnuToolsExportClipBoard", QStringLiteral("Exportar al &portapapeles"));
    mnuTools->addSeparator();
    mnuToolsOptions = action(mnuTools, "mnuToolsOptions", QStringLiteral("Opciones..."));

    mnuHelp = bar->addMenu(QStringLiteral("&Ayuda"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpContent = action(mnuHelp, "mnuHelpContent", QStringLiteral("&Contenido"));
    mnuHelp->addSeparator();
    mnuHelpAbout = action(mnuHelp, "mnuHelpAbout", QStringLiteral("Acerca de Mirvo"));

    // The pop-up of the two rich-text boxes; never shown in the menu bar.
    mnuRtfBox = new QMenu(QStringLiteral("RTFMenu"), this);
    // The menu is created with the window as its parent instead of through addMenu, which would
    // have put it in the menu bar; the window still deletes it. Its items repeat much of the Edit
    // menu under separate actions, so each needs its own connection, and they carry no shortcuts.
    mnuRtfBox->setObjectName(QStringLiteral("mnuRtfBox"));
    mnuRtfBoxFonts = action(mnuRtfBox, "mnuRtfBoxFonts", QStringLiteral("Fuentes"));
    mnuRtfBox->addSeparator();
    mnuRtfBoxCut = action(mnuRtfBox, "mnuRtfBoxCut", QStringLiteral("Cortar"));
    mnuRtfBoxCopy = action(mnuRtfBox, "mnuRtfBoxCopy", QStringLiteral("Copiar"));
    mnuRtfBoxPaste = action(mnuRtfBox, "mnuRtfBoxPaste", QStringLiteral("Pegar"));
    mnuRtfEditPasteText = action(mnuRtfBox, "mnuRtfEditPasteText", QStringLiteral("Pegar como solo texto"));
    mnuRtfBoxDel = action(mnuRtfBox, "mnuRtfBoxDel", QStringLiteral("Eliminar"));
    mnuRtfBox->addSeparator();
    mnuRtfBoxSelAll = action(mnuRtfBox, "mnuRtfBoxSelAll", QStringLiteral("Selecciona todo"));
}

void FrmHistoria::buildToolbar()
{
    // One row per toolbar button. The key does several jobs at once: it selects the picture, names
    // the action, indexes m_keys and is what Toolbar_ButtonClick receives. Renaming a key
    // therefore means changing the places that compare or look it up as well.
    struct Key {
        const char* key;
        const char* caption;
        const char* tip;
    };
    // The order of the rows is the order of the buttons. Keys stay plain ASCII and are read as
    // Latin-1, while captions and tips contain accents and are read as UTF-8, so the source file
    // must stay saved in UTF-8.
    static const Key keys[] = {
        {"ID", "Identificación", "Identificaciones"},
        {"Hist", "Historias", "Historiales"},
        {"Agenda", "Agenda", "Agenda de citas"},
        {"Report", "Reporte", "Reporte de Historia"},
        {"Farmacos", "Fármacos", "Fármacos"},
        {"Tools", "Herramientas", "Herramientas"},
        {"Calculator", "Calculadora", "Calculadora"},
        {"BackUp", "Respaldo", "Respaldo completo del programa "},
        {"Exit", "Salida", "Salida"},
    };
    Toolbar = addToolBar(QStringLiteral("Toolbar"));
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setMovable(false);
    Toolbar->setFloatable(false);
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar->setIconSize(QSize(32, 32));
    // A QMainWindow normally offers a context menu that can hide its toolbars. Disabling the
    // toggle action and switching off the window's own context menu both close that way, so the
    // user cannot lose the toolbar with no means to bring it back.
    Toolbar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    for (const Key& k : keys) {
        const QString key = QString::fromLatin1(k.key);
        QAction* a = Toolbar->addAction(ToolbarImage(key), QString::fromUtf8(k.caption));
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(k.tip));
        a->setData(key);
        m_keys.insert(key, a);
        // The button widget is separate from its action and may not be found, hence the test. The
        // minimum of 84 pixels evens out short captions: nine buttons need at least 9 * 84 = 756
        // pixels, which fits the design width of 960. A caption that needs more room still gets
        // it.
        if (auto* b = toolbarWidget(key)) {
            b->setObjectName(QStringLiteral("Toolbar_") + key);
            b->setMinimumWidth(84);
        }
        // The key is captured by value because the local variable is gone by the time the button
        // is clicked.
        connect(a, &QAction::triggered, this, [this, key] { Toolbar_ButtonClick(key); });
    }
}

// Two columns share the view: the left runs from x 8 to 460, the right from 470 to 708, and both
// end at y 584. The controls are made in the order Tab should visit them, not strictly from top to
// bottom, so moving a block of code changes keyboard navigation even though the picture stays the
// same.
void FrmHistoria::buildPetsView(QFrame* view)
{
    // Left column: the pet's data, then its owner; right column: the photograph, then the
    // other data. The pet search panel covers the right column while it is open.
    FraMainID = group(view, "FraMainID", QStringLiteral("Datos de la mascota"), 8, 6, 452, 222);
    QWidget* g = FraMainID;
    label(g, "lblAnimalName", QStringLiteral("Nombre:"), 10, 24, 88);
    txtAnimalName = line(g, "txtAnimalName", 100, 24, 230, 21);
    label(g, "lblIDPacCaption", QStringLiteral("Núm.:"), 338, 24, 44);
    lblIDPacID = valueLabel(g, "lblIDPacID", 384, 24, 58, 24, true);
    label(g, "lblBirthDate", QStringLiteral("Nacimiento:"), 10, 56, 88);
    txtBirthDate = line(g, "txtBirthDate", 100, 56, 100);
    cmdCalculateAge = button(g, "cmdCalculateAge", QStringLiteral("..."), 202, 56, 28, 24);
    // The age frame reads "Edad:" beside its box, on the birth-date row.
    fraEdad = group(g, "fraEdad", QString(), 240, 56, 202, 24);
    // The style sheet removes the frame and spacing so that the group looks like a plain row. The
    // selector names fraEdad, so the rule stays off other group boxes, and it stops working if the
    // object is renamed.
    fraEdad->setStyleSheet(QStringLiteral("QGroupBox#fraEdad { border: none; margin: 0px; padding: 0px; }"));
    label(fraEdad, "lblEdadCaption", QStringLiteral("Edad:"), 4, 0, 42);
    txtAgeID = line(fraEdad, "txtAgeID", 48, 0, 154);
    // The age cannot be typed and Tab skips it. txtProxCitaID further down is also read-only but
    // keeps its focus policy, so its text can still be reached, selected and copied.
    txtAgeID->setReadOnly(true);
    txtAgeID->setFocusPolicy(Qt::NoFocus);
    label(g, "lblSexo", QStringLiteral("Sexo:"), 10, 88, 88);
    txtSexo = line(g, "txtSexo", 100, 88, 34, 1);
    label(g, "lblPeso", QStringLiteral("Peso:"), 150, 88, 46);
    // The limit counts characters, decimal sign included, and does not check that the text is a
    // number: 12.5 fits, while 123.5 would lose its last digit.
    txtPeso = line(g, "txtPeso", 198, 88, 64, 4);
    label(g, "lblEspecie", QStringLiteral("Especie:"), 10, 120, 88);
    txtEspecie = line(g, "txtEspecie", 100, 120, 150, 10);
    label(g, "lblRaza", QStringLiteral("Raza:"), 10, 152, 88);
    txtRaza = line(g, "txtRaza", 100, 152, 230, 25);
    label(g, "lblColor", QStringLiteral("Color:"), 10, 184, 88);
    txtColor = line(g, "txtColor", 100, 184, 230, 15);

    // Tab follows the boxes' numbers: the weight, beside the sex, comes after the colour.
    QWidget::setTabOrder(txtColor, txtPeso);

    // Made before the owner's boxes so that Tab goes from the pet's data to them, then on.
    fraOtrosDatos = group(view, "fraOtrosDatos", QString(), 470, 330, 238, 254);
    lblOtrosDatos = label(fraOtrosDatos, "lblOtrosDatos", QStringLiteral("Otros datos:"), 10, 12, 130);
    lblOtrosDatos->setCursor(Qt::PointingHandCursor);
    cmdSaveText = button(fraOtrosDatos, "cmdSaveText", QStringLiteral("Guardar"), 146, 10, 82, 28);
    txtObservaciones = multi(fraOtrosDatos, "txtObservaciones", 10, 44, 218, 200);

    auto* owner = group(view, "fraPropietario", QStringLiteral("Propietario"), 8, 234, 452, 350);
    label(owner, "lblNameID", QStringLiteral("Nombre:"), 10, 24, 88);
    txtNameID = line(owner, "txtNameID", 100, 24, 342, 35);
    label(owner, "lblDomicilio", QStringLiteral("Domicilio:"), 10, 56, 88);
    txtDomicilio = multi(owner, "txtDomicilio", 100, 56, 342, 104);
    label(owner, "lblTel", QStringLiteral("Teléfonos:"), 10, 168, 88);
    txtTel = multi(owner, "txtTel", 100, 168, 342, 96);
    fraProxCita = group(owner, "fraProxCita", QStringLiteral("Próxima cita"), 10, 272, 432, 66);
    txtProxCitaID = line(fraProxCita, "txtProxCitaID", 8, 28, 416);
    txtProxCitaID->setReadOnly(true);

    fraFoto = group(view, "fraFoto", QStringLiteral("Fotografía"), 470, 6, 238, 318);
    picFoto = valueLabel(fraFoto, "picFoto", 10, 24, 218, 222);
    picFoto->setAlignment(Qt::AlignCenter);
    // The label does not stretch its picture, so a photograph has to be scaled to the label before
    // it is set; one that is larger than 218 by 222 is clipped, and after a resize it must be
    // scaled again.
    picFoto->setScaledContents(false);
    auto* insert = group(fraFoto, "fraImgID", QStringLiteral("Insertar foto"), 6, 250, 166, 62);
    cmdInsertFileFoto = button(insert, "cmdInsertFileFoto", QStringLiteral("Archivo"), 6, 26, 60, 28);
    cmdInsertFileClipB = button(insert, "cmdInsertFileClipB", QStringLiteral("Porta papeles"), 68, 26, 92, 28);
    cmdDelPhoto = button(fraFoto, "cmdDelPhoto", QStringLiteral("Quitar"), 176, 276, 54, 28);
    // Hidden from the start, so it can overlap the photograph group without being seen. It works
    // as a holder for a text, and the limit of 50 characters cuts longer ones even when code sets
    // them.
    txtFotoFilename = line(view, "txtFotoFilename", 470, 280, 238, 50);
    txtFotoFilename->hide();
    Picture2 = place(new PictureBox(view), "Picture2", 0, 0, 1, 1);
    Picture2->setProperty(AutoResize::TagProperty, QStringLiteral("NO"));
    Picture2->hide();

    // Called last, so that the search panel is the youngest child of the view and covers the
    // photograph and the other data when it is shown. Controls added to the right column after
    // this call would lie on top of it.
    buildPetSearch(view);
}

void FrmHistoria::buildPetSearch(QFrame* view)
{
    // The rectangle runs from y 6 to 584, exactly the span of fraFoto and fraOtrosDatos together,
    // so neither shows at the edges.
    PicSearchID = frame(view, "PicSearchID", 470, 6, 238, 578);
    // A child widget does not paint a background of its own by default. Without this line the
    // controls underneath would show through the panel; fraImagenes and PicSearchDiag need it for
    // the same reason.
    PicSearchID->setAutoFillBackground(true);
    QWidget* p = PicSearchID;
    auto* search = group(p, "fraSearch", QStringLiteral("Búsqueda"), 4, 2, 230, 312);
    label(search, "lblSearchField", QStringLiteral("Buscar en el campo:"), 6, 18, 216, 20);
    comboSpecialSearchID = place(new QComboBox(search), "comboSpecialSearchID", 6, 38, 216, 26);
    comboSpecialSearchID->setEditable(true);
    // The box can be typed in, but by default Qt would add what is typed to the list when Enter is
    // pressed. NoInsert keeps the list to the entries the program put there.
    comboSpecialSearchID->setInsertPolicy(QComboBox::NoInsert);
    comboSpecialSearchID->setToolTip(
        QStringLiteral("Seleccione el campo donde se buscará lo escrito en 'Encontrar que:'"));
    label(search, "lblTextToFind", QStringLiteral(" Encontrar que:"), 6, 66, 216, 20);
    txtTextToFind = line(search, "txtTextToFind", 6, 86, 216, 210);
    // Five buttons of 40 pixels, each 44 pixels after the one before, start at x 6, 50, 94, 138
    // and 182. The last one ends at 222, level with the text box above.
    cmdStart = button(search, "cmdStart", QStringLiteral("I"), 6, 116, 40, 26);
    cmdEnd = button(search, "cmdEnd", QStringLiteral("F"), 50, 116, 40, 26);
    cmdNull = button(search, "cmdNull", QStringLiteral("V"), 94, 116, 40, 26);
    cmdWithData = button(search, "cmdWithData", QStringLiteral("D"), 138, 116, 40, 26);
    cmdDiferent = button(search, "cmdDiferent", QStringLiteral("<>"), 182, 116, 40, 26);
    auto* age = group(search, "fraSearchEdad", QStringLiteral("Edad"), 6, 146, 216, 54);
    label(age, "lblEntre", QStringLiteral("Entre:"), 8, 20, 44);
    txtStartAge = line(age, "txtStartAge", 54, 20, 60);
    label(age, "lblY", QStringLiteral("y"), 122, 20, 16);
    txtFinishAge = line(age, "txtFinishAge", 140, 20, 60);
    auto* sex = group(search, "fraSearchSexo", QStringLiteral("Sexo"), 6, 204, 216, 50);
    // Radio buttons with the same parent exclude one another, so the three must stay direct
    // children of this group box. With optSexAll checked at the start, one choice is always set
    // and the search needs no case for none.
    optSexAll = place(new QRadioButton(QStringLiteral("Todos"), sex), "optSexAll", 4, 20, 64, 24);
    optSexMasc = place(new QRadioButton(QStringLiteral("Macho"), sex), "optSexMasc", 70, 20, 68, 24);
    optSexFem = place(new QRadioButton(QStringLiteral("Hembra"), sex), "optSexFem", 138, 20, 76, 24);
    optSexAll->setChecked(true);
    cmdSpecialSearchName = button(search, "cmdSpecialSearchName", QStringLiteral("Buscar"), 6, 262, 104, 30);
    cmdCancelSearchID = button(search, "cmdCancelSearchID", QStringLiteral("Cancelar"), 118, 262, 104, 30);
    label(p, "lblIDNames", QStringLiteral("Listado de mascotas"), 8, 318, 222, 20);
    DBComboIDNames = place(new DataCombo(p, DataCombo::Simple), "DBComboIDNames", 8, 338, 222, 116);
    cmdReportEmail = button(p, "cmdReportEmail", QStringLiteral("Reporte"), 8, 460, 222, 28);
    label(p, "lblSearchNumPacCaption", QStringLiteral("Núm de mascotas:"), 8, 494, 120);
    lblSearchNumPac = valueLabel(p, "lblSearchNumPac", 130, 494, 100);
    lblSearchNumPac->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    auto* more = frame(p, "fraVerSearchID", 4, 526, 230, 46);
    // Two stacked buttons: index 1 is the pressed picture, in front while the mouse is down.
    const char* resetPictures[] = {"reset", "resetdown"};
    for (int i = 0; i < 2; ++i) {
        // Both buttons take the same rectangle, and the name gets the index as a suffix, as in
        // cmdReset_0. Whatever moves or disables one has to treat the other alike, or they drift
        // apart when they are swapped.
        cmdReset[i] = button(more, "", QStringLiteral("Reset"), 6, 8, 100, 30);
        cmdReset[i]->setObjectName(QStringLiteral("cmdReset_%1").arg(i));
        cmdReset[i]->setIcon(PictureIcon(QLatin1String(resetPictures[i])));
    }
    cmdReset[1]->hide();
    cmdShowAllSearchID = button(more, "cmdShowAllSearchID", QStringLiteral("Muestra todo"), 112, 8, 112, 30);
    PicSearchID->hide();
}

// Builds two alternatives for the same corner of the window: fraIDControls with the editing,
// navigation, list and search blocks, and fraIDSaveCancel with just two buttons. Here the first is
// left visible and the second hidden.
void FrmHistoria::buildPetsPanels(QWidget* canvas)
{
    // Built with place() directly and not with frame(), because this is just a borderless
    // container. Hiding it hides the blocks inside in one step.
    fraIDControls = place(new QFrame(canvas), "fraIDControls", 726, 4, 230, 394);
    QWidget* c = fraIDControls;
    fraIDEdit = frame(c, "fraIDEdit", 0, 0, 230, 116);
    cmdNewID = button(fraIDEdit, "cmdNewID", QStringLiteral("&Nuevo"), 10, 8, 130, 30);
    imgPointerLID = place(new QLabel(fraIDEdit), "imgPointerLID", 146, 9, 40, 28);
    imgPointerLID->setPixmap(PicturePixmap(QStringLiteral("hand"), QSize(40, 28)));
    // Unlike picFoto, this label stretches its picture, so the hand follows when the label is
    // resized.
    imgPointerLID->setScaledContents(true);
    imgPointerLID->hide();
    cmdEditID = button(fraIDEdit, "cmdEditID", QStringLiteral("A&ctualizar"), 10, 42, 130, 30);
    cmdDeleteID = button(fraIDEdit, "cmdDeleteID", QStringLiteral("E&liminar"), 10, 76, 130, 30);
    fraIDDat = frame(c, "fraIDDat", 0, 122, 230, 42);
    cmdFirstID = pictureButton(fraIDDat, "cmdFirstID", QStringLiteral("navfirst"), 8, 6, 50, 30);
    cmdPreviousID = pictureButton(fraIDDat, "cmdPreviousID", QStringLiteral("navprevious"), 62, 6, 50, 30);
    cmdNextID = pictureButton(fraIDDat, "cmdNextID", QStringLiteral("navnext"), 116, 6, 50, 30);
    cmdLastID = pictureButton(fraIDDat, "cmdLastID", QStringLiteral("navlast"), 170, 6, 50, 30);
    fraIDCbo = group(c, "fraIDCbo", QStringLiteral("Listado de mascotas"), 0, 170, 230, 60);
    dbcboIDShowNames = place(new DataCombo(fraIDCbo), "dbcboIDShowNames", 8, 24, 214, 26);
    // The combo shows the current pet's name: a click in its text part selects it, so that the
    // first letters typed start a new quick locate.
    connect(dbcboIDShowNames, &DataCombo::Click, dbcboIDShowNames, [combo = dbcboIDShowNames](int area) {
        // The signal tells which part was clicked, and the test limits the selection to the text
        // part, so a click elsewhere on the combo does not disturb the text. The combo is also the
        // context object, which ends the connection together with it.
        if (area == DataCombo::TextArea) combo->textPart()->selectAll();
    });
    fraSearchID = frame(c, "fraSearchID", 0, 236, 230, 114);
    cmdSearchName = button(fraSearchID, "cmdSearchName", QStringLiteral("Buscar"), 8, 8, 214, 30);
    cmdShowAllID = button(fraSearchID, "cmdShowAllID", QStringLiteral("Todas los mascotas"), 8, 42, 214, 30);
    cmdShowPreviousSearch =
        button(fraSearchID, "cmdShowPreviousSearch", QStringLiteral("Búsqueda previa"), 8, 76, 214, 30);
    label(c, "lblNumPacCaption", QStringLiteral("Núm. de mascotas:"), 0, 358, 126, 28);
    lblNumPac = valueLabel(c, "lblNumPac", 128, 358, 102, 28);
    lblNumPac->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    QFont bold = lblNumPac->font();
    bold.setBold(true);
    lblNumPac->setFont(bold);

    // A child of the canvas and not of fraIDControls, so that it can be seen while that panel is
    // hidden. The two should not be visible together: they overlap, and Alt+C would belong to both
    // cmdEditID and cmdCancelID.
    fraIDSaveCancel = frame(canvas, "fraIDSaveCancel", 726, 4, 230, 84);
    cmdSaveID = button(fraIDSaveCancel, "cmdSaveID", QStringLiteral("&Guardar"), 10, 8, 210, 32);
    cmdCancelID = button(fraIDSaveCancel, "cmdCancelID", QStringLiteral("&Cancelar"), 10, 44, 210, 32);
    fraIDSaveCancel->hide();
}

void FrmHistoria::buildNotesView(QFrame* view)
{
    label(view, "lblNameHistCaption", QStringLiteral("Mascota:"), 8, 8, 64);
    lblNameHist = valueLabel(view, "lblNameHist", 74, 8, 220, 24, true);
    // The label's font is copied and only its weight changed, which keeps family and size. The
    // same copy is used again for lblNumHist at the end of this function.
    QFont bold = lblNameHist->font();
    bold.setBold(true);
    lblNameHist->setFont(bold);
    lblHistEdad = label(view, "lblHistEdad", QStringLiteral("Edad:"), 302, 8, 42);
    lblHistEdad->setCursor(Qt::PointingHandCursor);
    lblAgeHist = valueLabel(view, "lblAgeHist", 346, 8, 90);
    cmdShowID = button(view, "cmdShowID", QStringLiteral("Identificación"), 444, 6, 112, 28);
    cmdIDAviso = button(view, "cmdIDAviso", QStringLiteral("Editor de alertas"), 562, 6, 146, 28);
    label(view, "lblHistNumIDCaption", QStringLiteral("Propietario:"), 8, 40, 84);
    lblHistNumID = valueLabel(view, "lblHistNumID", 94, 40, 296, 24, true);
    label(view, "lblProxCitaHist", QStringLiteral("Próxima cita:"), 398, 40, 90);
    txtProxCitaHist = line(view, "txtProxCitaHist", 490, 40, 218);
    txtProxCitaHist->setReadOnly(true);

    label(view, "lblFechaHist", QStringLiteral("Fecha:"), 8, 80, 48);
    txtFechaDeLaHistoria = line(view, "txtFechaDeLaHistoria", 58, 80, 100);
    label(view, "lblHoraHist", QStringLiteral("Hora:"), 166, 80, 40);
    txtHoraDeLaHistoria = line(view, "txtHoraDeLaHistoria", 208, 80, 62, 11);
    checkPrimeraVez = check(view, "checkPrimeraVez", QStringLiteral("Primera vez"), 276, 80, 108);
    checkNoDepurable = check(view, "checkNoDepurable", QStringLiteral("No Depurable"), 386, 80, 110);
    imgNo = image(view, "imgNo", QStringLiteral("hand"), 496, 80, 18, 20);
    // A bound label of one pixel, hidden at once: it is there for the value it is bound to, not to
    // be read on screen. Removing it as an empty control would take that binding away.
    lblIDHistoria = valueLabel(view, "lblIDHistoria", 0, 0, 1, 1, true);
    lblIDHistoria->hide();
    // The dates list shows several notes' dates at once (more when the window is enlarged).
    fraHistCboFechas = group(view, "fraHistCboFechas", QStringLiteral("Fechas de consultas"), 516, 66, 192, 78);
    cboDate = place(new CodeListBox(fraHistCboFechas), "cboDate", 8, 20, 176, 52);

    lblHistorial = label(view, "lblHistorial", QStringLiteral(" Historia Clínica: "), 8, 120, 130);
    imgSearchHist = image(view, "imgSearchHist", QStringLiteral("search"), 140, 116, 26, 26);
    imgSearchDateHist = image(view, "imgSearchDateHist", QStringLiteral("searchdate"), 168, 116, 26, 26);
    cmdChangeFont = button(view, "cmdChangeFont", QStringLiteral("Fuente"), 220, 116, 76, 26);
    cmdShowMoreHist = button(view, "cmdShowMoreHist", QStringLiteral("Ampliar"), 300, 116, 76, 26);
    // Shares its rectangle with cmdShowMoreHist, so the two act as one button that changes its
    // caption. Exactly one of them should be visible; at the start that is the one that enlarges.
    cmdShowNormalHist = button(view, "cmdShowNormalHist", QStringLiteral("Reducir"), 300, 116, 76, 26);
    cmdShowNormalHist->hide();
    // Index 0 shows the plain camera and index 1 the picture for a note with images, at the same
    // place, with index 1 hidden first. The hint key "imgImagenes*" in buildHints covers both
    // through the common start of their names.
    for (int i = 0; i < 2; ++i) {
        imgImagenes[i] =
            image(view, "", i ? QStringLiteral("camera_images") : QStringLiteral("camera"), 386, 112, 34, 32);
        imgImagenes[i]->setObjectName(QStringLiteral("imgImagenes_%1").arg(i));
    }
    imgImagenes[1]->hide();
    imgExistImagenes = place(new QLabel(view), "imgExistImagenes", 424, 116, 26, 26);
    imgExistImagenes->setPixmap(PicturePixmap(QStringLiteral("camera_images"), QSize(26, 26)));
    imgExistImagenes->hide();
    txtHistory = place(new RichTextBox(view), "txtHistory", 8, 146, 700, 143);
    // Tab goes on to the diagnosis, as in every box of the window; Ctrl+Tab types a tab.
    txtHistory->setTabChangesFocus(true);

    lblDx = label(view, "lblDx", QStringLiteral("Diagnóstico:"), 8, 294, 96, 24);
    // Hidden without closing the gap: imgSearchDiag keeps its place at x 132, so nothing jumps
    // when the copy picture appears. imgCopyTto below works the same way.
    imgCopyDiag = image(view, "imgCopyDiag", QStringLiteral("copy"), 106, 294, 24, 24);
    imgCopyDiag->hide();
    imgSearchDiag = image(view, "imgSearchDiag", QStringLiteral("search"), 132, 294, 24, 24);
    txtDx = multi(view, "txtDx", 8, 320, 700, 58);
    lblTTO = label(view, "lblTTO", QStringLiteral("Tratamiento:"), 8, 384, 96, 24);
    imgCopyTto = image(view, "imgCopyTto", QStringLiteral("copy"), 106, 384, 24, 24);
    imgCopyTto->hide();
    imgSearchTto = image(view, "imgSearchTto", QStringLiteral("search"), 132, 384, 24, 24);
    cmdRecipe = button(view, "cmdRecipe", QStringLiteral("Receta"), 608, 382, 100, 28);
    txtTTO = multi(view, "txtTTO", 8, 412, 700, 108);
    fraHistNumNotas = group(view, "fraHistNumNotas", QStringLiteral("Número de notas médicas"), 8, 526, 220, 58);
    lblNumHist = valueLabel(fraHistNumNotas, "lblNumHist", 10, 24, 200, 26);
    lblNumHist->setAlignment(Qt::AlignCenter);
    lblNumHist->setFont(bold);
    cmdRHist = pictureButton(view, "cmdRHist", QStringLiteral("periodlist"), 236, 540, 40, 38);
    // Replaces the 16 by 16 icon from pictureButton, which would look lost on a button of 40 by
    // 38.
    cmdRHist->setIconSize(QSize(28, 28));

    // Both panels cover the note area from y 146 down and must be made after its controls to lie
    // above them. Because they use the same rectangle, the diagnosis panel would hide the images
    // panel if both were shown.
    buildImagesPanel(view);
    buildDiagnosisPanel(view);
}

// Builds the images panel in its resting state. The buttons for full screen, update, save, delete
// and return start disabled, whereas the two insert buttons are usable; code that opens the panel
// has to enable the others, including cmdExitIMG, the way back to the notes.
void FrmHistoria::buildImagesPanel(QFrame* view)
{
    fraImagenes = frame(view, "fraImagenes", 8, 146, 700, 438);
    fraImagenes->setAutoFillBackground(true);
    QWidget* p = fraImagenes;
    picImg = valueLabel(p, "picImg", 10, 10, 404, 370);
    picImg->setAlignment(Qt::AlignCenter);
    cmdFullScr = button(p, "cmdFullScr", QString(), 10, 388, 34, 32);
    cmdFullScr->setIcon(PictureIcon(QStringLiteral("fullscreen")));
    cmdFullScr->setEnabled(false);
    lblIDPacHistImg = valueLabel(p, "lblIDPacHistImg", 52, 392, 100, 24, true);
    label(p, "lblDescrImg", QStringLiteral("Imágenes de esta nota:"), 424, 6, 266, 20);
    cboDescrImg = place(new SimpleCombo(p), "cboDescrImg", 424, 28, 266, 140);
    // Lies exactly over cboDescrImg and is hidden, so the user sees just the descriptions list.
    // Showing it would cover that list completely.
    cboFNameImg = place(new SimpleCombo(p), "cboFNameImg", 424, 28, 266, 140);
    cboFNameImg->hide();
    fraDescripcion =
        group(p, "fraDescripcion", QStringLiteral("Teclee una nota que describa la imagen:"), 424, 174, 266, 96);
    txtIMGDescrip = line(fraDescripcion, "txtIMGDescrip", 8, 26, 250);
    cmdEditIMG = button(fraDescripcion, "cmdEditIMG", QStringLiteral("Actualizar"), 8, 58, 110, 28);
    cmdEditIMG->setEnabled(false);
    fraInsert = group(p, "fraInsert", QStringLiteral("Insertar imagen desde"), 424, 276, 266, 64);
    cmdInsertFile = button(fraInsert, "cmdInsertFile", QStringLiteral("Archivo"), 8, 26, 118, 28);
    cmdCopyClpb = button(fraInsert, "cmdCopyClpb", QStringLiteral("Portapapeles"), 132, 26, 126, 28);
    cmdSaveIMG = button(p, "cmdSaveIMG", QStringLiteral("Guardar"), 424, 348, 130, 30);
    cmdSaveIMG->setEnabled(false);
    cmdDeleteIMG = button(p, "cmdDeleteIMG", QStringLiteral("Eliminar"), 560, 348, 130, 30);
    cmdDeleteIMG->setEnabled(false);
    cmdExitIMG = button(p, "cmdExitIMG", QStringLiteral("Historiales"), 424, 388, 266, 34);
    cmdExitIMG->setEnabled(false);
    // The blue outline is as large as the whole panel and, being made last, lies above the other
    // controls. It has no fill, so they remain visible.
    ShapeIMG = place(new QFrame(p), "ShapeIMG", 0, 0, 700, 438);
    ShapeIMG->setFrameShape(QFrame::Box);
    ShapeIMG->setLineWidth(3);
    ShapeIMG->setStyleSheet(QStringLiteral("QFrame#ShapeIMG { border: 3px solid #1e90ff; }"));
    // Without this attribute the outline would catch the mouse over the whole panel while it is
    // shown, and no button below it could be clicked.
    ShapeIMG->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShapeIMG->hide();
    fraImagenes->hide();
}

// The group boxes are kept in local variables only, since their parent owns them and just the
// controls inside are needed later. The list and the cancel button both end at y 428 (32 + 396 and
// 394 + 34), so a change to one height should be matched in the other.
void FrmHistoria::buildDiagnosisPanel(QFrame* view)
{
    PicSearchDiag = frame(view, "PicSearchDiag", 8, 146, 700, 438);
    PicSearchDiag->setAutoFillBackground(true);
    QWidget* p = PicSearchDiag;
    label(p, "lblSearchDiag", QStringLiteral("Normalización y búsqueda de diagnósticos"), 10, 8, 460, 22);
    DBComboSearchDiag = place(new DataCombo(p, DataCombo::Simple), "DBComboSearchDiag", 10, 32, 460, 396);
    QGroupBox* fraNumDiag = group(p, "fraNumDiag", QStringLiteral("Número de diagnósticos:"), 480, 26, 210, 58);
    lblNumDiag = valueLabel(fraNumDiag, "lblNumDiag", 10, 24, 190, 24);
    QGroupBox* fraSearchDiag = group(p, "fraSearchDiag", QStringLiteral("Búsqueda"), 480, 92, 210, 64);
    cmdSpecialSearchDiag = button(fraSearchDiag, "cmdSpecialSearchDiag", QStringLiteral("Buscar"), 10, 24, 190, 30);
    QGroupBox* fraViewDiag = group(p, "fraViewDiag", QStringLiteral("Ver"), 480, 164, 210, 100);
    cmdShowAllDiag = button(fraViewDiag, "cmdShowAllDiag", QStringLiteral("Muestra todo"), 10, 24, 190, 30);
    cmdSearchDiagPrimeraVez =
        button(fraViewDiag, "cmdSearchDiagPrimeraVez", QStringLiteral("Sólo de Primera vez"), 10, 60, 190, 30);
    cmdCancelSearchDiag = button(p, "cmdCancelSearchDiag", QStringLiteral("Cancelar"), 480, 394, 210, 34);
    PicSearchDiag->hide();
}

void FrmHistoria::buildReportView(QFrame* view)
{
    fraReportIncluir = group(view, "fraReportIncluir", QStringLiteral("Mostrar"), 8, 6, 700, 84);
    // Ties a member pointer to the name and caption of its check box. The member's address is
    // stored, so the loop below can assign the new box straight to chkName and the rest. The table
    // holds addresses from this window and therefore is not static, unlike the widths.
    struct Box {
        QCheckBox** box;
        const char* name;
        const char* caption;
    };
    const Box boxes[] = {{&chkName, "chkName", "Mascota"},
                         {&chkSex, "chkSex", "Sexo"},
                         {&chkEdad, "chkEdad", "Edad"},
                         {&chkBirthDate, "chkBirthDate", "Fecha de Nacimiento"},
                         {&chkEspecie, "chkEspecie", "Especie"},
                         {&chkRaza, "chkRaza", "Raza"},
                         {&chkColor, "chkColor", "Color"},
                         {&chkPeso, "chkPeso", "Peso"},
                         {&chkPRopietario, "chkPRopietario", "Propietario"},
                         {&chkDom, "chkDom", "Domicilio"},
                         {&chkTel, "chkTel", "Teléfonos"},
                         {&chkDatos, "chkDatos", "Otros datos"}};
    // Column widths: each fits the longer caption of its two rows.
    static const int widths[] = {80, 56, 86, 160, 90, 90};
    // Lays out two rows of six. For i = 8, the owner box, the column is 2 and the row 1: x = 10 +
    // (80 + 16) + (56 + 16) = 178, y = 22 + 28 = 50, and the width is 86 + 10 = 96. Each box uses
    // 10 of the 16 pixels between columns, which leaves a gap of 6. The 12 and the 6 are written
    // out, so adding a box means changing the loop, not just the table.
    for (int i = 0; i < 12; ++i) {
        int x = 10;
        for (int c = 0; c < i % 6; ++c)
            x += widths[c] + 16;
        *boxes[i].box = check(fraReportIncluir, boxes[i].name, QString::fromUtf8(boxes[i].caption), x,
                              22 + (i / 6) * 28, widths[i % 6] + 10);
    }
    fraReportVer = group(view, "fraReportVer", QStringLiteral("Ver historiales"), 8, 96, 170, 60);
    cmdRpAllHist = button(fraReportVer, "cmdRpAllHist", QStringLiteral("Todos"), 10, 24, 150, 28);
    auto* output = group(view, "FraReport", QStringLiteral("Reporte"), 188, 96, 270, 60);
    cmdPrintRp = button(output, "cmdPrintRp", QStringLiteral("Imprimir"), 10, 24, 120, 28);
    cmdReportCopy = button(output, "cmdReportCopy", QStringLiteral("Copiar"), 140, 24, 120, 28);
    FraReportRTF = group(view, "FraReportRTF", QStringLiteral("Reporte del Historial Clínico"), 8, 162, 700, 422);
    fraReportPaste = group(view, "fraReportPaste", QStringLiteral("Transferir información a:"), 468, 96, 240, 60);
    cmdReportToWord = button(fraReportPaste, "cmdReportToWord", QStringLiteral("MS Word"), 10, 24, 220, 28);
    // Made after the buttons although its group box was made earlier, so Tab reaches the report
    // text last in this view.
    txtHistoriaRP = place(new RichTextBox(FraReportRTF), "txtHistoriaRP", 10, 24, 680, 388);
    txtHistoriaRP->setTabChangesFocus(true);
}

// The notes view's counterparts of the pets panels, placed in the same side column and hidden here
// because the window opens on the pets view. fraHistEdit and fraHistSaveCancel both start at y 4
// and are meant to take turns.
void FrmHistoria::buildNotesPanels(QWidget* canvas)
{
    fraHistEdit = frame(canvas, "fraHistEdit", 726, 4, 230, 116);
    cmdNewHist = button(fraHistEdit, "cmdNewHist", QStringLiteral("&Nueva consulta"), 10, 8, 210, 30);
    cmdEditHist = button(fraHistEdit, "cmdEditHist", QStringLiteral("A&ctualizar"), 10, 42, 210, 30);
    cmdDeleteHist = button(fraHistEdit, "cmdDeleteHist", QStringLiteral("E&liminar"), 10, 76, 210, 30);
    fraHistDat = frame(canvas, "fraHistDat", 726, 126, 230, 82);
    cmdFirstHist = button(fraHistDat, "cmdFirstHist", QStringLiteral("&Primero"), 10, 8, 102, 30);
    cmdPreviousHist = button(fraHistDat, "cmdPreviousHist", QStringLiteral("Pre&vio"), 118, 8, 102, 30);
    cmdNextHist = button(fraHistDat, "cmdNextHist", QStringLiteral("&Siguiente"), 10, 44, 102, 30);
    cmdLastHist = button(fraHistDat, "cmdLastHist", QStringLiteral("&Ultimo"), 118, 44, 102, 30);
    fraHistSaveCancel = frame(canvas, "fraHistSaveCancel", 726, 4, 230, 84);
    cmdSaveHist = button(fraHistSaveCancel, "cmdSaveHist", QStringLiteral("&Guardar"), 10, 8, 210, 32);
    cmdCancelHist = button(fraHistSaveCancel, "cmdCancelHist", QStringLiteral("&Cancelar"), 10, 44, 210, 32);
    // The casts give the braced list a single element type, which the range loop needs in order to
    // deduce it. The panels also repeat Alt+G and Alt+C from the pets side; Qt ignores the
    // shortcuts of hidden buttons, so they do not compete while hidden.
    for (QWidget* w : {static_cast<QWidget*>(fraHistEdit), static_cast<QWidget*>(fraHistDat),
                       static_cast<QWidget*>(fraHistSaveCancel)})
        w->hide();
}

// These controls start at y 462, below the lowest side panel, which ends at 398. No panel overlaps
// them, so they can stay visible whichever view is in front.
void FrmHistoria::buildCommon(QWidget* canvas)
{
    // The object name carries the suffix _0 although the member is a single button, so a lookup by
    // name has to include it. The hint key with the star matches it by its beginning.
    cmdNegatoscopio = button(canvas, "cmdNegatoscopio_0", QStringLiteral("Negatoscopio"), 726, 462, 230, 30);
    cmdRefresh = button(canvas, "cmdRefresh", QStringLiteral("Refrescar datos"), 726, 498, 230, 30);
    fraSystemDate = group(canvas, "fraSystemDate", QStringLiteral("Fecha del sistema"), 726, 534, 230, 62);
    lblDate = valueLabel(fraSystemDate, "lblDate", 8, 24, 214, 30);
    lblDate->setAlignment(Qt::AlignCenter);
}

void FrmHistoria::buildHints()
{
    // Each entry pairs an object name, or the start of one followed by a star, with the text for
    // the status bar. The compiler does not check these names: after renaming a control in a build
    // function, its entry here has to be renamed too or the hint is lost.
    m_hints->add({
        // Window commands.
        {"cmdNegatoscopio*", " Muestra en blanco la pantalla del monitor para que se use como negatoscopio."},
        {"cmdRefresh", " Refresca los datos cuando se está conectado en modo multiusuario (red)."},
        {"fraSystemDate", "Muestra la fecha y hora del sistema, para modificarla use botón de Herramientas."},
        // Pets view.
        {"cmdPreviousID", "Muestra la mascota previo."},
        {"cmdNextID", "Muestra la siguiente mascota."},
        {"cmdLastID", "Muestra la última mascota (en orden alfabético)."},
        {"picFoto", "Aquí se inserta la fotografía de la mascota."},
        {"lblOtrosDatos", " Clic aquí para colocar texto predeterminado en 'Otros datos'."},
        {"lblAgeHist", "Edad de la mascota"},
        {"lblHistEdad", " Clic aquí para colocar la edad de la mascota en el historial."},
        {"PicSearchID", ""},
        {"cmdNewID", "Da de alta a una mascota que acude por primera vez"},
        {"cmdSaveID", "Guarda los datos de la edición actual o del Nuevo."},
        {"cmdEditID", "Permite guardar los cambios que se efectúen a los datos que se están mostrando"},
        {"cmdCancelID", "Cancela el alta o edición de los datos"},
        {"cmdDeleteID",
         "Elimina todos los datos de la mascota que se están mostrando, incluyendo sus notas de consulta."},
        {"cmdFirstID", "Muestra la primer mascota (en orden alfabético)"},
        {"dbcboIDShowNames", "Localización rápida: clic en la parte superior y escriba las primeras letras. Clic = "
                             "seleccionar. Doble clic = historial."},
        {"cmdIDAviso", "Clic aquí para editar aviso de alerta que se verá al mostrar los historiales de esta mascota."},
        {"cmdSaveText", " Clic aquí para guardar texto predeterminado de 'Otros datos'."},
        {"cmdCalculateAge", "Clic aquí para seleccionar la fecha de nacimiento."},
        {"cmdDelPhoto", " Elimina la fotografía de la base de datos."},
        {"cmdInsertFileFoto", "Permite seleccionar una fotografía de la mascota desde un archivo para insertarla en "
                              "la base de datos."},
        {"cmdInsertFileClipB", "Permite tomar la fotografía del portapapeles para almacenarla. Primero debe copiarla "
                               "en su programa de edición de fotografías."},
        {"fraProxCita", "La cita otorgada a través de la Agenda"},
        // Panel frames clear the status bar.
        {"fraSearchID", ""},
        {"fraIDEdit", ""},
        {"fraHistEdit", ""},
        {"fraIDDat", ""},
        {"fraIDSaveCancel", ""},
        {"fraHistDat", ""},
        {"fraHistSaveCancel", ""},
        // Notes view.
        {"cmdChangeFont", " Aplica la fuente predeterminada al historial."},
        {"cmdShowMoreHist", " Amplia el área de edición de la nota de consulta."},
        {"cmdShowNormalHist", " Reduce el tamaño del área de edición de la nota de consulta"},
        {"cmdNewHist", "Permite elaborar una nueva historia (o nota de consulta) para esta mascota."},
        {"cmdSaveHist", "Guarda los datos de la nota de consulta o la edición actual."},
        {"cmdCancelHist", "Cancela el alta de la nota de consulta o edición de los datos"},
        {"cmdEditHist", " Permite guardar los cambios que se efectúen a los datos que se están mostrando"},
        {"cmdDeleteHist", "Elimina todos los datos de esta nota de consulta."},
        {"cmdFirstHist", "Muestra la primera nota de consulta (en orden cronológico)"},
        {"checkNoDepurable",
         "Al colocar la marca, no podrá ser eliminada esta nota de consulta, en una depuración global."},
        {"checkPrimeraVez",
         "Clic aquí, si en esta nota de consulta es la primera vez que se establece el diagnóstico."},
        {"fraHistCboFechas", " Clic para seleccionar el historial según la fecha de elaboración"},
        {"imgExistImagenes", "Este conjunto de historiales tiene imágenes."},
        {"imgImagenes*", "Clic aquí para agregar fotografías clínicas a los historiales. Cámara con flash encendido "
                         "(azul) = El historial tiene imágenes."},
        // Report view.
        {"cmdRpAllHist", "Selecciona todas las notas de consulta de esta mascota"},
        {"cmdPrintRp", " Imprime el reporte en su impresora predeterminada."},
        {"cmdReportCopy", "COPIA el Reporte para que lo pueda PEGAR en su procesador de palabras."},
    });
    m_hints->addOnClick(QStringLiteral("FraMainID"), QStringLiteral(" Presione la tecla F1 para obtener ayuda."));
    // Given as a function because the text includes the pet's name, which changes as the user
    // moves between records. A string built here would keep whatever the label held during
    // construction.
    m_hints->add(QStringLiteral("cmdShowID"), StatusHints::HintFunction([this] {
                     return QStringLiteral("Muestra identificación de: ") + lblNameHist->text();
                 }));
}
