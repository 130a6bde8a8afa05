#pragma once
// The find-text dialog frmFindText (" Encontrar texto"): modeless, it searches the focused
// text box or rich-text box of the window it serves (the main window) for the term in its
// box, one occurrence per press of "&Encuentra", with the options match case and whole word.
// Its list offers the last terms of the search dialogs (LastFindText1..3).
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class FrmFindText : public QDialog {
    Q_OBJECT
public:
    // target: the window whose focused control is searched.
    explicit FrmFindText(QWidget* target, QWidget* parent = nullptr);
    ~FrmFindText() override;

    QLabel* lblTitle = nullptr;
    QComboBox* cboFind = nullptr;
    QGroupBox* fraOptions = nullptr;
    QCheckBox* chkCase = nullptr;
    QCheckBox* chkWholeWord = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblInfoHelp = nullptr;

    // Adds LastFindText1, LastFindText2 and LastFindText3 (empty ones too) to the list.
    void LoadCombo();
    QWidget* target() const { return m_target; }

    void cmdFind_Click();
    void cmdCancel_Click();

    // The dialog while it is loaded, else nullptr.
    static FrmFindText* Loaded();

protected:
    // Escape is "&Cancelar".
    void reject() override;
    // Closing the window unloads the dialog and nothing more.
    void closeEvent(QCloseEvent* event) override;

private:
    void cboFind_Change();
    void chkCase_Click();

    QWidget* m_target;
};

// The Edit menu's "&Buscar..." of window: when its focused control is a text box or a
// rich-text box, loads the dialog when needed, puts the control's selected text (or
// SearchText when nothing is selected) into the term box, sets FindIsNew and shows the
// dialog modeless in front. Gives the dialog, or nullptr when it did not act.
FrmFindText* ShowFindText(QWidget* window);

// The Edit menu's "Buscar &siguiente" of window: when its focused control is a text box or a
// rich-text box, ShowFindText when SearchText is empty, else the next occurrence
// (FindNextInNote) with the whole-word option of the loaded dialog (off when none is).
void FindNextFromMenu(QWidget* window);

// Brings the dialog to the front when it is shown (a click in the note or a frame).
void RaiseFindText();
