#include "agenda/frmagenda.h"

#include "agenda/agendabook.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/modal.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/statushints.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kDayFormat = QStringLiteral("dd/MM/yyyy");
const QString kAllDays = QStringLiteral("SELECT * FROM Agenda ORDER BY Fecha");
const QString kDeletePlaceholders = QStringLiteral("DELETE FROM Agenda WHERE Citas = 'No hay citas'");

// The search panel behind the key Buscar comes later; the key stays disabled until then.
bool keyAvailable(const QString& key) { return key != QLatin1String("Buscar"); }

QPushButton* commandButton(const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    return button;
}

QComboBox* listOf(const char* name)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->setPlaceholderText(QStringLiteral("--"));
    return combo;
}
} // namespace

FrmAgenda::FrmAgenda(DataControl* petView, QWidget* parent) : QDialog(parent), m_petView(petView)
{
    setObjectName(QStringLiteral("frmAgenda"));
    setWindowTitle(QStringLiteral("Agenda de Citas"));
    setModal(true);
    buildToolbar();
    buildLayout();
    m_hints = new StatusHints(this, sbStatusBar);
    m_hints->add({{"frmAgenda", ""}, {"picDay", ""}, {"datAgenda", "Avanza o retrocede las fechas de citas"}});
    cboCitasAplicadas->textPart()->installEventFilter(this);
    cboCitasAplicadas->listPart()->installEventFilter(this);
}

void FrmAgenda::buildToolbar()
{
    Toolbar = new QToolBar;
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct {
        const char* key;
        const char* caption;
        const char* tip;
    } keys[] = {
        {"Citas", "Ci&tas", "Dar y editar citas"},
        {"Buscar", "&Buscar", "Buscar citas por fecha"},
        {"Cancelar", "&Cancelar", "Salir de la agenda sin anotar cita"},
        {"Salir", "Sali&da", "Salir de la agenda anotando la cita"},
    };
    for (const auto& k : keys) {
        const QString key = QLatin1String(k.key);
        QAction* action = Toolbar->addAction(QString::fromUtf8(k.caption));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(k.tip));
        connect(action, &QAction::triggered, this, [this, key] { Toolbar_ButtonClick(key); });
        m_keys.insert(key, action);
    }
}

void FrmAgenda::buildLayout()
{
    picDay = new QFrame;
    picDay->setObjectName(QStringLiteral("picDay"));

    auto* fraPet = new QGroupBox(QStringLiteral("Otorgando cita a:"));
    fraPet->setObjectName(QStringLiteral("fraNamePac"));
    lblNamePac = new QLabel;
    lblNamePac->setObjectName(QStringLiteral("lblNamePac"));
    (new QHBoxLayout(fraPet))->addWidget(lblNamePac);

    Calendar = new QCalendarWidget;
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGridVisible(true);
    connect(Calendar, &QCalendarWidget::clicked, this,
            [this] { Trapped(QStringLiteral("frmAgenda/Calendar_DateClick"), [&] { Calendar_DateClick(); }); });

    lblMainDate = new QLabel;
    lblMainDate->setObjectName(QStringLiteral("lblMainDate"));
    lblTime = new QLabel;
    lblTime->setObjectName(QStringLiteral("lblTime"));
    cboHora = listOf("cboHora");
    cboMin = listOf("cboMin");
    cboMes = listOf("cboMes");
    cboAno = listOf("cboAno");
    connect(cboHora, &QComboBox::activated, this, [this] { cboHora_Click(); });
    connect(cboMin, &QComboBox::activated, this, [this] { cboMin_Click(); });

    cboCitasAplicadas = new SimpleCombo;
    cboCitasAplicadas->setObjectName(QStringLiteral("cboCitasAplicadas"));
    cboCitasAplicadas->setSorted(true);
    cboCitasAplicadas->setStyleSheet(QStringLiteral("QLineEdit, QListWidget { color: red; background: #ffffe1; }"));
    cboCitasAplicadas->setFont(QFont(QStringLiteral("Monospace")));
    cboCitasAplicadas->setMinimumSize(220, 200);

    cmdSetAppoiment = commandButton("cmdSetAppoiment", QStringLiteral("&Guardar cita"));
    cmdCancelaCita = commandButton("cmdCancelaCita", QStringLiteral("E&liminar"));
    cmdShowID = commandButton("cmdShowID", QStringLiteral("&Identificación"));
    cmdPrintDates = commandButton("cmdPrintDates", QStringLiteral("&Imprimir"));
    // Booking, cancelling, the line's pet and printing come later: their buttons stay disabled.
    for (QPushButton* later : {cmdSetAppoiment, cmdCancelaCita, cmdShowID, cmdPrintDates})
        later->setEnabled(false);

    auto* time = new QHBoxLayout;
    time->addWidget(new QLabel(QStringLiteral("Hora:")));
    time->addWidget(cboHora);
    time->addWidget(new QLabel(QStringLiteral("Minutos:")));
    time->addWidget(cboMin);
    time->addWidget(lblTime);
    time->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(fraPet);
    left->addWidget(Calendar);
    left->addLayout(time);
    left->addWidget(cmdSetAppoiment);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdCancelaCita, cmdShowID, cmdPrintDates})
        buttons->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addWidget(lblMainDate);
    right->addWidget(cboCitasAplicadas, 1);
    right->addLayout(buttons);

    auto* day = new QHBoxLayout(picDay);
    day->addLayout(left);
    day->addLayout(right, 1);

    // The search panel's month and year lists; the panel itself comes with the key Buscar.
    cboMes->setVisible(false);
    cboAno->setVisible(false);

    datAgenda = new DataControl;
    datAgenda->setObjectName(QStringLiteral("datAgenda"));
    datAgenda->setCaption(QStringLiteral("Fechas"));
    connect(datAgenda, &DataControl::Error, this, [](int, int& response) { response = DataControl::ErrContinue; });

    sbStatusBar = new QStatusBar;
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(false);

    auto* main = new QVBoxLayout(this);
    main->setMenuBar(Toolbar);
    main->addWidget(picDay, 1);
    main->addWidget(cboMes);
    main->addWidget(cboAno);
    main->addWidget(datAgenda);
    main->addWidget(sbStatusBar);
}

QString FrmAgenda::statusText() const { return sbStatusBar->currentMessage(); }

bool FrmAgenda::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn &&
        (watched == cboCitasAplicadas->textPart() || watched == cboCitasAplicadas->listPart()))
        m_hints->show(QStringLiteral("Citas de la fecha seleccionada"));
    return QDialog::eventFilter(watched, event);
}

bool FrmAgenda::Form_Load()
{
    const bool loaded = Trapped(QStringLiteral("frmAgenda/Form_Load"), [&] {
        datAgenda->setDatabaseName(Prog().MainDbPath);
        lblNamePac->setText(Prog().CurrentPetName);
        Calendar->setSelectedDate(Today());
        lblMainDate->setText(Calendar->selectedDate().toString(kDayFormat));
        cboCitasAplicadas->Clear();
        m_citaHour = m_citaMinute = QStringLiteral("--");
        m_citaAdded = false;
        picDay->raise();
        SetCitasMode();
        LoadCombos();
        ShowDay();
        cboHora->setCurrentIndex(-1);
        cboMin->setCurrentIndex(-1);
        SetDefaultPointer();
    });
    if (!loaded) done(QDialog::Rejected);
    return loaded;
}

void FrmAgenda::LoadCombos()
{
    cboHora->addItems(agenda::HourItems());
    cboMin->addItems(agenda::MinuteItems());
    cboMes->addItems(agenda::MonthItems());
    cboAno->addItems(agenda::YearItems(Today().year()));
}

void FrmAgenda::cboHora_Click()
{
    m_citaHour = cboHora->currentText();
    // An hour picked alone is on the hour.
    if (cboMin->currentIndex() < 0) {
        m_citaMinute = QStringLiteral("00");
        cboMin->setCurrentIndex(0);
    }
    lblTime->setText(m_citaHour + QLatin1Char(':') + m_citaMinute);
}

void FrmAgenda::cboMin_Click()
{
    m_citaMinute = cboMin->currentText();
    lblTime->setText(m_citaHour + QLatin1Char(':') + m_citaMinute);
}

void FrmAgenda::setKeys(bool citas, bool buscar, bool cancelar, bool salir)
{
    const std::pair<const char*, bool> states[] = {
        {"Citas", citas}, {"Buscar", buscar}, {"Cancelar", cancelar}, {"Salir", salir}};
    for (const auto& [key, on] : states)
        m_keys.value(QLatin1String(key))->setEnabled(on && keyAvailable(QLatin1String(key)));
}

void FrmAgenda::ShowDay()
{
    SetDataBase();
    setKeys(false, true, m_keys.value(QStringLiteral("Cancelar"))->isEnabled(), false);
    LoadComboCitas();
}

void FrmAgenda::Calendar_DateClick()
{
    lblMainDate->setText(Calendar->selectedDate().toString(kDayFormat));
    ShowDay();
}

void FrmAgenda::SetCitasMode()
{
    setKeys(false, true, !m_citaAdded, m_citaAdded);
}

void FrmAgenda::SortDB()
{
    Trapped(QStringLiteral("frmAgenda/SortDB() "), [&] {
        datAgenda->setRecordSource(kAllDays);
        datAgenda->Refresh();
    });
}

dao::RecordsetPtr FrmAgenda::dayRows() const
{
    // No rows when the record view could not open its source (reported there).
    dao::RecordsetPtr rows = datAgenda->Recordset();
    if (!rows) throw VbError(vberr::ObjectVariableNotSet, QStringLiteral("Object variable or With block variable not set"));
    return rows;
}

void FrmAgenda::SetDataBase()
{
    const QString dayText = lblMainDate->text();
    Trapped(QStringLiteral("frmAgenda/SetDataBase() con Fecha = ") + dayText, [&] {
        const QDate day = QDate::fromString(dayText, kDayFormat);
        const QString criterion = QStringLiteral("Fecha = ?");
        SortDB();
        dao::RecordsetPtr days = dayRows();
        days->FindFirst(criterion, {day});
        if (!days->NoMatch()) return;
        // A day shown without a row gets a placeholder row, in date order among the others.
        days->AddNew();
        days->SetValue(QStringLiteral("Fecha"), day);
        days->SetValue(QStringLiteral("Citas"), agenda::NoCitas);
        days->Update();
        SortDB();
        dayRows()->FindFirst(criterion, {day});
    });
}

void FrmAgenda::LoadComboCitas()
{
    Trapped(QStringLiteral("frmAgenda/LoadComboCitas"), [&] {
        const QVariant citas = dayRows()->Value(QStringLiteral("Citas"));
        cboCitasAplicadas->Clear();
        if (agenda::IsEmptyDay(citas)) {
            cboCitasAplicadas->setText(agenda::NoCitas);
            return;
        }
        cboCitasAplicadas->setText(agenda::CitasPrompt);
        for (const QString& line : agenda::CitaLines(citas))
            cboCitasAplicadas->AddItem(line);
    });
}

void FrmAgenda::Toolbar_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Citas")) {
        IgnoringErrors([&] { picDay->raise(); });
        IgnoringErrors([&] { SetCitasMode(); });
        IgnoringErrors([&] { SetDataBase(); });
        IgnoringErrors([&] { LoadComboCitas(); });
        IgnoringErrors([&] { picDay->setFocus(); });
    } else if (key == QLatin1String("Cancelar") || key == QLatin1String("Salir")) {
        done(QDialog::Rejected);
    }
}

void FrmAgenda::done(int result)
{
    if (!m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
    QDialog::done(result);
}

void FrmAgenda::Form_Unload()
{
    Trapped(QStringLiteral("frmAgenda/Form_Unload"), [&] {
        // Placeholder rows go, this workstation's and any other's, on a connection of their own.
        dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
        Prog().CurrentSQL = kDeletePlaceholders;
        db->Execute(Prog().CurrentSQL);
        db->Close();
        datAgenda->Refresh();
    });
    SetHourglass();
}

void ShowAgenda(DataControl* petView, QWidget* parent)
{
    FrmAgenda window(petView, parent);
    if (window.Form_Load()) ShowModal(&window);
}
