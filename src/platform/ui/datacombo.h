#pragma once
// The data-bound combo: a text part, a drop-down button and a list whose rows are one field
// of the rows of a record view (RowSource, ListField), in the view's order.
//
// - The list is read lazily, a block of rows at a time, when it is first shown or searched;
//   binding the combo or setting its text reads nothing, so a view of 100,000 pets costs
//   nothing at start-up. The list follows the record view when the view gets a new
//   recordset (Refresh, assignment); ReFill reads it again after rows changed in place.
// - Click(area) and DblClick(area) tell where the user clicked: 0 the button, 1 the text
//   part, 2 the list. A click on a list row first makes it the chosen row: the text becomes
//   the row's text and SelectedItem its bookmark.
// - Typing in the text part locates the first row whose text starts with what was typed
//   (ignoring case) and makes it the chosen row (SelectedItem) without changing the text;
//   a text that starts no row leaves no row chosen. Setting Text by code does not locate;
//   it keeps the chosen row only when the text is that row's text, so a name written by
//   code never stands over the bookmark of another row.
// - Style: DropDown (the list opens under the button) or Simple (the list always shown).
#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QListView;
class QToolButton;
class DataControl;

// Rows of a combo's list: text and the bookmark of the row in the record view.
struct ComboRow {
    QString text;
    QByteArray bookmark;
};

// Reads the rows of a list in order, a block at a time.
class ComboRowReader {
public:
    virtual ~ComboRowReader() = default;
    // Appends up to `count` further rows to `out`; returns false once no row is left.
    virtual bool read(int count, QList<ComboRow>& out) = 0;
};
using ComboRowReaderFactory = std::function<std::unique_ptr<ComboRowReader>()>;

class DataComboModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int BlockSize = 200;
    explicit DataComboModel(QObject* parent = nullptr);

    // Forgets the rows; they are read again from a new reader when next needed.
    void reset(ComboRowReaderFactory factory);
    void reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Reads all rows (for searching); returns the number of rows.
    int readAll();
    // First row whose text starts with prefix (case-insensitive), reading on as needed; -1.
    int locate(const QString& prefix);
    const ComboRow& row(int index) const { return m_rows.at(index); }
    // Rows read so far (0 until the list is first needed).
    int rowsRead() const { return int(m_rows.size()); }

private:
    bool readBlock();
    ComboRowReaderFactory m_factory;
    std::unique_ptr<ComboRowReader> m_reader;
    QList<ComboRow> m_rows;
    bool m_started = false;
    bool m_done = false;
};

class DataCombo : public QWidget {
    Q_OBJECT
public:
    enum Style { DropDown, Simple };
    enum Area { ButtonArea = 0, TextArea = 1, ListArea = 2 };

    explicit DataCombo(QWidget* parent = nullptr, Style style = DropDown);
    ~DataCombo() override;

    Style style() const { return m_style; }

    // The list: one field of the rows of a record view, in the view's order.
    void setRowSource(DataControl* view, const QString& listField);
    // The list from any reader (used by setRowSource; tests feed rows directly).
    void setRowReader(ComboRowReaderFactory factory);
    // Reads the list again from the record view's rows.
    void ReFill();

    QString Text() const;
    void setText(const QString& text);
    // Bookmark of the chosen row (empty when no row is chosen).
    QByteArray SelectedItem() const { return m_selected; }
    bool hasSelectedItem() const { return !m_selected.isEmpty(); }

    // The list's rows (reads the whole list).
    int ListCount();
    QString ListText(int index);

    // Opens or closes the drop-down list (Simple style: always shown).
    void showList();
    void hideList();
    bool isListShown() const;

    QLineEdit* textPart() const { return m_edit; }
    QToolButton* button() const { return m_button; }
    QListView* listView() const { return m_list; }
    DataComboModel* model() const { return m_model; }

signals:
    void Click(int area);
    void DblClick(int area);
    void Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseRow(int row);
    void locateTyped(const QString& text);
    void sourceChanged();

    Style m_style;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_button = nullptr;
    QListView* m_list = nullptr;
    DataComboModel* m_model = nullptr;
    QByteArray m_selected;
    QString m_selectedText; // the chosen row's text
    DataControl* m_view = nullptr;
    QString m_listField;
    QMetaObject::Connection m_viewConnection;
    bool m_settingText = false;
};
