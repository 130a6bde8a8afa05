#pragma once
// A list box whose Click runs whenever its selected entry changes, whether the user picked
// it or code set it (ListIndex, Text), as the original list box did. A click of the user on
// an entry, even the one already selected, also runs Click. Selecting by code the entry that
// is already selected, or clearing the list, does not. Giving the list the focus selects
// nothing, and the user cannot clear the selection.
#include <QListWidget>

class CodeListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CodeListBox(QWidget* parent = nullptr);

    void AddItem(const QString& text);
    void Clear();
    int ListCount() const { return count(); }
    QString List(int index) const;

    // The selected entry's index, -1 for none. Setting it selects that entry (-1: none).
    int ListIndex() const;
    void setListIndex(int index);

    // The selected entry's text ("" for none). Setting it selects the first entry whose text
    // equals it, ignoring case; a text that is in no entry leaves no entry selected.
    QString Text() const;
    void setText(const QString& text);

signals:
    void Click();
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void select(int index, bool fromUser);
    bool m_settingByCode = false;
    int m_lastIndex = -1;
    int m_indexAtPress = -2;
};
