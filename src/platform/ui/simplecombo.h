#pragma once
// A combo box of the simple style: an edit line over a list that is always shown, in the order
// the entries were added, or sorted in the database's text order (Spanish, case ignored) when
// setSorted(true) was called before adding them.
//
// - Click runs when an entry is selected, by the user (a click on an entry, the arrow keys in
//   the list) or by code (setListIndex, also for the entry already selected).
// - Setting Text, or typing, changes the edit line only; the entry whose text equals it
//   exactly becomes the selected one (none when no entry matches), without Click.
// - Change runs when the user types in the edit line and whenever code calls setText (also
//   with the text it holds), not when a selected entry writes its text there.
#include <QWidget>

class QLineEdit;
class QListWidget;

class SimpleCombo : public QWidget {
    Q_OBJECT
public:
    explicit SimpleCombo(QWidget* parent = nullptr);

    void setSorted(bool sorted) { m_sorted = sorted; }
    bool Sorted() const { return m_sorted; }
    void AddItem(const QString& text);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const;
    QString List(int index) const;

    // The selected entry, -1 for none. Setting an entry also writes its text into the edit
    // line; -1 selects none and leaves the edit line as it is.
    int ListIndex() const { return m_index; }
    void setListIndex(int index);

    QString Text() const;
    void setText(const QString& text);

    QLineEdit* textPart() const { return m_edit; }
    QListWidget* listPart() const { return m_list; }

signals:
    void Click();
    void Change();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select(int index, bool click);
    void followText(const QString& text);

    QLineEdit* m_edit;
    QListWidget* m_list;
    int m_index = -1;
    int m_indexAtPress = -1;
    bool m_byCode = false;
    bool m_sorted = false;
};
