#pragma once
// The date picker ("Calendario"): opens on CalendarDate (today when it holds no date),
// a double click, Enter or the space bar picks the selected day into CalendarDate and
// closes; Esc closes and leaves CalendarDate as it was.
#include <QDialog>

class QCalendarWidget;
class QLabel;

class FrmCalendar : public QDialog {
    Q_OBJECT
public:
    explicit FrmCalendar(QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return m_calendar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pick();
    QCalendarWidget* m_calendar;
};

// Shows the calendar modally; returns CalendarDate afterwards.
QDate ShowCalendar();
