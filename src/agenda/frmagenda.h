#pragma once
// The appointments window "Agenda de Citas": gives appointments to the pet named by
// CurrentPetName on a day picked in the month calendar, and shows the day's book. The record
// view datAgenda works on MIRVODAT.MDB through a connection of its own; a day that has no row
// gets a placeholder row ("No hay citas") while it is shown, and every placeholder row of the
// table goes when the window closes.
#include <QDialog>
#include <QHash>
#include <memory>

namespace dao {
class Recordset;
}

class DataControl;
class QAction;
class QCalendarWidget;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolBar;
class SimpleCombo;
class StatusHints;

class FrmAgenda : public QDialog {
    Q_OBJECT
public:
    // petView: the main window's pet view, standing on the pet given appointments.
    explicit FrmAgenda(DataControl* petView, QWidget* parent = nullptr);

    // Loads the window's state for CurrentPetName and today; false when loading failed (the
    // failure was reported and the window unloaded).
    bool Form_Load();
    void LoadCombos();
    // Shows the day of lblMainDate: its row, its list and the toolbar.
    void ShowDay();

    QAction* toolbarButton(const QString& key) const { return m_keys.value(key); }
    QString statusText() const;

    QToolBar* Toolbar;
    QFrame* picDay; // the day panel
    QLabel* lblNamePac;
    QCalendarWidget* Calendar;
    QLabel* lblMainDate;
    QLabel* lblTime;
    QComboBox* cboHora;
    QComboBox* cboMin;
    QComboBox* cboMes;
    QComboBox* cboAno;
    SimpleCombo* cboCitasAplicadas;
    QPushButton* cmdSetAppoiment;
    QPushButton* cmdCancelaCita;
    QPushButton* cmdShowID;
    QPushButton* cmdPrintDates;
    DataControl* datAgenda;
    QStatusBar* sbStatusBar;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildToolbar();
    void Toolbar_ButtonClick(const QString& key);
    void Calendar_DateClick();
    void cboHora_Click();
    void cboMin_Click();
    void SetDataBase();
    void SortDB();
    std::shared_ptr<dao::Recordset> dayRows() const;
    void LoadComboCitas();
    void SetCitasMode();
    void Form_Unload();
    void setKeys(bool citas, bool buscar, bool cancelar, bool salir);

    DataControl* m_petView;
    QHash<QString, QAction*> m_keys;
    StatusHints* m_hints = nullptr;
    QString m_citaHour = QStringLiteral("--");
    QString m_citaMinute = QStringLiteral("--");
    bool m_citaAdded = false;
    bool m_unloaded = false;
};

// Opens the window modally for the pet of petView (CurrentPetName set by the caller).
void ShowAgenda(DataControl* petView, QWidget* parent);
