/*
 * Implements a combo whose list is filled from a row reader only as far as it is needed.
 * DataComboModel holds the rows read so far and gets more through readBlock(), whether the view
 * scrolls, a search runs on or the whole list is asked for. DataCombo puts a line edit, a button
 * and the list together and keeps the chosen row as a bookmark with its text. Choosing in the
 * list, typing and setting the text each update that pair, while a new row source clears it and
 * makes the model start again.
 */
#include "platform/ui/datacombo.h"

#include "platform/ui/datacontrol.h"
#include "platform/ui/nopickonfocus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

// ---- DataComboModel ----

DataComboModel::DataComboModel(QObject* parent) : QAbstractListModel(parent) {}

void DataComboModel::reset(ComboRowReaderFactory factory)
{
    m_factory = std::move(factory);
    reset();
}

void DataComboModel::reset()
{
    beginResetModel();
    // The old reader goes with its rows; the factory is kept, so the next read starts a new reader
    // from the first row.
    m_reader.reset();
    m_rows.clear();
    m_started = false;
    // Without a factory the list counts as finished at once and canFetchMore() answers false.
    m_done = !m_factory;
    endResetModel();
}

int DataComboModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant DataComboModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) return m_rows.at(index.row()).text;
    return QVariant();
}

bool DataComboModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !m_done; }

void DataComboModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid()) return;
    readBlock();
}

// The single way rows get into the model. The result tells whether rows were added, not whether
// more remain: a last block of 50 rows returns true and sets m_done, and the next call returns
// false.
bool DataComboModel::readBlock()
{
    if (m_done) return false;
    if (!m_started) {
        m_started = true;
        // The factory runs at the first read, not when it is set, which is what keeps binding free
        // of reading.
        m_reader = m_factory ? m_factory() : nullptr;
        if (!m_reader) {
            m_done = true;
            return false;
        }
    }
    QList<ComboRow> block;
    const bool more = m_reader->read(BlockSize, block);
    if (!more) {
        m_done = true;
        m_reader.reset();
    }
    if (!block.isEmpty()) {
        // The last row number is inclusive: 200 rows read and a block of 50 announce rows 200 to
        // 249.
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + block.size() - 1));
        m_rows.append(block);
        endInsertRows();
    }
    // An empty block with rows still to come means "not now": read again when next needed.
    return !block.isEmpty();
}

int DataComboModel::readAll()
{
    // Stops at the first call that adds nothing, so a reader that has no rows for the moment ends
    // the count early.
    while (readBlock()) {
    }
    return int(m_rows.size());
}

int DataComboModel::locate(const QString& prefix)
{
    if (prefix.isEmpty()) return -1;
    int from = 0;
    for (;;) {
        for (int i = from; i < m_rows.size(); ++i)
            if (m_rows.at(i).text.startsWith(prefix, Qt::CaseInsensitive)) return i;
        // Rows already compared are not searched again: after rows 0 to 199 fail, the next pass
        // starts at 200.
        from = int(m_rows.size());
        if (!readBlock()) return -1;
    }
}

// ---- DataCombo ----

namespace {
// Rows tall enough for the accents of capitals ("Ácido"): many fonts draw them above their own
// line height, and a row centres the line, so the row grows by that overreach on both sides.
class AccentRoomDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(option.font);
        // The rectangle's top is negative above the baseline. With top -15 and ascent 13 the
        // overreach is 2, and the row becomes 4 pixels taller.
        const int overreach = -metrics.tightBoundingRect(QStringLiteral("ÁÉÍÓÚÑ")).top() - metrics.ascent();
        if (overreach > 0) size.rheight() += 2 * overreach;
        return size;
    }
};
} // namespace

DataCombo::DataCombo(QWidget* parent, Style style) : QWidget(parent), m_style(style)
{
    m_model = new DataComboModel(this);
    m_edit = new QLineEdit(this);
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_list = new NoPickOnFocus<QListView>(style == Simple ? this : nullptr);
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true); // rows are measured once, not one by one
    m_list->setItemDelegate(new AccentRoomDelegate(m_list));

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(m_edit);
    top->addWidget(m_button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    if (style == Simple) {
        m_button->hide();
        layout->addWidget(m_list, 1);
    } else {
        m_list->setWindowFlags(Qt::Popup);
        // Setting a parent would turn the list into an embedded child; passing the Popup flag
        // again keeps it a window of its own.
        m_list->setParent(this, Qt::Popup);
        m_list->hide();
    }
    // Focus given to the combo lands in the text part.
    setFocusProxy(m_edit);

    m_edit->installEventFilter(this);
    m_button->installEventFilter(this);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    connect(m_edit, &QLineEdit::textChanged, this, [this] { emit Change(); });
    // Qt emits textEdited for typing but not for setText(), so text written by code is not
    // searched for.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { locateTyped(text); });
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (isListShown())
            hideList();
        else
            showList();
        emit Click(ButtonArea);
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        chooseRow(index.row());
        if (m_style == DropDown) hideList();
        emit Click(ListArea);
    });
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        chooseRow(index.row());
        emit DblClick(ListArea);
    });
}

DataCombo::~DataCombo()
{
    if (m_viewConnection) disconnect(m_viewConnection);
    // Deleting a child removes it from its parent, so the base destructor does not delete the list
    // a second time.
    if (m_style == DropDown) delete m_list;
}

void DataCombo::setRowReader(ComboRowReaderFactory factory)
{
    // The choice belonged to the old rows. The text part keeps what it shows.
    m_selected.clear();
    m_model->reset(std::move(factory));
}

void DataCombo::setRowSource(DataControl* view, const QString& listField)
{
    // Otherwise the previous view would go on resetting this list whenever its recordset is
    // replaced.
    if (m_viewConnection) disconnect(m_viewConnection);
    m_view = view;
    m_listField = listField;
    if (view) m_viewConnection = connect(view, &DataControl::recordsetReplaced, this, [this] { sourceChanged(); });
    sourceChanged();
}

void DataCombo::sourceChanged()
{
    if (!m_view) {
        setRowReader(nullptr);
        return;
    }
    // The factory below may run long after this call; the guarded pointer lets it find the view
    // gone and give an empty list.
    QPointer<DataControl> view = m_view;
    const QString field = m_listField;
    setRowReader([view, field]() -> std::unique_ptr<ComboRowReader> {
        if (!view) return nullptr;
        return view->listReader(field);
    });
}

// Only the model is reset: the reader factory, the text and the chosen bookmark stay.
void DataCombo::ReFill() { m_model->reset(); }

QString DataCombo::Text() const { return m_edit->text(); }

void DataCombo::setText(const QString& text)
{
    // The chosen row stays chosen only under its own text.
    if (!m_selected.isEmpty() && text != m_selectedText) {
        m_selected.clear();
        m_list->clearSelection();
    }
    m_edit->setText(text);
}

int DataCombo::ListCount() { return m_model->readAll(); }

QString DataCombo::ListText(int index)
{
    // An index past the rows read so far forces the whole list to be read before it can be judged
    // out of range.
    if (index >= m_model->rowsRead()) m_model->readAll();
    if (index < 0 || index >= m_model->rowsRead()) return QString();
    return m_model->row(index).text;
}

void DataCombo::showList()
{
    if (m_style == Simple) return;
    // One block is enough to open with; the view fetches further blocks as it is scrolled.
    if (m_model->rowsRead() == 0 && m_model->canFetchMore(QModelIndex())) m_model->fetchMore(QModelIndex());
    const QPoint below = mapToGlobal(QPoint(0, height()));
    // Between 1 and 12 rows are shown: 0 rows still give a height of one, 5 give five, 200 give
    // twelve. With 18 pixel rows, twelve need 12 * 18 + 4 = 220 pixels.
    int rows = qBound(1, m_model->rowCount(), 12);
    int rowHeight = m_list->sizeHintForRow(0);
    // An empty list has no row to measure, so the font height stands in.
    if (rowHeight <= 0) rowHeight = fontMetrics().height() + 2;
    m_list->setGeometry(below.x(), below.y(), qMax(width(), 120), rows * rowHeight + 4);
    m_list->show();
    const QModelIndex current = m_list->currentIndex();
    if (current.isValid()) m_list->scrollTo(current, QAbstractItemView::PositionAtTop);
}

void DataCombo::hideList()
{
    if (m_style == DropDown) m_list->hide();
}

bool DataCombo::isListShown() const { return m_style == Simple ? isVisible() : m_list->isVisible(); }

void DataCombo::chooseRow(int row)
{
    if (row < 0 || row >= m_model->rowsRead()) return;
    const ComboRow& r = m_model->row(row);
    // The bookmark is set before the text, because setting the text emits Change and a handler may
    // ask for SelectedItem.
    m_selected = r.bookmark;
    m_selectedText = r.text;
    m_list->setCurrentIndex(m_model->index(row));
    m_edit->setText(r.text);
}

void DataCombo::locateTyped(const QString& text)
{
    // Empty text finds no row, so deleting everything typed also drops the choice. The search may
    // read the list to its end when no earlier row fits.
    const int row = m_model->locate(text);
    if (row < 0) {
        m_selected.clear();
        m_list->clearSelection();
        return;
    }
    m_selected = m_model->row(row).bookmark;
    m_selectedText = m_model->row(row).text;
    m_list->setCurrentIndex(m_model->index(row));
    m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtTop);
}

bool DataCombo::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_edit) {
        if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit Click(TextArea);
        else if (type == QEvent::MouseButtonDblClick)
            emit DblClick(TextArea);
        else if (type == QEvent::KeyPress && m_style == DropDown) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)) {
                showList();
                // The key is consumed here and does not reach the line edit.
                return true;
            }
        }
    } else if (watched == m_button) {
        if (type == QEvent::MouseButtonDblClick) emit DblClick(ButtonArea);
    } else if (watched == m_list && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndex current = m_list->currentIndex();
            if (current.isValid()) {
                chooseRow(current.row());
                hideList();
                emit Click(ListArea);
            }
            // Enter is consumed even when no row is current.
            return true;
        }
        if (key->key() == Qt::Key_Escape && m_style == DropDown) {
            hideList();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
