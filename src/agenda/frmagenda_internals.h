#pragma once
// What the agenda window keeps to itself: its controls, under the names the window's code and
// its hints know them. Tests reach them through Inside(w) alone.
class DataControl;
class QAction;
class QCalendarWidget;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QStatusBar;
class QToolBar;
class SimpleCombo;

struct FrmAgendaInternals {
    QToolBar* Toolbar;
    QStackedLayout* picGroup;
    QFrame* picDay;    // picGroup member 0
    QFrame* picSearch; // picGroup member 2

    // Day panel.
    QLabel* lblNamePac;
    QCalendarWidget* Calendar;
    QLabel* lblMainDate;
    QLabel* lblTime;
    QComboBox* cboHora;
    QComboBox* cboMin;
    SimpleCombo* cboCitasAplicadas;
    QPushButton* cmdSetAppoiment;
    QPushButton* cmdCancelaCita;
    QPushButton* cmdShowID;
    QPushButton* cmdPrintDates;
    QPushButton* cmdCopy2WordCitas;

    // Search panel.
    DataControl* datAgenda;
    SimpleCombo* cboDepurarCitas;
    QLabel* lblSearchFecha;
    QPushButton* cmdDelete;
    QPushButton* cmdPrintDates2;
    QPushButton* cmdCopy2WordCitas2;
    QPushButton* cmdShowIDSearch;
    QLineEdit* txtSearch;
    QPushButton* cmdFind;
    QPushButton* cmdShowAll;
    QComboBox* cboMes;
    QComboBox* cboAno;
    QPushButton* cmdCopyAgenda;
    QPushButton* cmdFirst;
    QPushButton* cmdPrevious;
    QPushButton* cmdNext;
    QPushButton* cmdLast;
    QLabel* lblRC;
    QPushButton* cmdDelAll;

    QStatusBar* sbStatusBar;
};
