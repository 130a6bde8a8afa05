// The appointments window's controls: the toolbar, the day panel and the search panel, their
// captions, pictures, colours and status-bar hints.
#include "agenda/agendapictures.h"
#include "agenda/frmagenda.h"

#include "core/showerror.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/statushints.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Gives the widget its object name and hands it back with its own type, so that a control is made,
// named and stored in one expression. The hint texts in installHints() and buildPrintCommands()
// are tied to controls by these names, so a rename here has to be made there too.
template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton* commandButton(const char* name, const QString& caption)
{
    auto* button = named(new QPushButton(caption), name);
    // A push button in a dialog is auto-default unless told otherwise, and Enter pressed in a text
    // box could then press one of these keys.
    button->setAutoDefault(false);
    return button;
}

QPushButton* pictureButton(const char* name, const QString& picture, const QString& tip = QString())
{
    // The caption stays empty, so the picture and the optional tip have to tell the user what the
    // key is for.
    auto* button = commandButton(name, QString());
    button->setIcon(AgendaPicture(picture));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    return button;
}

QComboBox* dropDownList(const char* name)
{
    auto* combo = named(new QComboBox, name);
    // Stands in the box while no item is chosen; buildSearchPanel() blanks it again for the month
    // and year lists.
    combo->setPlaceholderText(QStringLiteral("--"));
    return combo;
}

QLabel* label(const char* name, const QString& caption) { return named(new QLabel(caption), name); }

// A list of appointment lines: times aligned, the list always shown, sorted.
SimpleCombo* lineList(const char* name, const char* textColour)
{
    auto* list = named(new SimpleCombo, name);
    list->setSorted(true);
    // One rule dresses both the edit line and the list under it; the day panel passes red for the
    // text and the search panel blue.
    list->setStyleSheet(QStringLiteral("QLineEdit, QListWidget { color: %1; background: #ffffe1; }")
                            .arg(QLatin1String(textColour)));
    // With equal character widths the names line up in one column: a line carries its name from
    // the eighth character on, where showLinePet() and CopyCitas2Word() cut it.
    list->setFont(QFont(QStringLiteral("Monospace")));
    list->setMinimumSize(240, 200);
    return list;
}

// Puts the widgets side by side in a layout that has no parent yet; the caller must hand it to
// addLayout(), which takes ownership. With stretch the widgets keep to the left and the spare
// width goes after them; without it they share the whole width.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets)
        layout->addWidget(w);
    if (stretch) layout->addStretch();
    return layout;
}
} // namespace

// Builds the window in an order its steps depend on: the toolbar, datAgenda and the status bar are
// ready before the layouts and hints that use them, and the panels before the commands that reach
// into them. The pet is kept as a QVariant, invalid when the window was opened for none; the cast
// to qlonglong is needed because QVariant has no constructor for long.
FrmAgenda::FrmAgenda(std::optional<long> pet, DataControl* petView, ShowPetIdentification showPetId,
                     QWidget* parent)
    : QDialog(parent), m_petView(petView), m_openedForPet(pet ? QVariant(qlonglong(*pet)) : QVariant()),
      m_showPetId(std::move(showPetId))
{
    setObjectName(QStringLiteral("frmAgenda"));
    setWindowTitle(QStringLiteral("Agenda de Citas"));
    setWindowIcon(AgendaPicture(QStringLiteral("citas")));
    setModal(true);
    buildToolbar();

    // Made ahead of the panels because buildSearchPanel() places it. Its Reposition handler writes
    // to lblSearchFecha, cmdDelete and the search list, so no record source may be set until that
    // panel is built.
    datAgenda = named(new DataControl, "datAgenda");
    datAgenda->setCaption(QStringLiteral("Fechas"));
    datAgenda->setMinimumWidth(240);
    // The reply goes back through the reference, which works because a signal within one thread
    // calls its slot directly. The error number is ignored, so the answer is the same whatever
    // went wrong.
    connect(datAgenda, &DataControl::Error, this, [](int, int& response) { response = DataControl::ErrContinue; });
    connect(datAgenda, &DataControl::Reposition, this, [this] { datAgenda_Reposition(); });

    sbStatusBar = named(new QStatusBar, "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(false);

    auto* panels = new QWidget;
    // The order of the two addWidget() calls fixes the stack's indexes: the day panel is 0 and the
    // search panel 1. The first widget added becomes the current one, so the day panel is in front
    // until another is chosen.
    picGroup = new QStackedLayout(panels);
    picGroup->addWidget(buildDayPanel());
    picGroup->addWidget(buildSearchPanel());

    auto* main = new QVBoxLayout(this);
    // The menu bar's place puts the toolbar across the top, outside the layout's margins, with the
    // rest laid out below it.
    main->setMenuBar(Toolbar);
    main->addWidget(panels, 1);
    main->addWidget(sbStatusBar);
    // The hints come after the panels, as their event filters go on widgets made there, and before
    // buildPrintCommands(), which adds its own texts through m_hints.
    installHints();
    buildPrintCommands();
}

// Makes the keys from a table, one row for each. The key column holds a row together: it names the
// action, files it in m_keys and is what Toolbar_ButtonClick() receives, so code that looks up or
// handles a key must use the same spelling.
void FrmAgenda::buildToolbar()
{
    Toolbar = named(new QToolBar, "Toolbar");
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar->setIconSize(QSize(32, 32));
    const struct {
        const char* key;
        const char* caption;
        const char* tip;
        const char* picture;
    } keys[] = {
        {"Citas", "Ci&tas", "Dar y editar citas", "citas"},
        {"Buscar", "&Buscar", "Buscar citas por fecha", "buscar"},
        {"Cancelar", "&Cancelar", "Salir de la agenda sin anotar cita", "cancelar"},
        {"Salir", "Sali&da", "Salir de la agenda anotando la cita", "salida"},
    };
    for (const auto& k : keys) {
        const QString key = QLatin1String(k.key);
        QAction* action = Toolbar->addAction(AgendaPicture(QLatin1String(k.picture)), QString::fromUtf8(k.caption));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(k.tip));
        // The caption's access key presses the key while it is enabled (Alt+T, Alt+B, ...).
        action->setShortcut(QKeySequence::mnemonic(action->text()));
        // The key is captured by value, since the loop's own variable is gone long before anyone
        // presses the button.
        connect(action, &QAction::triggered, this, [this, key] { Toolbar_ButtonClick(key); });
        m_keys.insert(key, action);
        // The action and the button drawn for it are separate objects. The prefix keeps their
        // names apart: Citas is the action, Toolbar_Citas the button.
        if (QWidget* button = Toolbar->widgetForAction(action)) {
            button->setObjectName(QStringLiteral("Toolbar_") + key);
            button->setMinimumWidth(72);
        }
    }
}

// Moves the keyboard stops to the panel in use: its listed controls accept focus by Tab and by
// click, those of the other panel by neither. Controls not listed here keep the policy they were
// made with.
void FrmAgenda::setTabStops(bool searchPanel)
{
    const auto policy = [](bool on) { return on ? Qt::StrongFocus : Qt::NoFocus; };
    for (QWidget* day : {static_cast<QWidget*>(cmdPrintDates), static_cast<QWidget*>(cmdCancelaCita)})
        day->setFocusPolicy(policy(!searchPanel));
    // The element type is spelled out because the list mixes a QLineEdit with push buttons.
    for (QWidget* search : QList<QWidget*>{txtSearch, cmdFind, cmdPrintDates2, cmdShowAll, cmdDelete, cmdDelAll})
        search->setFocusPolicy(policy(searchPanel));
}

QWidget* FrmAgenda::toolbarWidget(const QString& key) const { return Toolbar->widgetForAction(toolbarButton(key)); }

// Makes the day panel and fills the members that the rest of the class works with. The widgets are
// created without a parent; the layouts set on the frame and the group boxes adopt them, so they
// go when the window goes and need no delete.
QFrame* FrmAgenda::buildDayPanel()
{
    picDay = named(new QFrame, "picDay");

    auto* fraPet = named(new QGroupBox(QStringLiteral("Otorgando cita a:")), "fraNamePac");
    lblNamePac = label("lblNamePac", QString());
    QFont bold = lblNamePac->font();
    bold.setBold(true);
    lblNamePac->setFont(bold);
    (new QHBoxLayout(fraPet))->addWidget(lblNamePac);

    auto* fraCalendario = named(new QGroupBox, "fraCalendario");
    Calendar = named(new QCalendarWidget, "Calendar");
    Calendar->setGridVisible(true);
    // Shared by the two signals below. A mouse click on a new day raises selectionChanged as well
    // as clicked, so Calendar_DateClick() can run twice for one pick and must bear it; code that
    // selects another date sets it off too.
    const auto dayPicked = [this] { Trapped(QStringLiteral("frmAgenda/Calendar_DateClick"), [&] { Calendar_DateClick(); }); };
    connect(Calendar, &QCalendarWidget::clicked, this, dayPicked);
    // A day reached with the keys (arrows, pages, the month buttons) is picked as a click picks
    // it: the day highlighted is always the day shown and booked.
    connect(Calendar, &QCalendarWidget::selectionChanged, this, dayPicked);
    (new QVBoxLayout(fraCalendario))->addWidget(Calendar);

    auto* fraFecha = named(new QGroupBox, "fraFecha");
    lblMainDate = label("lblMainDate", QString());
    lblMainDate->setFont(bold);
    lblTime = label("lblTime", QString());
    lblTime->setFont(bold);
    // Keeps room for the time while the label is still empty.
    lblTime->setMinimumWidth(48);
    cboHora = dropDownList("cboHora");
    cboMin = dropDownList("cboMin");
    // The activated signal reports a choice made by the user, and not an index set by code, so
    // these lists can be filled or reset without running the click handlers.
    connect(cboHora, &QComboBox::activated, this, [this] { cboHora_Click(); });
    connect(cboMin, &QComboBox::activated, this, [this] { cboMin_Click(); });
    cmdSetAppoiment = commandButton("cmdSetAppoiment", QStringLiteral("&Guardar cita"));
    connect(cmdSetAppoiment, &QPushButton::clicked, this, [this] { cmdSetAppoiment_Click(); });
    auto* fecha = new QVBoxLayout(fraFecha);
    fecha->addLayout(row({new QLabel(QStringLiteral("Fecha:")), lblMainDate}));
    fecha->addLayout(row({new QLabel(QStringLiteral("Hora:")), cboHora, new QLabel(QStringLiteral("Minutos:")), cboMin,
                          lblTime}));
    fecha->addWidget(cmdSetAppoiment);

    auto* fraDatesList = named(new QGroupBox, "fraDatesList");
    cboCitasAplicadas = lineList("cboCitasAplicadas", "red");
    connect(cboCitasAplicadas, &SimpleCombo::Change, this, [this] { cboCitasAplicadas_Change(); });
    // Both keys act on the picked line, so picking one enables them. They are made further down,
    // which is fine: the lambda reads the members when the signal comes, not when it is connected.
    connect(cboCitasAplicadas, &SimpleCombo::Click, this, [this] {
        cmdCancelaCita->setEnabled(true);
        cmdShowID->setEnabled(true);
    });
    cmdCancelaCita = commandButton("cmdCancelaCita", QStringLiteral("E&liminar"));
    cmdShowID = pictureButton("cmdShowID", QStringLiteral("petcard"));
    cmdPrintDates = commandButton("cmdPrintDates", QStringLiteral("&Imprimir"));
    cmdCopy2WordCitas = pictureButton("cmdCopy2WordCitas", QStringLiteral("document"));
    connect(cmdCancelaCita, &QPushButton::clicked, this, [this] { cmdCancelaCita_Click(); });
    connect(cmdShowID, &QPushButton::clicked, this, [this] { showLinePet(cboCitasAplicadas); });
    // Off at the start, as no list has been loaded yet. PrintCitas() turns both panels' print keys
    // off during a job and on again after it.
    cmdPrintDates->setEnabled(false);
    auto* list = new QVBoxLayout(fraDatesList);
    list->addWidget(cboCitasAplicadas, 1);
    list->addLayout(row({cmdCancelaCita, cmdShowID, cmdPrintDates, cmdCopy2WordCitas}, false));

    auto* left = new QVBoxLayout;
    left->addWidget(fraPet);
    left->addWidget(fraCalendario);
    left->addWidget(fraFecha);
    auto* day = new QHBoxLayout(picDay);
    day->addLayout(left);
    // The list takes the spare width; the column on the left keeps to its own.
    day->addWidget(fraDatesList, 1);
    return picDay;
}

// Makes the panel that walks the stored days: the day's lines on the left, and on the right the
// searches, the movement keys and the purge. Its list and line keys are a second set beside those
// of buildDayPanel(), so a change to how lines are picked may concern both.
QFrame* FrmAgenda::buildSearchPanel()
{
    picSearch = named(new QFrame, "picSearch");

    auto* fraCitas = named(new QGroupBox(QStringLiteral("Citas del día")), "fraCitas");
    cboDepurarCitas = lineList("cboDepurarCitas", "blue");
    connect(cboDepurarCitas, &SimpleCombo::Change, this, [this] { cboDepurarCitas_Change(); });
    // Picking a line opens the two keys that work on it. cmdDelete closes again in
    // lblSearchFecha_Change(), when the list is loaded anew.
    connect(cboDepurarCitas, &SimpleCombo::Click, this, [this] {
        cmdDelete->setEnabled(true);
        cmdShowIDSearch->setEnabled(true);
    });
    lblSearchFecha = label("lblSearchFecha", QString());
    QFont bold = lblSearchFecha->font();
    bold.setBold(true);
    lblSearchFecha->setFont(bold);
    cmdDelete = commandButton("cmdDelete", QStringLiteral("&Eliminar"));
    cmdPrintDates2 = commandButton("cmdPrintDates2", QStringLiteral("&Imprimir"));
    cmdCopy2WordCitas2 = pictureButton("cmdCopy2WordCitas2", QStringLiteral("document"));
    cmdShowIDSearch = pictureButton("cmdShowIDSearch", QStringLiteral("petcard"));
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdShowIDSearch, &QPushButton::clicked, this, [this] { showLinePet(cboDepurarCitas); });
    // No line is picked yet, so there is nothing to delete or identify. The print key is opened by
    // SetSearchMode(), which goes by the list's text.
    for (QPushButton* b : {cmdDelete, cmdPrintDates2, cmdShowIDSearch})
        b->setEnabled(false);
    auto* citas = new QVBoxLayout(fraCitas);
    citas->addWidget(datAgenda);
    citas->addLayout(row({label("lblDates", QStringLiteral("Fecha:")), lblSearchFecha}));
    citas->addWidget(cboDepurarCitas, 1);
    citas->addLayout(row({cmdDelete, cmdShowIDSearch, cmdPrintDates2, cmdCopy2WordCitas2}, false));

    auto* fraSearch = named(new QGroupBox(QStringLiteral("Búsquedas")), "fraSearch");
    txtSearch = named(new QLineEdit, "txtSearch");
    cmdFind = commandButton("cmdFind", QStringLiteral("&Buscar"));
    cmdShowAll = commandButton("cmdShowAll", QStringLiteral("Muestra todo"));
    // textChanged comes for text set by code as well as for typing, so cmdFind follows the box
    // whichever way it is filled.
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { txtSearch_Change(); });
    connect(cmdFind, &QPushButton::clicked, this, [this] { cmdFind_Click(); });
    connect(cmdShowAll, &QPushButton::clicked, this, [this] { cmdShowAll_Click(); });
    auto* fraBirthDate = named(new QGroupBox(QStringLiteral("Buscar citas por mes")), "fraBirthDate");
    cboMes = dropDownList("cboMes");
    cboMes->setPlaceholderText(QString());
    cboMes->setToolTip(QStringLiteral("Seleccione el mes a buscar"));
    cboAno = dropDownList("cboAno");
    cboAno->setPlaceholderText(QString());
    // Editable, so that a year missing from the list can be typed; yearOf() makes a number of
    // whatever stands here.
    cboAno->setEditable(true);
    cboAno->setToolTip(QStringLiteral("Seleccione el año utilizado en la búsqueda"));
    cmdCopyAgenda = pictureButton("cmdCopyAgenda", QStringLiteral("month"));
    // Opened by cboMes_Click() once the month asked for has rows, since the report walks the rows
    // that datAgenda holds.
    cmdCopyAgenda->setEnabled(false);
    connect(cboMes, &QComboBox::activated, this, [this] { cboMes_Click(); });
    auto* month = new QHBoxLayout(fraBirthDate);
    // The casts give the braced list a single element type; without them the loop could not deduce
    // one from labels, combos and a button.
    for (QWidget* w : {static_cast<QWidget*>(label("lblMesIMSS", QStringLiteral("Mes"))), static_cast<QWidget*>(cboMes),
                       static_cast<QWidget*>(label("lblAno", QStringLiteral("Año"))), static_cast<QWidget*>(cboAno),
                       static_cast<QWidget*>(cmdCopyAgenda)})
        month->addWidget(w);
    auto* search = new QVBoxLayout(fraSearch);
    search->addWidget(label("lblSearchPac", QStringLiteral("Búsqueda de citas por mascota")));
    search->addLayout(row({label("lblFindWath", QStringLiteral("Encontrar:")), txtSearch}, false));
    search->addLayout(row({cmdFind, cmdShowAll}));
    search->addWidget(fraBirthDate);

    auto* fraCtrlData = named(new QGroupBox(QStringLiteral("Controles")), "fraCtrlData");
    cmdFirst = commandButton("cmdFirst", QStringLiteral("&Primero"));
    cmdFirst->setToolTip(QStringLiteral("Avanza al primer registro"));
    cmdPrevious = commandButton("cmdPrevious", QStringLiteral("Pre&vio"));
    cmdNext = commandButton("cmdNext", QStringLiteral("&Siguiente"));
    cmdLast = commandButton("cmdLast", QStringLiteral("&Ultimo"));
    using R = dao::Recordset;
    // A jump to the first or last row cannot overrun the view, so these two keys pass no end test
    // and no way back.
    connect(cmdFirst, &QPushButton::clicked, this, [this] { navigate(&R::MoveFirst, nullptr, nullptr); });
    connect(cmdLast, &QPushButton::clicked, this, [this] { navigate(&R::MoveLast, nullptr, nullptr); });
    // MoveNext may step past the last row; IsEOF then tells, and MoveLast returns to it.
    // cmdPrevious is the mirror image, with IsBOF and MoveFirst.
    connect(cmdNext, &QPushButton::clicked, this, [this] { navigate(&R::MoveNext, &R::IsEOF, &R::MoveLast); });
    connect(cmdPrevious, &QPushButton::clicked, this,
            [this] { navigate(&R::MovePrevious, &R::IsBOF, &R::MoveFirst); });
    lblRC = label("lblRC", QStringLiteral("0"));
    lblRC->setFont(bold);
    auto* controls = new QVBoxLayout(fraCtrlData);
    controls->addLayout(row({cmdFirst, cmdPrevious, cmdNext, cmdLast}, false));
    controls->addLayout(row({lblRC, label("lblRecordCount", QStringLiteral("Número de días con mascotas citadas"))}));

    auto* fraDeleteAll = named(new QGroupBox(QStringLiteral("Depuración global")), "fraDeleteAll");
    cmdDelAll = commandButton("cmdDelAll", QStringLiteral("&Proceder"));
    cmdDelAll->setIcon(AgendaPicture(QStringLiteral("purge")));
    connect(cmdDelAll, &QPushButton::clicked, this, [this] { cmdDelAll_Click(); });
    auto* purgeText = label("lblDelAll", QStringLiteral("Eliminar todas las citas de la agenda"));
    purgeText->setWordWrap(true);
    auto* purge = new QHBoxLayout(fraDeleteAll);
    purge->addWidget(purgeText, 1);
    purge->addWidget(cmdDelAll);

    auto* right = new QVBoxLayout;
    right->addWidget(fraSearch);
    right->addWidget(fraCtrlData);
    right->addWidget(fraDeleteAll);
    // Takes the spare height, which keeps the three groups together at the top.
    right->addStretch();
    auto* panel = new QHBoxLayout(picSearch);
    panel->addWidget(fraCitas, 1);
    panel->addLayout(right);
    return picSearch;
}

void FrmAgenda::installHints()
{
    m_hints = new StatusHints(this, sbStatusBar);
    // Kept apart from the table because two controls share each of these texts: the calendar and
    // the box around it, and the pet keys of the two panels.
    const char* calendarHint = " Con la barra inferior seleccione el mes, año y efectúe un clic en el día";
    const char* petHint = " Muestra la identificación de la mascota seleccionada";
    m_hints->add({
        {"frmAgenda", ""},
        {"picDay", ""},
        {"picSearch", ""},
        {"datAgenda", "Avanza o retrocede las fechas de citas"},
        {"Calendar", calendarHint},
        {"fraCalendario", calendarHint},
        {"fraDatesList", "Lista de citas según el día seleccionado"},
        {"fraFecha", "Opciones para fijar la fecha y hora seleccionada"},
        {"lblTime", "La hora de la cita"},
        {"lblMainDate", "Seleccione la fecha en el calendario de arriba."},
        {"cmdShowID", petHint},
        {"cmdShowIDSearch", petHint},
        {"cmdCancelaCita", "Elimina la cita arriba seleccionada"},
        {"cmdDelete", " Eliminar cita seleccionada"},
        {"cmdDelAll", "Eliminar todas las citas de la Agenda. Sólo se pregunta una vez."},
        {"fraCitas", " "},
        {"fraCtrlData", " "},
        {"fraDeleteAll", " "},
        {"lblRC", " Total de días en la agenda que tienen citas"},
        {"lblSearchFecha", "Fecha mostrada Día/Mes/Año"},
        {"txtSearch", "Escriba aquí el nombre a buscar. Puede ser el nombre completo o una parte del mismo."},
        {"cmdFind", " Buscar en la agenda la cita"},
        {"cmdShowAll", "Muestra todas las fechas de la agenda que tienen citas."},
        {"cmdFirst", "Avanza al primer día de la agenda"},
        {"cmdPrevious", "Avanza al día previo de la agenda"},
        {"cmdNext", "Avanza al siguiente día de la agenda"},
        {"cmdLast", "Avanza al último día de la agenda"},
    });
    // A function instead of a fixed text, because lblNamePac is still empty when the hints are
    // installed; the lambda reads the name when it is called.
    m_hints->add(QStringLiteral("cmdSetAppoiment"), [this] {
        return QStringLiteral("Guarda la cita para la mascota \r\n") + lblNamePac->text() +
               QStringLiteral("\r\n en fecha y hora seleccionada");
    });
    // The inner parts are filtered and not the SimpleCombo, since keyboard and mouse events go to
    // the child widget that has the focus or the pointer. This window's eventFilter() sees them
    // before the parts do.
    cboCitasAplicadas->textPart()->installEventFilter(this);
    cboCitasAplicadas->listPart()->installEventFilter(this);
    picSearch->installEventFilter(this);
}
