#pragma once
// The date and time window ("Ajustar la fecha y la hora del sistema"): shows the computer's
// date and time, refreshed every second, and lets the user compose a new date and time.
//
// Mirvo never sets the system clock itself: that takes administrator rights, and the
// system's network time keeps the clock right anyway. An entry that passes the checks is
// answered with where the date and time are set (the system's settings, which Mirvo follows),
// and the desktop's date and time settings are opened when such a program is found. This is
// the answer for a system that refuses to have its clock set by the program.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class StatusHints;

class FrmDateTime : public QDialog {
    Q_OBJECT
public:
    explicit FrmDateTime(QWidget* parent = nullptr);

    QLineEdit *txtTime, *txtDate;
    QComboBox *cboHora, *cboMin;
    QPushButton *cmdCalendar, *cmdOK, *cmdExit;
    QLabel *lblSystemDate, *lblSystemTime;
    QStatusBar* StatusBar;
    QTimer* TimerDateTimeFrm;

    void TimerDateTimeFrm_Timer();

private:
    void cboHora_Click(int index);
    void cboMin_Click(int index);
    void cmdCalendar_Click();
    void cmdOK_Click();
    void showSystemClock();
    QString m_hour;   // the chosen hour
    QString m_minute; // the chosen minute
    StatusHints* m_hints;
};

// Shows a new date and time window modally.
void ShowDateTimeWindow();
