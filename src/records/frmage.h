#pragma once
// "Calculo de la Edad": picks a birth date on a calendar and shows the age of the day picked.
// In: AgeBirthDate. Out: AgeBirthDate (never after today) and CancelFlag. Leaving by the
// window's own close button counts as "&Cancelar".
#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QGroupBox;
class QLabel;
class QPushButton;

class FrmAge : public QDialog {
    Q_OBJECT
public:
    explicit FrmAge(QWidget* parent = nullptr);

    QCalendarWidget* Calendar = nullptr;
    QGroupBox* fraDate = nullptr;
    QLabel* lbldate = nullptr;
    QGroupBox* fraEdad = nullptr;
    QLabel* lblAgeID = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The calendar's range: any year a pet may have been born in, and well beyond today.
    static QDate FirstDate() { return QDate(1880, 1, 1); }
    static QDate LastDate() { return QDate(9999, 12, 31); }

public slots:
    // Esc and the window's close button end here too: nothing was applied.
    void reject() override;

private:
    void showDay(const QDate& day);
    void Calendar_Click(const QDate& day);
    void cmdOK_Click();
    void cmdCancel_Click();
    bool m_done = false;
};
