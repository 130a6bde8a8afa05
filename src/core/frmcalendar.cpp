#include "core/frmcalendar.h"

#include "core/globals.h"
#include "platform/sys/clock.h"
#include "platform/ui/modal.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// VB's zero date (30/12/1899) reads as a bare time: it is no date to open on.
bool isUsableDate(const QDate& date) { return date.isValid() && date != QDate(1899, 12, 30); }

// The keys that pick the selected day: Enter and the space bar.
bool isPickKey(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }
} // namespace

FrmCalendar::FrmCalendar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(QStringLiteral("Calendario"));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Seleccionar Fecha"), this);
    frame->setObjectName(QStringLiteral("fraSetDateTime"));
    auto* frameLayout = new QVBoxLayout(frame);
    m_calendar = new QCalendarWidget(frame);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Wider than the old 1980-2030, so that the calendar keeps opening after 2030.
    m_calendar->setDateRange(QDate(1900, 1, 1), QDate(2199, 12, 31));
    frameLayout->addWidget(m_calendar);
    layout->addWidget(frame);
    auto* info = new QLabel(QStringLiteral("Elija una fecha y para aplicarla efectúe un doble clic."), this);
    info->setObjectName(QStringLiteral("lblInfo"));
    info->setWordWrap(true);
    layout->addWidget(info);

    const QDate start = isUsableDate(Prog().CalendarDate) ? Prog().CalendarDate : Today();
    m_calendar->setSelectedDate(start);
    m_calendar->setCurrentPage(start.year(), start.month());

    // A double click on a day (and Enter) activates it.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { pick(); });
    m_calendar->installEventFilter(this);
    if (auto* view = m_calendar->findChild<QAbstractItemView*>()) view->installEventFilter(this);
}

void FrmCalendar::pick()
{
    Prog().CalendarDate = m_calendar->selectedDate();
    accept();
}

bool FrmCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isPickKey(key)) {
            pick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmCalendar::keyPressEvent(QKeyEvent* event)
{
    // Enter on the window itself picks too; Esc keeps the date.
    if (isPickKey(event->key()))
        pick();
    else
        QDialog::keyPressEvent(event);
}

QDate ShowCalendar()
{
    FrmCalendar calendar;
    ShowModal(&calendar);
    return Prog().CalendarDate;
}
