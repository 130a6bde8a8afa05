/*
 * Keeps its own record of the selected row, m_lastIndex, beside Qt's selection, and emits Click
 * when that record changes. The user's choice arrives through Qt's selection signal, code's choice
 * through the setters, and both end in select(). While code changes Qt's selection,
 * m_settingByCode is raised so that the signal handler ignores the echo.
 */
#include "platform/ui/codelistbox.h"

#include <QMouseEvent>

CodeListBox::CodeListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_settingByCode) return;
        // Keyboard or mouse moved the selection; the user cannot take it away (Ctrl+click).
        const QList<QListWidgetItem*> chosen = selectedItems();
        if (chosen.isEmpty()) {
            if (m_lastIndex >= 0) {
                m_settingByCode = true;
                // Puts the old row back under the flag, so no Click runs.
                setCurrentRow(m_lastIndex);
                m_settingByCode = false;
            }
            return;
        }
        select(row(chosen.first()), true);
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click on the entry already selected still runs Click.
        if (row(item) == m_lastIndex && m_lastIndex == m_indexAtPress) emit Click();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit DblClick(); });
}

void CodeListBox::AddItem(const QString& text) { addItem(text); }

void CodeListBox::Clear()
{
    m_settingByCode = true;
    clear();
    m_settingByCode = false;
    m_lastIndex = -1;
}

QString CodeListBox::List(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

int CodeListBox::ListIndex() const { return m_lastIndex; }

void CodeListBox::setListIndex(int index)
{
    if (index < -1 || index >= count()) index = -1;
    select(index, false);
}

QString CodeListBox::Text() const { return List(m_lastIndex); }

void CodeListBox::setText(const QString& text)
{
    int found = -1;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    select(found, false);
}

void CodeListBox::select(int index, bool fromUser)
{
    if (index == m_lastIndex) return;
    // Recorded before Click, so a handler that reads ListIndex gets the new row.
    m_lastIndex = index;
    if (!fromUser) {
        m_settingByCode = true;
        setCurrentRow(index);
        if (index < 0) clearSelection();
        m_settingByCode = false;
    }
    emit Click();
}

void CodeListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    // Qt makes the first entry current on focus; with nothing selected nothing is current.
    if (m_lastIndex < 0 && currentIndex().isValid()) {
        m_settingByCode = true;
        // NoUpdate moves only the current index and leaves the selection alone.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        m_settingByCode = false;
    }
}

void CodeListBox::mousePressEvent(QMouseEvent* event)
{
    // Taken before the base class handles the press, which may change the selection.
    m_indexAtPress = m_lastIndex;
    QListWidget::mousePressEvent(event);
}
