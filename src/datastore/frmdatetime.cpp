/*
 * Shows the system's date and time beside editable copies of both, checks what was entered and
 * hands the user over to the system's own settings, without setting the clock itself. The
 * constructor builds the widgets, connects them, loads the current time and starts a one-second
 * timer that refreshes the labels and the two lists. A choice in a list goes through m_hour and
 * m_minute into txtTime, and a calendar pick goes into txtDate. Only those two boxes are read when
 * cmdOK is pressed, so the timer must leave them alone.
 */
#include "datastore/frmdatetime.h"

#include "core/desktopprograms.h"
#include "core/frmcalendar.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "core/systemchecks.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"
#include "platform/ui/statushints.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Used for the box, the label, the calendar's pick and the closing message, so they all read
// alike. Case matters to Qt here: MM is the month, mm would be minutes.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// Pads with zeros to a width of two: 7 gives "07", 14 stays "14". A longer number would not be
// cut.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Shared state is written before the box opens, so whatever reads MessageText from then on finds
// the text being shown.
void inform(const QString& text)
{
    Prog().MessageText = text;
    MsgBox(text, vb::Information, QStringLiteral("Mirvo"));
}

// Fills the list with 0 to last in order and without padding, so the item at index 7 reads "7".
// The list is editable so that setEditText can show a padded value such as "07" that is no item;
// NoInsert keeps typed text from becoming one.
QComboBox* numberList(QWidget* parent, const char* name, int last)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    for (int n = 0; n <= last; ++n)
        list->addItem(QString::number(n));
    return list;
}
} // namespace

FrmDateTime::FrmDateTime(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDateTime"));
    setWindowTitle(QStringLiteral("Ajustar la fecha y la hora del sistema"));
    auto* layout = new QVBoxLayout(this);
    // Created without a parent: the dialog's layout takes ownership at addLayout below.
    auto* row = new QHBoxLayout;

    auto* timeFrame = new QGroupBox(QStringLiteral("Hora"), this);
    timeFrame->setObjectName(QStringLiteral("fraHora"));
    auto* timeLayout = new QVBoxLayout(timeFrame);
    txtTime = new QLineEdit(timeFrame);
    txtTime->setObjectName(QStringLiteral("txtTime"));
    auto* lists = new QHBoxLayout;
    cboHora = numberList(timeFrame, "cboHora", 23);
    cboMin = numberList(timeFrame, "cboMin", 59);
    lists->addWidget(cboHora);
    lists->addWidget(new QLabel(QStringLiteral(":"), timeFrame));
    lists->addWidget(cboMin);
    timeLayout->addWidget(txtTime);
    timeLayout->addLayout(lists);

    auto* dateFrame = new QGroupBox(QStringLiteral("Fecha"), this);
    dateFrame->setObjectName(QStringLiteral("fraFecha"));
    auto* dateLayout = new QVBoxLayout(dateFrame);
    txtDate = new QLineEdit(dateFrame);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    cmdCalendar = new QPushButton(QStringLiteral("Modificar"), dateFrame);
    cmdCalendar->setObjectName(QStringLiteral("cmdCalendar"));
    dateLayout->addWidget(txtDate);
    dateLayout->addWidget(cmdCalendar);

    auto* systemFrame = new QGroupBox(QStringLiteral("Sistema"), this);
    systemFrame->setObjectName(QStringLiteral("fraSistema"));
    auto* systemLayout = new QFormLayout(systemFrame);
    lblSystemDate = new QLabel(systemFrame);
    lblSystemDate->setObjectName(QStringLiteral("lblSystemDate"));
    lblSystemTime = new QLabel(systemFrame);
    lblSystemTime->setObjectName(QStringLiteral("lblSystemTime"));
    systemLayout->addRow(QStringLiteral("Fecha:"), lblSystemDate);
    systemLayout->addRow(QStringLiteral("Hora:"), lblSystemTime);

    row->addWidget(timeFrame);
    row->addWidget(dateFrame);
    row->addWidget(systemFrame);
    layout->addLayout(row);

    auto* keys = new QHBoxLayout;
    keys->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("Aplicar"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdExit = new QPushButton(QStringLiteral("Salir"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box would
    // then press one of them.
    for (QPushButton* b : {cmdCalendar, cmdOK, cmdExit})
        b->setAutoDefault(false);
    keys->addWidget(cmdOK);
    keys->addWidget(cmdExit);
    layout->addLayout(keys);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);
    m_hints = new StatusHints(this, StatusBar);
    // Hints are keyed by object name, so the dialog's name has to be set before this call, and the
    // keys below must match the names given to the widgets above.
    m_hints->add(objectName(), QStringLiteral("Presione F1 para obtener ayuda."));
    m_hints->add({
        {"fraHora", "Opciones para seleccionar la fecha y hora"},
        {"fraFecha", "Para editar la fecha."},
        {"fraSistema", "Muestra la fecha y la hora del sistema"},
        {"txtDate", "Para editar la fecha, formato: DD/MM/AAAA"},
        {"txtTime", "Para editar la hora, formato de 24 hrs: HH:MM "},
        {"cmdOK", "Aplica los cambios a la fecha y hora del sistema."},
        {"cmdExit", "Vuelve a la sección de herramientas"},
    });

    TimerDateTimeFrm = new QTimer(this);
    TimerDateTimeFrm->setObjectName(QStringLiteral("TimerDateTimeFrm"));
    TimerDateTimeFrm->setInterval(1000);
    connect(TimerDateTimeFrm, &QTimer::timeout, this, &FrmDateTime::TimerDateTimeFrm_Timer);

    // Any change of either box may be applied.
    for (QLineEdit* box : {txtDate, txtTime})
        connect(box, &QLineEdit::textChanged, this, [this] { cmdOK->setEnabled(true); });
    // activated comes from a user's choice and not from setEditText, so the timer's refresh of the
    // lists never reaches txtTime.
    connect(cboHora, &QComboBox::activated, this, &FrmDateTime::cboHora_Click);
    connect(cboMin, &QComboBox::activated, this, &FrmDateTime::cboMin_Click);
    connect(cmdCalendar, &QPushButton::clicked, this,
            [this] { Trapped(QStringLiteral("frmDateTime/cmdCalendar_Click"), [this] { cmdCalendar_Click(); }); });
    connect(cmdOK, &QPushButton::clicked, this,
            [this] { Trapped(QStringLiteral("frmDateTime/cmdOK_Click"), [this] { cmdOK_Click(); }); });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    // Every way of closing the dialog through done, accept or reject ends in finished, so the
    // ticks stop with it.
    connect(this, &QDialog::finished, TimerDateTimeFrm, &QTimer::stop);

    // Loading.
    const QDateTime now = Now();
    showSystemClock();
    // The boxes, the fields and the lists are all filled from one reading of the clock, so they
    // agree even if the minute turns meanwhile.
    txtDate->setText(now.date().toString(kDateFormat));
    txtTime->setText(twoDigits(now.time().hour()) + QLatin1Char(':') + twoDigits(now.time().minute()));
    // Has to follow the two setText calls: their textChanged signals have just enabled the button,
    // which should wait for a change by the user.
    cmdOK->setEnabled(false);
    // Gives both fields a value before any choice, so that picking only a minute still makes a
    // whole time: opened at 14:35, choosing 10 writes "14:10".
    m_hour = twoDigits(now.time().hour());
    m_minute = twoDigits(now.time().minute());
    cboHora->setEditText(m_hour);
    cboMin->setEditText(m_minute);
    TimerDateTimeFrm->start();
}

void FrmDateTime::showSystemClock()
{
    const QDateTime now = Now();
    lblSystemDate->setText(now.date().toString(kDateFormat));
    lblSystemTime->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
}

// After a choice the lists go back to the clock at the next tick, while the choice stays in
// m_hour, m_minute and txtTime.
void FrmDateTime::TimerDateTimeFrm_Timer()
{
    // The lists show the clock again; the chosen hour and minute and the two boxes stay.
    showSystemClock();
    const QTime now = Now().time();
    cboHora->setEditText(twoDigits(now.hour()));
    cboMin->setEditText(twoDigits(now.minute()));
}

// A new hour starts at minute 00: choosing 9 after 14:35 writes "9:00". The minute is therefore
// chosen after the hour.
void FrmDateTime::cboHora_Click(int index)
{
    m_hour = cboHora->itemText(index);
    m_minute = QStringLiteral("00");
    cboMin->setEditText(m_minute);
    txtTime->setText(m_hour + QLatin1Char(':') + m_minute);
}

// Joins the minute to the hour held in m_hour, not to the one the list shows, which may have moved
// on with the clock. Text typed into txtTime is not read back and gets replaced.
void FrmDateTime::cboMin_Click(int index)
{
    m_minute = cboMin->itemText(index);
    txtTime->setText(m_hour + QLatin1Char(':') + m_minute);
}

void FrmDateTime::cmdCalendar_Click()
{
    if (IsVistaOrLater() && IsUserAdmin() != QLatin1String("Si")) {
        inform(QStringLiteral("Esta característica solo funciona si se ejecuta este programa con") + kCrLf +
               QStringLiteral("los privilegios de administrador.") + kCrLf +
               QStringLiteral("Cierre el programa y proceda a efectuar un clic con el botón derecho") + kCrLf +
               QStringLiteral("del ratón sobre el ícono de Mirvo") + kCrLf +
               QStringLiteral("y elija la opción de 'Ejecutar como administrador'"));
        return;
    }
    const QDate picked = ShowCalendar();
    // An invalid date means nothing was picked, and the box keeps its text.
    if (picked.isValid()) txtDate->setText(picked.toString(kDateFormat));
}

// The checks run in order and the first failure gives the only message. The order also guards the
// optionals: date and time are dereferenced only once known to hold a value.
void FrmDateTime::cmdOK_Click()
{
    const std::optional<QDateTime> date = ParseDateText(txtDate->text().trimmed());
    const std::optional<QTime> time = ParseTimeText(txtTime->text().trimmed());
    if (!date || !date->date().isValid()) {
        inform(QStringLiteral("No es una fecha válida."));
    } else if (!time) {
        // Reached only with a valid date, so with both boxes wrong the user hears about the date
        // first.
        inform(QStringLiteral("No es una hora válida."));
    } else if (date->date() <= QDate(1980, 1, 1) || date->date() >= QDate(2099, 12, 31)) {
        // Both limits are themselves refused: the first date accepted is 2 January 1980 and the
        // last 30 December 2099.
        inform(QStringLiteral("No es una fecha válida. Debe ser entre 1 de enero de 1980 y 31 de diciembre  de 2099"));
    } else {
        // The system keeps its own clock: say where it is set and open those settings.
        inform(QStringLiteral("Mirvo no cambia la fecha ni la hora de la computadora: ambas se ajustan en la "
                              "configuración de fecha y hora del sistema, y Mirvo usa siempre las del sistema.") +
               kCrLf + QStringLiteral("Fecha elegida: ") + date->date().toString(kDateFormat) +
               QStringLiteral(", hora: ") + time->toString(QStringLiteral("HH:mm")) + QStringLiteral("."));
        StartDateTimeSettings();
    }
    // Runs after a refusal as well as after success; the next change to either box enables the
    // button again.
    cmdOK->setEnabled(false);
}

void ShowDateTimeWindow()
{
    // The window is destroyed with its child widgets when ShowModal returns, so each opening loads
    // the clock afresh and keeps nothing from the last one.
    auto window = std::make_unique<FrmDateTime>();
    ShowModal(window.get());
}
