#pragma once
// The three search dialogs of the notes view, the drug window and the period report. Each is
// opened modally by its caller, which reads the program-wide Find* variables (core/globals.h)
// once it has closed; FindCancelled tells whether the user cancelled. Closing a dialog by its
// title bar (or Esc) is "&Cancelar".
//
// frmFindDate  ("  Búsqueda de historiales por fecha"): FindDateFrom, FindDateTo (as typed;
//              an empty end is the start) and FirstVisitOnly.
// frmFindData  (" Encuentra datos"): one text, or the empty field ("V", or "Campo vacío"
//              typed). FindCondition is the condition to put after a column: "LIKE ?" with
//              "*" + text + "*" bound (the text as typed: "*", "#", "[", "]" match themselves,
//              "?" any character) or "IS NULL"; FindTerm1 is its text form. Enter cancels.
// frmFind2     (" Encuentra datos"): up to three texts joined by "Y"/"O". FindTerm1..3 are
//              "*" + text + "*" (a second term only with FindConnector1, a third only with
//              FindConnector2); FindTermPattern makes each a pattern to bind. Boxes 2 and 3
//              open hidden and empty; their last texts stay in LastFindText2/3.
// Their text boxes take only letters (Spanish ones included), digits, blanks and
// ". , _ + - / ! @ $ % & ( ) = ¿ ¡ : ?"; any other typed character is dropped with a beep.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;
class StatusHints;

// A frmFind2 term ("*" + text + "*") as the LIKE pattern to bind, vowel classes on or off;
// an empty term stays empty.
QString FindTermPattern(const QString& term, bool vowelClasses);

// The characters the text boxes of frmFindData and frmFind2 accept.
bool FindTextCharAllowed(QChar c);

class FrmFindDate : public QDialog {
    Q_OBJECT
public:
    explicit FrmFindDate(QWidget* parent = nullptr);

    QLineEdit *txtDateStart = nullptr, *txtDateEnd = nullptr;
    QToolButton *imgDateStart = nullptr, *imgDateEnd = nullptr;
    QRadioButton* optSubsecuente[3] = {nullptr, nullptr, nullptr};
    QPushButton *cmdExec = nullptr, *cmdCancel = nullptr;

    void cmdExec_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc and the title bar's close are "&Cancelar".
    void reject() override;

private:
    void pickDate(QLineEdit* box);
    // A validation message; the focus goes to box.
    void refuse(const QString& message, QLineEdit* box);
};

class FrmFindData : public QDialog {
    Q_OBJECT
public:
    explicit FrmFindData(QWidget* parent = nullptr);

    QLineEdit* txtName = nullptr;
    QPushButton *cmdNull = nullptr, *cmdFindAny = nullptr, *cmdCancel = nullptr;
    QStatusBar* StatusBar = nullptr;
    // The empty-field choice ("V").
    bool NullChosen = false;

    void cmdNull_Click();
    void cmdFindAny_Click();
    void cmdCancel_Click();

protected:
    // Esc and the title bar's close are "Cancelar".
    void reject() override;
};

class FrmFind2 : public QDialog {
    Q_OBJECT
public:
    explicit FrmFind2(QWidget* parent = nullptr);

    QLineEdit *txtFind1 = nullptr, *txtFind2 = nullptr, *txtFind3 = nullptr;
    QPushButton *cmdPlus1 = nullptr, *cmdOR1 = nullptr, *cmdPlus2 = nullptr, *cmdOR2 = nullptr;
    QPushButton *cmdFindAny = nullptr, *cmdCancel = nullptr;
    QLabel* ImgSearch = nullptr;
    QStatusBar* StatusBar = nullptr;

    // "Y" (AND) or "O" (OR) beside box 1 (which 1) or box 2 (which 2).
    void joinNext(int which, const QString& connector);
    void cmdFindAny_Click();
    void cmdCancel_Click();

protected:
    // Esc and the title bar's close are "Cancelar".
    void reject() override;
};

// Registers frmFindData for windows of other subsystems (ShowFindDataModal).
void RegisterFindDataWindow();
