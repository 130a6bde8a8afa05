#pragma once
// The record view ("data control"): binds boxes to the current row of a recordset, with the
// events and operations the windows rely on, and its visible form (first, previous, next and
// last arrows around a caption).
//
// Recordset. RecordSource + Refresh opens the source as a dynaset, on SetDatabase()'s
// database or, failing that, on a connection of the view's own to DatabaseName. A source may
// carry bound values (a search's typed text): Refresh opens it with them, every time, until
// another source is set. SetRecordset()
// makes the view show a recordset opened elsewhere; Refresh then runs that recordset again
// (Requery) until a new RecordSource is set. Nothing is opened before the first Refresh.
// Recordset() is the view's recordset as DAO code uses it: every move, find, bookmark,
// AddNew, Update, Delete and Requery made through it raises the view's events and keeps the
// bound boxes on the current row. Views given the same recordset share it: a move through
// either moves both, and both raise their events (in the order they were given it). Moving
// the recordset object handed to SetRecordset directly, not through Recordset(), moves the
// rows silently: the boxes do not follow.
//
// Events, in order, for each operation that leaves the current row:
//   Validate(action, save)  before the row is left or written; save is True when a bound box
//                           holds a change. The handler may set action to Cancel (nothing
//                           happens, nothing is written) or save to False (the changes are
//                           not written; the boxes then show the row they come to).
//   the changed boxes are written (only those whose DataChanged is True after Validate, so a
//   handler that reloaded them with UpdateControls writes nothing): Edit, fields, Update;
//   a new row is stored whole: its untouched boxes give it what they show where it holds Null
//   (an unticked check box False, never Null), also when no box changed;
//   each write goes over the row as the boxes last loaded it (dao.h: Edits): a field changed
//   elsewhere meanwhile refuses it (3197), another row in its place too (3167);
//   inside a pending Edit the fields go into it, and for the Update action they go into the
//   code's own Update (when the database refuses that Update, the boxes keep their changes:
//   the next move validates them again). A pending AddNew is written only by the code's own
//   Update: any other operation drops the new row unwritten. Delete writes nothing.
//   the operation itself;
//   the boxes show the row now current (blank boxes with the new row's values after AddNew;
//   empty boxes when there is no current row);
//   Reposition()            after the current row changed.
// Validate actions: MoveFirst/MovePrevious/MoveNext/MoveLast (also Move(n) and the arrows),
// Find (FindFirst/Next/Last/Previous), Bookmark (Bookmark or AbsolutePosition set), AddNew,
// Update (Update called by code), Delete, Close (Refresh, Requery, a new recordset), Unload
// (the window closes; Cancel keeps it open). Unload comes after the window's own close
// handling (its closeEvent: questions, unload work) has accepted the closing; a window that
// refuses to close, or that let go of its recordsets while unloading, raises nothing.
// Reposition follows every move, successful find, bookmark, AddNew, Refresh, Requery, new
// recordset, and the Update or CancelUpdate that ends an AddNew (the row before AddNew comes
// back). It does not follow a find that found nothing (the row stays; its boxes show it as
// stored), an Update of an edit, a Delete (no row is current until the next move), Edit, or
// UpdateControls / UpdateRecord. A CancelUpdate of an edit leaves the boxes as they are, with
// their changes still pending.
// UpdateControls shows the stored row again, dropping the boxes' changes and a pending AddNew
// or Edit. UpdateRecord writes the changed boxes into the current row (or the row being
// added) without Validate.
// Nesting: handlers may move this and other views from inside any event. An event is never
// raised again for a view while its own handler for that event runs: a move made from inside
// a view's Reposition handler updates its boxes without a second Reposition, and one made
// from inside its Validate handler raises no further Validate; when such a move changes the
// row, the changes validated for the row that was left are not written into the new one.
// This is how views that move each other never loop. Views sharing a recordset all show the
// new row before the first Reposition runs; when a handler moves the recordset on, a view
// that had not had its Reposition yet gets one only, for the row it ends on.
// Errors: operations called by code throw VbError to the caller (a failed write abandons the
// operation). Failures of the view's own work (the arrows, the window closing, loading a row,
// such as a row deleted by another user) raise Error(number, response) instead: response
// starts as ErrDisplay and the error's description is shown in a box unless the handler sets
// it to ErrContinue.
#include "platform/db/dao.h"
#include "platform/db/sqlquery.h"
#include "platform/ui/boundcontrols.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QToolButton;
class ComboRowReader;
class ViewRecordset;

class DataControl : public QWidget {
    Q_OBJECT
public:
    // Validate actions, as the platform numbers them.
    enum Action {
        Cancel = 0,
        MoveFirst = 1,
        MovePrevious = 2,
        MoveNext = 3,
        MoveLast = 4,
        AddNew = 5,
        Update = 6,
        Delete = 7,
        Find = 8,
        Bookmark = 9,
        Close = 10,
        Unload = 11,
    };
    // Error responses.
    enum { ErrContinue = 0, ErrDisplay = 1 };

    explicit DataControl(QWidget* parent = nullptr);
    ~DataControl() override;

    // ---- Source ----
    void setDatabaseName(const QString& path);
    QString DatabaseName() const { return m_databaseName; }
    void setDatabase(const dao::DatabasePtr& db);
    void setRecordSource(const QString& source);
    // A source with bound values.
    void setRecordSource(const dao::SqlQuery& source);
    QString RecordSource() const { return m_recordSource.sql; }
    const dao::SqlQuery& RecordSourceQuery() const { return m_recordSource; }
    // Opens the record source again (or re-runs the recordset given by SetRecordset); the
    // first row becomes current.
    void Refresh();
    // The view's recordset (nullptr before the first Refresh or SetRecordset).
    dao::RecordsetPtr Recordset() const;
    void setRecordset(const dao::RecordsetPtr& recordset);

    // ---- Bound boxes ----
    BoundLineEdit* bind(QLineEdit* edit, const QString& field);
    BoundMultiLine* bind(QPlainTextEdit* edit, const QString& field);
    BoundRichText* bind(RtfBindable* box, const QString& field);
    BoundCheckBox* bind(QCheckBox* box, const QString& field);
    BoundLabelControl* bind(BoundLabel* label, const QString& field);
    // The binding of a widget (nullptr when it is not bound to this view).
    BoundControl* binding(const QWidget* widget) const;
    QList<BoundControl*> bindings() const;
    // DataChanged of a bound widget (False when it is not bound).
    bool DataChanged(const QWidget* widget) const;
    bool anyDataChanged() const;

    void UpdateControls();
    void UpdateRecord();
    // Fields besides the primary key's that name a row of this view (a note's pet): a write
    // reaches the row only while they hold the values shown.
    void setKeyFields(const QStringList& fields) { m_keyFields = fields; }

    // ---- Visible form ----
    QString Caption() const;
    void setCaption(const QString& caption);
    QToolButton* firstButton() const { return m_first; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* lastButton() const { return m_last; }

    // Rows of one field for a data-bound combo's list, read without moving the view.
    std::unique_ptr<ComboRowReader> listReader(const QString& field);
    // Runs read on each row, first to last, with the view standing still: no events, the boxes
    // keep showing the current row, and the recordset goes back to it afterwards (also when
    // read raises). A row deleted elsewhere is skipped. Raises 3020 while a row is being
    // added or edited through the recordset, whose pending values a move would drop.
    void forEachRowQuietly(const std::function<void(const dao::Recordset& row)>& read);

signals:
    void Validate(int& action, bool& save);
    void Reposition();
    void Error(int number, int& response);
    // The view works on other rows: a new recordset, Refresh or Requery (combos re-read).
    void recordsetReplaced();

protected:
    void changeEvent(QEvent* event) override;

private:
    friend class ViewRecordset;
    friend class WindowCloseWatch;
    template <class T, class W> T* addBinding(W* widget, const QString& field);
    void attach(const std::shared_ptr<ViewRecordset>& view);
    void detach();
    dao::Recordset* raw() const;
    // Event steps, called by the shared recordset.
    bool beforeLeave(int action); // false: cancelled
    void afterMove(bool reposition);
    void showRow(bool moved);
    void raiseReposition();
    // Writes the changed boxes (and Updates when asked); returns the boxes written.
    QList<BoundControl*> writeChanged(bool update);
    // A row being added takes what its untouched boxes show where it holds Null and the box
    // shows a value (an unticked check box: False).
    void writeShownValuesOfNewRow();
    // After the code's Update: a refused one gives the boxes it took their changes back.
    void keepUnwritten(bool changed);
    void loadControls();
    void applyFieldInfo();
    void raiseError(int number, const QString& description);
    void arrow(int action);
    void watchWindow();
    bool validateUnload(); // false: the window stays open

    QString m_databaseName;
    dao::DatabasePtr m_database;    // given by the window
    dao::DatabasePtr m_ownDatabase; // opened from DatabaseName
    dao::SqlQuery m_recordSource;
    bool m_sourcePending = false; // a record source was set after the last recordset
    std::shared_ptr<ViewRecordset> m_view;
    QList<BoundControl*> m_bindings;
    QStringList m_keyFields;
    QList<QPointer<BoundControl>> m_unwritten; // boxes written into the code's Update
    bool m_inValidate = false;
    bool m_inReposition = false;
    quint64 m_moves = 0; // rows shown so far, to notice moves made while an event runs
    QLabel* m_caption = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QPointer<QWidget> m_window;
};
