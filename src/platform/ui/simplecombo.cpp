/*
 * Keeps an edit line and a list in step. Choices by the user or by code end in select(), which
 * sets m_index, the list's row and the edit text; adding, removing and clearing entries adjust
 * m_index themselves. m_byCode is set around changes the code makes to the list, so that the row
 * handler does not take them for the user's.
 */
#include "platform/ui/simplecombo.h"

#include "platform/db/jetsql.h"
#include "platform/ui/nopickonfocus.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>

SimpleCombo::SimpleCombo(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this))
{
    auto* list = new NoPickOnFocus<QListWidget>(this);
    m_list = list;
    m_edit->setObjectName(QStringLiteral("textPart"));
    m_list->setObjectName(QStringLiteral("listPart"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusProxy(m_edit);
    connect(m_list, &QListWidget::currentRowChanged, this, [this, list](int row) {
        if (!m_byCode && !list->takingFocus() && row >= 0) select(row, true);
    });
    // A click on the entry that was already selected selects it again.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        // A click on another entry has already run Click through the row change. With entry 2
        // selected, a press on 4 records 2, so 4 does not match; a second click on 4 does.
        if (row == m_indexAtPress && row == m_index) select(row, true);
    });
    // textEdited comes from typing only, so text written by select() does not run Change.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        followText(text);
        emit Change();
    });
}

bool SimpleCombo::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the press before the list moves its row, so this is still the old selection.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) m_indexAtPress = m_index;
    return QWidget::eventFilter(watched, event);
}

void SimpleCombo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int line = m_edit->sizeHint().height();
    m_edit->setGeometry(0, 0, width(), line);
    m_list->setGeometry(0, line, width(), std::max(0, height() - line));
}

void SimpleCombo::AddItem(const QString& text)
{
    int row = ListCount();
    if (m_sorted) {
        // After the entries that sort before it or equal to it: equal entries keep their order.
        row = 0;
        while (row < ListCount() && dao::CompareText(List(row), text) <= 0)
            ++row;
    }
    m_byCode = true;
    m_list->insertItem(row, text);
    m_byCode = false;
    // An entry put at or before the selected one moves it down: with 1 selected, inserting at 0 or
    // 1 makes it 2.
    if (m_index >= row) ++m_index;
}

void SimpleCombo::RemoveItem(int index)
{
    if (index < 0 || index >= ListCount()) return;
    m_byCode = true;
    // takeItem hands the item over to the caller, who must delete it.
    delete m_list->takeItem(index);
    m_byCode = false;
    if (index == m_index)
        select(-1, false);
    else if (index < m_index)
        --m_index;
}

void SimpleCombo::Clear()
{
    m_byCode = true;
    m_list->clear();
    m_byCode = false;
    m_index = -1;
}

int SimpleCombo::ListCount() const { return m_list->count(); }

QString SimpleCombo::List(int index) const
{
    const QListWidgetItem* item = m_list->item(index);
    return item ? item->text() : QString();
}

// An index out of range selects none, without Click.
void SimpleCombo::setListIndex(int index)
{
    if (index < -1 || index >= ListCount()) index = -1;
    select(index, index >= 0);
}

QString SimpleCombo::Text() const { return m_edit->text(); }

void SimpleCombo::setText(const QString& text)
{
    m_edit->setText(text);
    // Done before Change, so that its handlers already see the matching ListIndex.
    followText(text);
    emit Change();
}

// The comparison is case-sensitive, unlike the sorting, and the first of several equal entries
// wins.
void SimpleCombo::followText(const QString& text)
{
    int found = -1;
    for (int i = 0; i < ListCount() && found < 0; ++i)
        if (List(i) == text) found = i;
    select(found, false);
}

void SimpleCombo::select(int index, bool click)
{
    m_index = index;
    m_byCode = true;
    m_list->setCurrentRow(index);
    if (index < 0) m_list->clearSelection();
    m_byCode = false;
    // Text that is already equal is not written again, which would move the caret while the user
    // types. Click comes last, when index, list and text agree.
    if (index >= 0 && m_edit->text() != List(index)) m_edit->setText(List(index));
    if (click) emit Click();
}
