#pragma once
// The spelling dialog " Corrector de Notas": the word the check does not know, suggestions
// in an edit line over an open list, and the keys that leave, remember, replace, look up or
// add the word, or stop the check. One dialog per questioned word, shown modally through the
// window runner; everything passes through Spell() and Prog().
#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;
class SimpleCombo;

class SpellingDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpellingDialog(QWidget* parent = nullptr);

    QLabel* lblNoEncontre;
    QLabel* LblOriginalWord;
    QLabel* lblCambiarPor;
    QLabel* lblSugerencias;
    SimpleCombo* ComboInter;
    QPushButton* cmdAdd;
    QPushButton* cmdSearch;
    QPushButton* cmdIgnore;
    QPushButton* cmdIgnoreAll;
    QPushButton* cmdChange;
    QPushButton* cmdChangeAll;
    QPushButton* cmdExit;
    QFrame* Shape1;

    void cmdExit_Click();
    void cmdIgnore_Click();
    void cmdIgnoreAll_Click();
    void cmdChange_Click();
    void cmdChangeAll_Click();
    void cmdSearch_Click();
    void cmdAdd_Click();
    void LblOriginalWord_Click();
    void SetChangeButtons();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    void Form_Load();
    // Fills the list and the edit line with the suggestions for Spell().CurrentWord; true when
    // the search ran.
    bool fillSuggestions(bool setKeys);
    void setKeys(bool search, bool ignore, bool ignoreAll, bool change, bool changeAll, bool add);
    // The word shown, without the caption's leading blank.
    QString shownWord() const;
    QString editText() const;
    // The edit line's text without leading and trailing blanks, when it holds any.
    bool takeReplacement();
    void updateTooltip(QObject* control);

    QString m_dialogWord;      // the word in lower case, as the dialog opened
    QString m_replacementText; // the edit line's text taken by Change and Change all
    bool m_hasSpace = false;
    bool m_filling = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// Shows the dialog for the current word over window and waits for its answer.
void RunSpellingDialog(QWidget* window);
