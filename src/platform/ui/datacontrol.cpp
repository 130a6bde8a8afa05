/*
 * Ties the boxes of a form to the current row of a DAO recordset and lets several views share that
 * recordset. A DataControl owns its bindings and holds a ViewRecordset, which wraps the real
 * recordset. For an operation that leaves the row, run() asks the views' beforeLeave(), which
 * raises Validate and writes changed boxes; then the operation runs, and settle() reloads the
 * boxes and raises Reposition. The views themselves work on raw(), so their own reads and writes
 * start no further events. WindowCloseWatch sends the closing of a window through the same
 * validation.
 */
#include "platform/ui/datacontrol.h"

#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QToolButton>
#include <utility>

// ---- The recordset as the views see it ----
//
// One object per recordset, shared by every view given that recordset. DAO code reaches it
// through DataControl::Recordset(); each operation that leaves the current row raises the
// views' events around the real recordset's operation.
class ViewRecordset : public dao::Recordset {
public:
    explicit ViewRecordset(dao::RecordsetPtr raw) : m_raw(std::move(raw)) {}
    ~ViewRecordset() override
    {
        // The registry is keyed by address, and a later recordset may get the same one, so the
        // dead entry must go. An entry that has not expired belongs to another wrapper and stays.
        auto it = registry().find(m_raw.get());
        if (it != registry().end() && it->expired()) registry().erase(it);
    }

    // The shared object for a recordset (the same one for every view given it).
    static std::shared_ptr<ViewRecordset> of(const dao::RecordsetPtr& rs)
    {
        // A recordset obtained from a view is already wrapped; wrapping it again would raise the
        // events twice.
        if (dynamic_cast<ViewRecordset*>(rs.get())) return std::static_pointer_cast<ViewRecordset>(rs);
        auto& reg = registry();
        // The registry holds weak pointers, so it does not keep a wrapper alive once views and
        // callers have let go of it.
        if (auto found = reg.value(rs.get()).lock()) return found;
        auto made = std::make_shared<ViewRecordset>(rs);
        reg.insert(rs.get(), made);
        return made;
    }

    dao::Recordset* raw() const { return m_raw.get(); }
    const dao::RecordsetPtr& rawPtr() const { return m_raw; }
    void addView(DataControl* view)
    {
        if (!m_views.contains(view)) m_views.append(view);
    }
    void removeView(DataControl* view) { m_views.removeAll(view); }
    bool hasView(DataControl* view) const { return m_views.contains(view); }

    enum class After { Move, FindResult, EndOfAdd, Reload, Deleted };

    // Validate every view, run the operation, then bring every view to the row now current.
    template <class Op> void run(int action, Op op, After after, bool replaced = false)
    {
        // Works on a copy of guarded pointers, because an event handler may delete a view, detach
        // it or attach another. Hence the test for null and for hasView() before a view is used.
        const QList<QPointer<DataControl>> views = liveViews();
        for (const auto& v : views)
            if (v && hasView(v) && !v->beforeLeave(action)) return;
        // Read after validation, which can end an edit, and before the operation, which can end an
        // add.
        const int modeBefore = m_raw->EditMode();
        try {
            op();
        } catch (...) {
            // A refused Update: the boxes keep the changes they put into it.
            for (const auto& v : views)
                if (v) v->keepUnwritten(true);
            throw;
        }
        for (const auto& v : views)
            if (v) v->keepUnwritten(false);
        settle(after, modeBefore, views, replaced);
    }

    void settle(After after, int modeBefore, const QList<QPointer<DataControl>>& views, bool replaced = false)
    {
        bool reposition = false;
        switch (after) {
        case After::Move: reposition = true; break;
        // A search without a match is no move: the boxes are reloaded, but m_moves stays and no
        // Reposition runs.
        case After::FindResult: reposition = !m_raw->NoMatch(); break;
        // Storing a new row changes the current row; storing an edit of an existing one does not,
        // so it only reloads.
        case After::EndOfAdd: reposition = modeBefore == dao::dbEditAdd; break;
        case After::Reload: break;
        // The boxes go on showing the deleted row, but marked unchanged, so that the next move
        // does not try to write them. Nothing is reloaded and no Reposition runs.
        case After::Deleted:
            for (const auto& v : views)
                if (v && hasView(v))
                    for (BoundControl* b : v->m_bindings)
                        b->setDataChanged(false);
            return;
        }
        // Every view shows the new row before any Reposition runs, so that a handler that
        // moves on finds the other views on the row it leaves; a view moved on meanwhile had
        // its Reposition for the later row.
        QList<quint64> shown;
        for (const auto& v : views) {
            if (v && hasView(v)) v->showRow(reposition);
            // Remembers the move count each view had when it showed this row. If it was 7 and a
            // Reposition handler moves on, the nested run makes it 8 and the loop below skips that
            // view.
            shown.append(v ? v->m_moves : 0);
        }
        for (int i = 0; i < views.size(); ++i)
            if (reposition && views.at(i) && hasView(views.at(i)) && views.at(i)->m_moves == shown.at(i))
                views.at(i)->raiseReposition();
        // Comes last, so lists filled from the view are told only after the views show their new
        // row.
        if (replaced)
            for (const auto& v : views)
                if (v && hasView(v)) emit v->recordsetReplaced();
    }
    QList<QPointer<DataControl>> liveViews() const { return m_views; }

    // ---- dao::Recordset ----
    int Type() const override { return m_raw->Type(); }
    QString Source() const override { return m_raw->Source(); }
    bool Updatable() const override { return m_raw->Updatable(); }
    bool IsOpen() const override { return m_raw->IsOpen(); }
    void Close() override
    {
        // After closing there is no row, so the reload empties the boxes.
        run(
            DataControl::Close, [this] { m_raw->Close(); }, After::Reload);
    }
    bool IsBOF() const override { return m_raw->IsBOF(); }
    bool IsEOF() const override { return m_raw->IsEOF(); }
    void MoveFirst() override
    {
        run(
            DataControl::MoveFirst, [this] { m_raw->MoveFirst(); }, After::Move);
    }
    void MoveLast() override
    {
        run(
            DataControl::MoveLast, [this] { m_raw->MoveLast(); }, After::Move);
    }
    void MoveNext() override
    {
        run(
            DataControl::MoveNext, [this] { m_raw->MoveNext(); }, After::Move);
    }
    void MovePrevious() override
    {
        run(
            DataControl::MovePrevious, [this] { m_raw->MovePrevious(); }, After::Move);
    }
    void Move(int rows) override
    {
        run(
            rows >= 0 ? DataControl::MoveNext : DataControl::MovePrevious, [this, rows] { m_raw->Move(rows); },
            After::Move);
    }
    int RecordCount() const override { return m_raw->RecordCount(); }
    int AbsolutePosition() const override { return m_raw->AbsolutePosition(); }
    void SetAbsolutePosition(int position) override
    {
        run(
            DataControl::Bookmark, [this, position] { m_raw->SetAbsolutePosition(position); }, After::Move);
    }
    QByteArray Bookmark() const override { return m_raw->Bookmark(); }
    void SetBookmark(const QByteArray& bookmark) override
    {
        run(
            DataControl::Bookmark, [this, &bookmark] { m_raw->SetBookmark(bookmark); }, After::Move);
    }
    QByteArray LastModified() const override { return m_raw->LastModified(); }
    void FindFirst(const QString& criteria, const QVariantList& params) override
    {
        run(
            DataControl::Find, [&] { m_raw->FindFirst(criteria, params); }, After::FindResult);
    }
    void FindNext(const QString& criteria, const QVariantList& params) override
    {
        run(
            DataControl::Find, [&] { m_raw->FindNext(criteria, params); }, After::FindResult);
    }
    void FindLast(const QString& criteria, const QVariantList& params) override
    {
        run(
            DataControl::Find, [&] { m_raw->FindLast(criteria, params); }, After::FindResult);
    }
    void FindPrevious(const QString& criteria, const QVariantList& params) override
    {
        run(
            DataControl::Find, [&] { m_raw->FindPrevious(criteria, params); }, After::FindResult);
    }
    bool NoMatch() const override { return m_raw->NoMatch(); }
    void AddNew() override
    {
        run(
            DataControl::AddNew, [this] { m_raw->AddNew(); }, After::Move);
    }
    // Starting an edit leaves no row, so no view is asked.
    void Edit() override { m_raw->Edit(); }
    void KeepShownRow(const QStringList& keyFields) override { m_raw->KeepShownRow(keyFields); }
    void Update() override
    {
        run(
            DataControl::Update, [this] { m_raw->Update(); }, After::EndOfAdd);
    }
    void CancelUpdate() override
    {
        // Must be read first, as cancelling ends the add mode. Cancelling goes past run(), so no
        // Validate is raised.
        const int mode = m_raw->EditMode();
        m_raw->CancelUpdate();
        // An abandoned edit leaves the boxes as typed; an abandoned new row shows the row before.
        if (mode == dao::dbEditAdd) settle(After::EndOfAdd, mode, liveViews());
    }
    void Delete() override
    {
        run(
            DataControl::Delete, [this] { m_raw->Delete(); }, After::Deleted);
    }
    int EditMode() const override { return m_raw->EditMode(); }
    bool LockEdits() const override { return m_raw->LockEdits(); }
    void SetLockEdits(bool pessimistic) override { m_raw->SetLockEdits(pessimistic); }
    void Requery() override
    {
        // The rows are replaced, so the views are asked with the Close action, and
        // recordsetReplaced follows the move.
        run(
            DataControl::Close, [this] { m_raw->Requery(); }, After::Move, true);
    }
    QVariant Value(const QString& field) const override { return m_raw->Value(field); }
    QVariant Value(int index) const override { return m_raw->Value(index); }
    void SetValue(const QString& field, const QVariant& value) override { m_raw->SetValue(field, value); }
    int FieldCount() const override { return m_raw->FieldCount(); }
    dao::Field FieldInfo(int index) const override { return m_raw->FieldInfo(index); }
    QStringList FieldNames() const override { return m_raw->FieldNames(); }
    bool HasField(const QString& name) const override { return m_raw->HasField(name); }
    dao::FieldReaderPtr ReadField(const QString& field) override { return m_raw->ReadField(field); }

private:
    static QHash<dao::Recordset*, std::weak_ptr<ViewRecordset>>& registry()
    {
        static QHash<dao::Recordset*, std::weak_ptr<ViewRecordset>> reg;
        return reg;
    }
    dao::RecordsetPtr m_raw;
    QList<QPointer<DataControl>> m_views;
};

namespace {
// Restores a flag when an event handler returns, also by an exception.
struct FlagScope {
    // Leaves the flag false at the end, not at its former value, so scopes on one flag must not
    // nest. The users here test the flag before they open a scope.
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    bool& m_flag;
};

// Only text carries a size; types not named here count as numbers.
bound::FieldInfo infoOf(const dao::Field& f)
{
    bound::FieldInfo info;
    switch (f.Type) {
    case dao::dbText:
        info.kind = bound::FieldKind::Text;
        info.size = f.Size;
        break;
    case dao::dbMemo: info.kind = bound::FieldKind::Memo; break;
    case dao::dbDate: info.kind = bound::FieldKind::Date; break;
    case dao::dbBoolean: info.kind = bound::FieldKind::Boolean; break;
    default: info.kind = bound::FieldKind::Number; break;
    }
    return info;
}

// Reads one field of a view's rows a block at a time, without moving the view.
class ViewListReader : public ComboRowReader {
public:
    explicit ViewListReader(dao::FieldReaderPtr field) : m_field(std::move(field)) {}
    bool read(int count, QList<ComboRow>& out) override
    {
        // Rows are gathered apart so that those read before an error are still handed over; `more`
        // is then still false, which ends the list.
        QList<ComboRow> rows;
        bool more = false;
        try {
            more = m_field->Read(count, [&rows](const QVariant& value, const QByteArray& bookmark) {
                rows.append({value.toString(), bookmark});
            });
        } catch (const VbError&) {
            // the file cannot be read now: the list ends here
        }
        out.append(std::move(rows));
        return more;
    }

private:
    dao::FieldReaderPtr m_field;
};
} // namespace

// Closing of a window that holds record views. The window's own close handling (its
// question, its unload) runs first; only when the window accepts to close does each view
// validate with the Unload action, and a view that cancels keeps the window open. One
// watch per window serves every view in it.
class WindowCloseWatch : public QObject {
public:
    static WindowCloseWatch* of(QWidget* window)
    {
        // The watch is a child of the window, which makes it findable here and ends it together
        // with the window.
        for (QObject* child : window->children())
            if (auto* watch = dynamic_cast<WindowCloseWatch*>(child)) return watch;
        auto* watch = new WindowCloseWatch(window);
        window->installEventFilter(watch);
        return watch;
    }
    void add(DataControl* view)
    {
        if (!m_views.contains(view)) m_views.append(view);
    }
    void remove(DataControl* view) { m_views.removeAll(view); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // While the window's own handler runs, a further Close event is passed on untouched,
        // without starting a second round of validation.
        if (watched != parent() || event->type() != QEvent::Close || m_busy) return false;
        {
            FlagScope scope(m_busy);
            // The cast is for access: event() is public in QObject but protected in QWidget. The
            // call is virtual and still reaches the window's own version.
            static_cast<QObject*>(watched)->event(event); // the window's own closeEvent
        }
        // Returning true keeps Qt from delivering the event again; the window has just handled it.
        if (!event->isAccepted()) return true;
        const QList<QPointer<DataControl>> views = m_views;
        for (const auto& v : views) {
            if (v && !v->validateUnload()) {
                // The views after this one are not asked any more.
                event->ignore();
                break;
            }
        }
        return true;
    }

private:
    explicit WindowCloseWatch(QWidget* window) : QObject(window) {}
    QList<QPointer<DataControl>> m_views;
    bool m_busy = false;
};

// ---- DataControl ----

DataControl::DataControl(QWidget* parent) : QWidget(parent)
{
    // The buttons take no focus, so clicking an arrow leaves the focus in the box being edited.
    auto makeButton = [this](Qt::ArrowType arrowType, bool bar, int action) {
        auto* b = new QToolButton(this);
        b->setArrowType(arrowType);
        b->setFocusPolicy(Qt::NoFocus);
        if (bar) b->setText(QStringLiteral("|"));
        b->setToolButtonStyle(bar ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        connect(b, &QToolButton::clicked, this, [this, action] { arrow(action); });
        return b;
    };
    m_first = makeButton(Qt::LeftArrow, true, MoveFirst);
    m_previous = makeButton(Qt::LeftArrow, false, MovePrevious);
    m_next = makeButton(Qt::RightArrow, false, MoveNext);
    m_last = makeButton(Qt::RightArrow, true, MoveLast);
    m_first->setLayoutDirection(Qt::RightToLeft); // the bar before the arrow: |<
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_next);
    layout->addWidget(m_last);
    watchWindow();
}

DataControl::~DataControl()
{
    // Leaves the wrapper first, so it no longer lists this view when the bindings are deleted.
    detach();
    qDeleteAll(m_bindings);
}

void DataControl::setDatabaseName(const QString& path)
{
    if (path == m_databaseName) return;
    m_databaseName = path;
    // Another path makes the next opening use a new connection. A database given through
    // setDatabase() comes before this one as long as it is open.
    m_ownDatabase.reset();
}

void DataControl::setDatabase(const dao::DatabasePtr& db) { m_database = db; }

void DataControl::setRecordSource(const QString& source) { setRecordSource(dao::SqlQuery(source)); }

void DataControl::setRecordSource(const dao::SqlQuery& source)
{
    m_recordSource = source;
    // Nothing is opened yet; the mark makes the next Refresh() open the new source instead of
    // repeating the old query.
    m_sourcePending = true;
}

// Hands out the wrapper, not the real recordset, so that moves made by code raise the views'
// events.
dao::RecordsetPtr DataControl::Recordset() const { return m_view; }

dao::Recordset* DataControl::raw() const { return m_view ? m_view->raw() : nullptr; }

// With an unchanged source the present recordset is queried again for all the views that share it;
// otherwise a new recordset is opened for this view alone.
void DataControl::Refresh()
{
    if (m_view && !m_sourcePending) {
        m_view->Requery();
        return;
    }
    if (m_recordSource.isEmpty()) return;
    // Asked while the old recordset is still attached, so changes go to the row they belong to.
    // After a refusal the source stays pending.
    if (m_view && m_view->IsOpen() && !beforeLeave(Close)) return;
    dao::DatabasePtr db = m_database;
    if (!db || !db->IsOpen()) {
        if (!m_ownDatabase || !m_ownDatabase->IsOpen()) m_ownDatabase = dao::OpenDatabase(m_databaseName);
        db = m_ownDatabase;
    }
    dao::RecordsetPtr rs = db->OpenRecordset(m_recordSource.sql, dao::dbOpenDynaset, 0, m_recordSource.values);
    // Attaching follows the opening: if that throws, the view keeps its old rows and the source
    // stays pending.
    attach(ViewRecordset::of(rs));
    // Cleared before Reposition can run, so that a handler calling Refresh() repeats the query
    // instead of opening again.
    m_sourcePending = false;
    afterMove(true);
    emit recordsetReplaced();
}

void DataControl::setRecordset(const dao::RecordsetPtr& recordset)
{
    // The old row is validated even when the new recordset is the same one or null.
    if (m_view && m_view->IsOpen() && !beforeLeave(Close)) return;
    if (!recordset) {
        detach();
        loadControls();
    } else {
        attach(ViewRecordset::of(recordset));
        m_sourcePending = false;
        afterMove(true);
    }
    emit recordsetReplaced();
}

void DataControl::attach(const std::shared_ptr<ViewRecordset>& view)
{
    if (view == m_view) return;
    detach();
    m_view = view;
    m_view->addView(this);
    applyFieldInfo();
}

void DataControl::detach()
{
    if (m_view) m_view->removeView(this);
    // The wrapper dies here if no other view or caller holds it.
    m_view.reset();
}

void DataControl::applyFieldInfo()
{
    dao::Recordset* rs = raw();
    if (!rs || !rs->IsOpen()) return;
    const QStringList names = rs->FieldNames();
    for (BoundControl* b : m_bindings) {
        for (int i = 0; i < names.size(); ++i) {
            // Field names are matched ignoring case. A box whose field is not found keeps the
            // information it had.
            if (names.at(i).compare(b->dataField(), Qt::CaseInsensitive) == 0) {
                b->setFieldInfo(infoOf(rs->FieldInfo(i)));
                break;
            }
        }
    }
}

template <class T, class W> T* DataControl::addBinding(W* widget, const QString& field)
{
    auto* b = new T(widget, field);
    m_bindings.append(b);
    // Binding to a view that already has rows fills the box at once. The reload covers all the
    // boxes of the view, not just the new one.
    if (raw()) {
        applyFieldInfo();
        loadControls();
    }
    return b;
}

BoundLineEdit* DataControl::bind(QLineEdit* edit, const QString& field)
{
    return addBinding<BoundLineEdit>(edit, field);
}
BoundMultiLine* DataControl::bind(QPlainTextEdit* edit, const QString& field)
{
    return addBinding<BoundMultiLine>(edit, field);
}
BoundRichText* DataControl::bind(RtfBindable* box, const QString& field)
{
    return addBinding<BoundRichText>(box, field);
}
BoundCheckBox* DataControl::bind(QCheckBox* box, const QString& field) { return addBinding<BoundCheckBox>(box, field); }
BoundLabelControl* DataControl::bind(BoundLabel* label, const QString& field)
{
    return addBinding<BoundLabelControl>(label, field);
}

BoundControl* DataControl::binding(const QWidget* widget) const
{
    for (BoundControl* b : m_bindings)
        if (b->widget() == widget) return b;
    return nullptr;
}

QList<BoundControl*> DataControl::bindings() const { return m_bindings; }

bool DataControl::DataChanged(const QWidget* widget) const
{
    const BoundControl* b = binding(widget);
    return b && b->dataChanged();
}

bool DataControl::anyDataChanged() const
{
    // A binding without a widget counts as unchanged.
    for (const BoundControl* b : m_bindings)
        if (b->widget() && b->dataChanged()) return true;
    return false;
}

// Decides whether the current row may be left and stores the changes on the way. False comes back
// only when the Validate handler chose Cancel; the other exits let the operation go on. A failed
// write leaves by exception, which stops the operation too.
bool DataControl::beforeLeave(int action)
{
    // A move made inside the Validate handler is let through without asking this view again.
    if (m_inValidate) return true;
    dao::Recordset* rs = raw();
    if (!rs || !rs->IsOpen()) return true;
    // Without a current row or a new one there is nothing to validate.
    if (!rs->HasCurrent() && rs->EditMode() != dao::dbEditAdd) return true;
    int act = action;
    bool save = anyDataChanged();
    const quint64 moves = m_moves;
    const auto view = m_view;
    {
        FlagScope scope(m_inValidate);
        // Both arguments are read again afterwards: the handler can cancel through `act`, and by
        // clearing `save` it lets the row go without storing what was typed.
        emit Validate(act, save);
    }
    if (act == Cancel) return false;
    // Tests the action asked for, not `act`: apart from Cancel, a changed `act` has no effect. A
    // row about to be deleted is not written first.
    if (action == Delete) return true;
    // A new row is stored whole: the code's Update writes what every box shows, changed or not.
    const bool newRowStored = action == Update && rs->EditMode() == dao::dbEditAdd;
    if (!save && !newRowStored) return true;
    // The handler moved this view (or gave it other rows): the changes belong to a row that
    // is no longer current.
    if (m_moves != moves || m_view != view) return true;
    if (action == Update && rs->EditMode() == dao::dbEditNone) return true; // the code's Update fails as it should
    // A new row is stored only by the code's own Update: leaving it drops it unwritten.
    if (action != Update && rs->EditMode() == dao::dbEditAdd) return true;
    if (!save) {
        // Reached only for a new row whose handler cleared `save`: unchanged boxes still give
        // their shown values, changed ones are left out.
        writeShownValuesOfNewRow();
        return true;
    }
    // For Update the values only go into the open row, and the caller's own Update stores them.
    // For other actions writeChanged() stores them itself.
    const QList<BoundControl*> written = writeChanged(action != Update);
    if (action == Update)
        for (BoundControl* b : written)
            m_unwritten.append(b);
    return true;
}

void DataControl::keepUnwritten(bool changed)
{
    // The list is emptied whatever the outcome. After a refused Update the boxes count as changed
    // again, so the next attempt writes them once more.
    const QList<QPointer<BoundControl>> boxes = std::exchange(m_unwritten, {});
    if (changed)
        for (const auto& b : boxes)
            if (b) b->setDataChanged(true);
}

// Puts the changed boxes into the row, opening an edit if none is open, and stores it when
// `update` is set. Returns the boxes written. With no edit open and nothing changed it does
// nothing.
QList<BoundControl*> DataControl::writeChanged(bool update)
{
    dao::Recordset* rs = raw();
    if (!rs) return {};
    QList<BoundControl*> changed;
    // A box whose field the recordset lacks is passed over and stays marked as changed.
    for (BoundControl* b : m_bindings)
        if (b->widget() && b->dataChanged() && rs->HasField(b->dataField())) changed.append(b);
    bool began = false;
    if (rs->EditMode() == dao::dbEditNone) {
        if (changed.isEmpty()) return {};
        rs->Edit();
        began = true;
    }
    try {
        for (BoundControl* b : changed)
            rs->SetValue(b->dataField(), b->storedValue());
        writeShownValuesOfNewRow();
        if (update) rs->Update();
    } catch (...) {
        // Only an edit begun here is cancelled. One that the caller opened stays open for the
        // caller to repeat or cancel.
        if (began) {
            try {
                rs->CancelUpdate();
            } catch (...) {
            }
        }
        throw;
    }
    // Marks are cleared only after all the writes went through; an error above leaves them set and
    // the typed values can be tried again.
    for (BoundControl* b : changed)
        b->setDataChanged(false);
    return changed;
}

void DataControl::writeShownValuesOfNewRow()
{
    dao::Recordset* rs = raw();
    if (!rs || rs->EditMode() != dao::dbEditAdd) return;
    for (BoundControl* b : m_bindings) {
        // Changed boxes are skipped: either writeChanged() has just written them, or the Validate
        // handler turned saving off.
        if (!b->widget() || b->dataChanged() || !rs->HasField(b->dataField())) continue;
        // Only where the row and the box differ: an empty box shows Null as it is, an unticked
        // one shows False; a value the code put into the row stays.
        if (!dao::IsNull(rs->Value(b->dataField()))) continue;
        const QVariant shown = b->storedValue();
        if (dao::IsNull(shown) || (shown.typeId() == QMetaType::QString && shown.toString().isEmpty())) continue;
        rs->SetValue(b->dataField(), shown);
    }
}

// Brings this view alone to its row; settle() does the same for all views sharing the recordset.
void DataControl::afterMove(bool reposition)
{
    showRow(reposition);
    if (reposition) raiseReposition();
}

void DataControl::showRow(bool moved)
{
    // Counts real moves only. beforeLeave() and settle() compare the count to find out whether a
    // handler has moved the view meanwhile.
    if (moved) ++m_moves;
    loadControls();
}

void DataControl::raiseReposition()
{
    // A move made inside the Reposition handler still fills the boxes through showRow(), but does
    // not raise the event again, which could go on without end.
    if (m_inReposition) return;
    FlagScope scope(m_inReposition);
    emit Reposition();
}

void DataControl::loadControls()
{
    dao::Recordset* rs = raw();
    bool hasRow = rs && rs->IsOpen() && (rs->EditMode() == dao::dbEditAdd || rs->HasCurrent());
    int errorNumber = 0;
    QString errorText;
    if (hasRow) {
        try {
            // All values are read before the first box is loaded, so a row that fails halfway
            // never shows beside values of the previous one.
            QList<QVariant> values;
            for (BoundControl* b : m_bindings)
                values.append(rs->HasField(b->dataField()) ? rs->Value(b->dataField()) : QVariant());
            for (int i = 0; i < m_bindings.size(); ++i)
                m_bindings.at(i)->load(values.at(i));
            // What the boxes show is what the view's writes go over.
            if (rs->EditMode() == dao::dbEditNone) rs->KeepShownRow(m_keyFields);
        } catch (const VbError& e) {
            // An unreadable row is treated like no row, and the boxes are emptied below.
            hasRow = false;
            errorNumber = e.number();
            errorText = e.description();
        }
    }
    if (!hasRow)
        for (BoundControl* b : m_bindings)
            b->load(QVariant());
    // Raised last, so that the Error handler finds the boxes already emptied.
    if (errorNumber) raiseError(errorNumber, errorText);
}

// Throws away what was typed by loading the row again, and cancels an open edit or new row first.
// It works on the raw recordset, so neither Validate nor Reposition runs.
void DataControl::UpdateControls()
{
    dao::Recordset* rs = raw();
    if (rs && rs->IsOpen() && rs->EditMode() != dao::dbEditNone) {
        rs->CancelUpdate();
        // The edit is shared: other views may be showing the cancelled new row and must reload
        // too.
        for (const auto& v : m_view->liveViews())
            if (v && v != this) v->loadControls();
    }
    loadControls();
}

// Stores the changed boxes without raising Validate. After a new row all the views are settled on
// the row now current; after a plain edit the other views are not reloaded.
void DataControl::UpdateRecord()
{
    dao::Recordset* rs = raw();
    if (!rs) return;
    const int mode = rs->EditMode();
    writeChanged(true);
    if (mode == dao::dbEditAdd) m_view->settle(ViewRecordset::After::EndOfAdd, mode, m_view->liveViews());
}

QString DataControl::Caption() const { return m_caption->text(); }

void DataControl::setCaption(const QString& caption) { m_caption->setText(caption); }

void DataControl::raiseError(int number, const QString& description)
{
    // The message appears unless the handler changes the response to ErrContinue.
    int response = ErrDisplay;
    emit Error(number, response);
    if (response != ErrContinue) MsgBox(description, vb::OKOnly | vb::Exclamation);
}

void DataControl::arrow(int action)
{
    if (!m_view) return;
    dao::Recordset* rs = raw();
    try {
        // An empty recordset is at both ends at once, and there is no row to go to.
        if (!rs->IsOpen() || (rs->IsBOF() && rs->IsEOF())) return;
        switch (action) {
        case MoveFirst:
            m_view->run(
                MoveFirst, [rs] { rs->MoveFirst(); }, ViewRecordset::After::Move);
            break;
        case MoveLast:
            m_view->run(
                MoveLast, [rs] { rs->MoveLast(); }, ViewRecordset::After::Move);
            break;
        case MovePrevious: // the first row stays current
            m_view->run(
                MovePrevious,
                [rs] {
                    // Both steps use the raw recordset inside one run(), so the views see a single
                    // move. From row 1 MovePrevious reaches BOF and MoveFirst returns to row 1,
                    // with one Validate and one Reposition. If code already left the position at
                    // BOF, only MoveFirst runs.
                    if (!rs->IsBOF()) rs->MovePrevious();
                    if (rs->IsBOF()) rs->MoveFirst();
                },
                ViewRecordset::After::Move);
            break;
        case MoveNext: // the last row stays current
            m_view->run(
                MoveNext,
                [rs] {
                    // The same at the other end: from row 3 of 3 MoveNext reaches EOF, and
                    // MoveLast returns to row 3.
                    if (!rs->IsEOF()) rs->MoveNext();
                    if (rs->IsEOF()) rs->MoveLast();
                },
                ViewRecordset::After::Move);
            break;
        }
    } catch (const VbError& e) {
        // A click has no calling code to catch the error, so it goes to the Error event.
        raiseError(e.number(), e.description());
    }
}

std::unique_ptr<ComboRowReader> DataControl::listReader(const QString& field)
{
    dao::Recordset* rs = raw();
    if (!rs || !rs->IsOpen()) return nullptr;
    try {
        return std::make_unique<ViewListReader>(rs->ReadField(field));
    } catch (const VbError&) {
        return nullptr; // no such field: an empty list
    }
}

// Visits the rows through the raw recordset: no events run and the boxes keep what they show. The
// position is restored afterwards, also when `read` throws.
void DataControl::forEachRowQuietly(const std::function<void(const dao::Recordset& row)>& read)
{
    dao::Recordset* rs = raw();
    if (!rs || !rs->IsOpen() || (rs->IsBOF() && rs->IsEOF())) return;
    // Refused before the first move, because moving would lose the pending change.
    if (rs->EditMode() != dao::dbEditNone)
        throw VbError(3020, QStringLiteral("Hay una modificación pendiente en el registro."));
    QByteArray back;
    if (rs->HasCurrent()) {
        try {
            // Fails when the current row can no longer be read; `back` then stays empty and the
            // position is restored without it.
            back = rs->Bookmark();
        } catch (const VbError&) {
        }
    }
    const bool atEnd = rs->IsEOF();
    // Returns to the bookmark if there is one; otherwise past the last row if the walk began
    // there, or else before the first.
    auto putBack = qScopeGuard([&] {
        try {
            if (!back.isEmpty()) {
                rs->SetBookmark(back);
            } else if (atEnd) {
                rs->MoveLast();
                rs->MoveNext();
            } else {
                rs->MoveFirst();
                rs->MovePrevious();
            }
        } catch (const VbError&) {
        }
    });
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        try {
            read(*rs);
        } catch (const VbError& e) {
            // A deleted row is skipped and the walk goes on; other errors end it.
            if (e.number() != 3167) throw; // deleted by another user since the view opened
        }
    }
}

void DataControl::watchWindow()
{
    QWidget* w = window();
    if (w == m_window) return;
    if (m_window) WindowCloseWatch::of(m_window)->remove(this);
    m_window = w;
    // A control that is its own window has no form around it to watch.
    if (w && w != this) WindowCloseWatch::of(w)->add(this);
}

void DataControl::changeEvent(QEvent* event)
{
    // A new parent can mean another window, so the control moves to that window's watch.
    if (event->type() == QEvent::ParentChange) watchWindow();
    QWidget::changeEvent(event);
}

bool DataControl::validateUnload()
{
    if (!m_view) return true;
    try {
        return beforeLeave(Unload);
    } catch (const VbError& e) {
        // A failed write is reported but does not keep the window open; only a cancelled Validate
        // does.
        raiseError(e.number(), e.description());
    }
    return true;
}
