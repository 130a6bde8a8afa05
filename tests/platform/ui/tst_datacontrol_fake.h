/*
 * Answers the dao::Recordset calls from a list of rows, a current position and one edit buffer.
 * AddNew and Edit fill the buffer, SetValue logs and changes it, and Update checks it before
 * copying it into the rows; moving to another row drops a pending edit. Deleted rows are only
 * flagged, so positions and keys of the others stay valid, and whatever walks the list has to skip
 * them. Bookmarks join the recordset's number with a row's key, and the field reader hands out the
 * same ones that SetBookmark accepts.
 */
#pragma once
// A small in-memory recordset with the DAO behaviour the record views rely on (positions,
// bookmarks, AddNew/Edit/Update, Delete, Find on "Field = value" criteria), recording every
// field written, so the tests see exactly what a view stores.
#include "platform/db/dao.h"

#include <QRegularExpression>

class FakeRecordset : public dao::Recordset {
public:
    struct Write {
        QString field;
        QVariant value;
    };

    FakeRecordset(QList<dao::Field> fields, QList<QVariantList> rows) : m_fields(std::move(fields))
    {
        // Gives each recordset its own number, so a bookmark taken from another one is recognised
        // and refused.
        static int serial = 0;
        m_id = ++serial;
        for (const QVariantList& r : rows)
            m_rows.append({++m_nextKey, r, false});
        // With no rows the position is -1 and both end flags are set, the state in which MoveNext
        // and MovePrevious raise NoCurrentRecord.
        m_pos = m_rows.isEmpty() ? -1 : 0;
        m_bof = m_eof = m_rows.isEmpty();
    }

    // What was written: each SetValue, and each Update.
    QList<Write> writes;
    // Goes up only after all field checks have passed, so a refused Update is not counted.
    int updates = 0;
    // Makes reading the row at this position fail with 3167 (deleted by another user).
    int deletedElsewhere = -1;

    int Type() const override { return dao::dbOpenDynaset; }
    QString Source() const override { return QStringLiteral("fake"); }
    bool Updatable() const override { return true; }
    bool IsOpen() const override { return m_open; }
    void Close() override { m_open = false; }
    bool IsBOF() const override { return m_bof; }
    bool IsEOF() const override { return m_eof; }
    void MoveFirst() override { go(firstLive()); }
    void MoveLast() override { go(lastLive()); }
    void MoveNext() override
    {
        if (m_eof) dao::RaiseJetError(jet::NoCurrentRecord);
        m_edit = dao::dbEditNone;
        // From BOF the position is -1, so the search starts at row 0.
        int p = m_pos + 1;
        while (p < m_rows.size() && m_rows[p].deleted)
            ++p;
        if (p >= m_rows.size()) {
            // EOF is a position of its own, one past the last row, from which MovePrevious finds
            // the last row again.
            m_pos = int(m_rows.size());
            m_eof = true;
            m_bof = false;
        } else
            go(p);
    }
    void MovePrevious() override
    {
        if (m_bof) dao::RaiseJetError(jet::NoCurrentRecord);
        m_edit = dao::dbEditNone;
        int p = m_pos - 1;
        while (p >= 0 && m_rows[p].deleted)
            --p;
        if (p < 0) {
            m_pos = -1;
            m_bof = true;
            m_eof = false;
        } else
            go(p);
    }
    void Move(int rows) override
    {
        // Each step is a full move: running onto EOF or BOF is allowed, and one step more raises.
        for (int i = 0; i < qAbs(rows); ++i)
            rows > 0 ? MoveNext() : MovePrevious();
    }
    int RecordCount() const override
    {
        int n = 0;
        for (const Row& r : m_rows)
            n += r.deleted ? 0 : 1;
        return n;
    }
    int AbsolutePosition() const override
    {
        if (!HasCurrent()) return -1;
        int n = 0;
        // Counts live rows only: with row 1 of three deleted, row 2 has position 1.
        for (int i = 0; i < m_pos; ++i)
            n += m_rows[i].deleted ? 0 : 1;
        return n;
    }
    void SetAbsolutePosition(int position) override
    {
        int n = 0;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].deleted) continue;
            if (n++ == position) return go(i);
        }
        dao::RaiseJetError(3001);
    }
    QByteArray Bookmark() const override
    {
        if (!HasCurrent() || m_current_deleted) dao::RaiseJetError(jet::NoCurrentRecord);
        return bookmarkOf(m_rows[m_pos].key);
    }
    void SetBookmark(const QByteArray& bookmark) override
    {
        const QList<QByteArray> parts = bookmark.split(':');
        // A bookmark looks like "2:5", recordset 2 and key 5. Any other shape or number is
        // refused.
        if (parts.size() != 2 || parts[0].toInt() != m_id) dao::RaiseJetError(jet::InvalidBookmark);
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].key == parts[1].toInt() && !m_rows[i].deleted) return go(i);
        dao::RaiseJetError(jet::InvalidBookmark);
    }
    QByteArray LastModified() const override { return m_lastModified; }
    void FindFirst(const QString& c, const QVariantList& = {}) override { find(c, 0, 1); }
    void FindNext(const QString& c, const QVariantList& = {}) override { find(c, m_pos + 1, 1); }
    void FindLast(const QString& c, const QVariantList& = {}) override { find(c, int(m_rows.size()) - 1, -1); }
    void FindPrevious(const QString& c, const QVariantList& = {}) override { find(c, m_pos - 1, -1); }
    bool NoMatch() const override { return m_noMatch; }
    void AddNew() override
    {
        m_edit = dao::dbEditAdd;
        m_buffer = QVariantList(m_fields.size());
        // Shows the key in advance. Update takes the same number with ++m_nextKey: after three
        // rows both give 4.
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].Attributes & dao::dbAutoIncrField) m_buffer[i] = m_nextKey + 1;
    }
    void KeepShownRow(const QStringList&) override {}
    void Edit() override
    {
        if (!HasCurrent() || m_current_deleted) dao::RaiseJetError(jet::NoCurrentRecord);
        m_edit = dao::dbEditInProgress;
        // Works on a copy, so CancelUpdate only has to leave edit mode and the row is as before.
        m_buffer = m_rows[m_pos].values;
    }
    void Update() override
    {
        if (m_edit == dao::dbEditNone) dao::RaiseJetError(jet::UpdateWithoutEdit);
        // All fields are checked before anything is stored. On an error the buffer and the edit
        // mode remain, so the caller can correct a value and call Update again.
        for (int i = 0; i < m_fields.size(); ++i) {
            const dao::Field& f = m_fields[i];
            const QVariant& v = m_buffer[i];
            if (f.Required && dao::IsNull(v)) dao::RaiseJetError(jet::NullInRequired);
            // Null passes here; only an actual empty string is refused.
            if ((f.Type == dao::dbText || f.Type == dao::dbMemo) && !dao::IsNull(v) && v.toString().isEmpty() &&
                !f.AllowZeroLength)
                dao::RaiseJetError(jet::ZeroLength);
            if (f.Type == dao::dbText && v.toString().size() > f.Size) dao::RaiseJetError(jet::FieldTooSmall);
        }
        ++updates;
        if (m_edit == dao::dbEditAdd) {
            m_rows.append({++m_nextKey, m_buffer, false});
            m_lastModified = bookmarkOf(m_nextKey);
            if (m_bof && m_eof) { // was empty: still no current row until a move
                m_pos = -1;
            }
        } else {
            m_rows[m_pos].values = m_buffer;
        }
        m_edit = dao::dbEditNone;
    }
    void CancelUpdate() override
    {
        if (m_edit == dao::dbEditNone) dao::RaiseJetError(jet::UpdateWithoutEdit);
        m_edit = dao::dbEditNone;
    }
    void Delete() override
    {
        if (!HasCurrent() || m_current_deleted) dao::RaiseJetError(jet::NoCurrentRecord);
        m_rows[m_pos].deleted = true;
        // The position stays on the deleted row, so the next move continues from there, while
        // reading it raises an error until then.
        m_current_deleted = true;
        m_edit = dao::dbEditNone;
    }
    int EditMode() const override { return m_edit; }
    bool LockEdits() const override { return true; }
    void SetLockEdits(bool) override {}
    void Requery() override
    {
        ++requeries;
        m_edit = dao::dbEditNone;
        m_bof = m_eof = RecordCount() == 0;
        // Set directly and not through go(), which would raise when no row is left.
        m_pos = m_bof ? -1 : firstLive();
        m_current_deleted = false;
    }
    QVariant Value(const QString& field) const override { return Value(index(field)); }
    QVariant Value(int i) const override
    {
        // During an edit the buffer is what is read, including the key AddNew put there.
        if (m_edit != dao::dbEditNone) return m_buffer.value(i);
        if (!HasCurrent() || m_current_deleted) dao::RaiseJetError(jet::NoCurrentRecord);
        // The move onto this row succeeds and only reading it fails.
        if (m_pos == deletedElsewhere) dao::RaiseJetError(jet::RecordDeleted);
        return m_rows[m_pos].values.value(i);
    }
    void SetValue(const QString& field, const QVariant& value) override
    {
        if (m_edit == dao::dbEditNone) dao::RaiseJetError(jet::UpdateWithoutEdit);
        // Logged with the field name as the caller spelled it, and kept even if the edit is later
        // cancelled.
        writes.append({field, value});
        m_buffer[index(field)] = value;
    }
    int FieldCount() const override { return int(m_fields.size()); }
    dao::Field FieldInfo(int i) const override { return m_fields.value(i); }
    QStringList FieldNames() const override
    {
        QStringList names;
        for (const dao::Field& f : m_fields)
            names << f.Name;
        return names;
    }
    bool HasField(const QString& name) const override { return index(name, false) >= 0; }
    // Every stored row not deleted, all in one block.
    dao::FieldReaderPtr ReadField(const QString& field) override
    {
        struct Reader : dao::FieldReader {
            // Not owned: the recordset has to outlive its reader.
            const FakeRecordset* rs;
            int column;
            bool done = false;
            // Ignores the number of rows asked for. False means nothing is left, and done keeps a
            // second call from repeating the rows.
            bool Read(int, const RowFn& row) override
            {
                for (int i = 0; i < rs->m_rows.size() && !done; ++i)
                    if (!rs->m_rows[i].deleted && i != rs->deletedElsewhere)
                        row(rs->m_rows[i].values.value(column), rs->bookmarkOf(rs->m_rows[i].key));
                done = true;
                return false;
            }
        };
        auto reader = std::make_unique<Reader>();
        reader->rs = this;
        reader->column = index(field);
        return reader;
    }

    // Test helpers.
    QVariant stored(int row, const QString& field) const { return m_rows[row].values.value(index(field)); }
    int position() const { return m_pos; }
    int requeries = 0;

private:
    struct Row {
        int key;
        QVariantList values;
        bool deleted;
    };
    QByteArray bookmarkOf(int key) const { return QByteArray::number(m_id) + ':' + QByteArray::number(key); }
    int index(const QString& field, bool raise = true) const
    {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].Name.compare(field, Qt::CaseInsensitive) == 0) return i;
        if (raise) dao::RaiseJetError(jet::ItemNotFound);
        return -1;
    }
    int firstLive() const
    {
        for (int i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i].deleted) return i;
        return -1;
    }
    int lastLive() const
    {
        for (int i = int(m_rows.size()) - 1; i >= 0; --i)
            if (!m_rows[i].deleted) return i;
        return -1;
    }
    void go(int p)
    {
        // firstLive and lastLive return -1 when no row is left, which becomes the error here.
        if (p < 0) dao::RaiseJetError(jet::NoCurrentRecord);
        m_edit = dao::dbEditNone;
        m_pos = p;
        m_bof = m_eof = false;
        m_current_deleted = false;
    }
    void find(const QString& criteria, int from, int step)
    {
        // Takes a single comparison, quotes optional: "Name = 'Rex'" gives Name and Rex. Anything
        // else is a syntax error.
        static const QRegularExpression re(QStringLiteral(R"(^\s*(\w+)\s*=\s*'?([^']*)'?\s*$)"));
        const auto m = re.match(criteria);
        if (!m.hasMatch()) dao::RaiseJetError(jet::SyntaxError);
        const int f = index(m.captured(1));
        // Covers both directions: FindPrevious on row 0 starts at -1, so the loop ends at once
        // with no match.
        for (int i = from; i >= 0 && i < m_rows.size(); i += step) {
            if (m_rows[i].deleted) continue;
            if (m_rows[i].values.value(f).toString().compare(m.captured(2), Qt::CaseInsensitive) == 0) {
                m_noMatch = false;
                return go(i);
            }
        }
        m_noMatch = true; // the current row stays
    }

    QList<dao::Field> m_fields;
    QList<Row> m_rows;
    QVariantList m_buffer;
    QByteArray m_lastModified;
    int m_id = 0;
    // The last key given. Keys start at 1 and are not reused after a deletion.
    int m_nextKey = 0;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_noMatch = false;
    bool m_open = true;
    bool m_current_deleted = false;
    int m_edit = dao::dbEditNone;
};
