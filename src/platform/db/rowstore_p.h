#pragma once
// Internal to the database layer: how a recordset keeps its rows. A compact encoding of each
// result row and the reading of one value back, the column descriptions, the values set since
// AddNew or Edit, and the position of each row key.
#include "platform/db/dao.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace dao::detail {

// Row values encoded compactly: per column a type byte, then 8 bytes (integer, float) or a
// 4-byte length and the bytes (text, blob).
// The columns first..first+n-1 of the current result row, encoded as above, in one
// allocation.
QByteArray encodeRow(sqlite3_stmt* st, int first, int n);

struct Cell {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    const char* p = nullptr;
    int n = 0;
};

// The value of column col of an encoded row (Null past its end).
inline Cell cellAt(const QByteArray& data, int col)
{
    const char* p = data.constData();
    const char* end = p + data.size();
    for (int c = 0; p < end; ++c) {
        Cell cell;
        cell.type = *p++;
        switch (cell.type) {
        case SQLITE_INTEGER:
            std::memcpy(&cell.i, p, 8);
            p += 8;
            break;
        case SQLITE_FLOAT:
            std::memcpy(&cell.d, p, 8);
            p += 8;
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            quint32 n;
            std::memcpy(&n, p, 4);
            p += 4;
            cell.p = p;
            cell.n = int(n);
            p += n;
            break;
        }
        default: break;
        }
        if (c == col) return cell;
    }
    return Cell{};
}

// Binds an encoded value to the parameter index of st.
void bindCell(sqlite3_stmt* st, int index, const Cell& c);

struct Column {
    QString name;
    int type = dbMemo;
    int size = 0;
    int baseField = -1; // index in the base table's fields, -1 for a computed column
};

// The values set since AddNew or Edit, by column.
class PendingValues {
public:
    void clear()
    {
        for (int i : m_order)
            m_values[size_t(i)] = QVariant();
        std::fill(m_set.begin(), m_set.end(), char(0));
        m_order.clear();
    }
    void put(int col, QVariant value)
    {
        if (size_t(col) >= m_values.size()) {
            m_values.resize(size_t(col) + 1);
            m_set.resize(size_t(col) + 1, 0);
        }
        if (!m_set[size_t(col)]) m_order.push_back(col);
        m_set[size_t(col)] = 1;
        m_values[size_t(col)] = std::move(value);
    }
    const QVariant* find(int col) const
    {
        return size_t(col) < m_set.size() && m_set[size_t(col)] ? &m_values[size_t(col)] : nullptr;
    }
    const std::vector<int>& columns() const { return m_order; } // in the order first set

private:
    std::vector<QVariant> m_values;
    std::vector<char> m_set;
    std::vector<int> m_order;
};

// Position of each row key in a recordset. Keys are rowids, mostly dense: a plain array over
// their range answers then, a hash otherwise.
class KeyPositions {
public:
    void clear()
    {
        m_dense.clear();
        m_dense.shrink_to_fit();
        m_sparse.clear();
        m_useDense = true;
        m_base = 0;
    }
    // Builds the map for keys[i] at position i.
    template <typename KeyAt> void build(size_t n, KeyAt keyAt)
    {
        clear();
        if (n == 0) return;
        qint64 lo = keyAt(0), hi = lo;
        for (size_t i = 1; i < n; ++i) {
            lo = std::min(lo, keyAt(i));
            hi = std::max(hi, keyAt(i));
        }
        if (quint64(hi) - quint64(lo) < denseLimit(n)) {
            m_base = lo;
            m_dense.assign(size_t(hi - lo) + 1, -1);
            for (size_t i = 0; i < n; ++i)
                m_dense[size_t(keyAt(i) - lo)] = int(i);
            return;
        }
        m_useDense = false;
        m_sparse.reserve(qsizetype(n));
        for (size_t i = 0; i < n; ++i)
            m_sparse.insert(keyAt(i), int(i));
    }
    int value(qint64 key) const
    {
        if (!m_useDense) return m_sparse.value(key, -1);
        if (key < m_base || quint64(key) - quint64(m_base) >= m_dense.size()) return -1;
        return m_dense[size_t(key - m_base)];
    }
    void insert(qint64 key, int pos)
    {
        if (m_useDense) {
            if (m_dense.empty()) {
                m_base = key;
                m_dense.assign(1, pos);
                return;
            }
            if (key >= m_base && quint64(key) - quint64(m_base) < denseLimit(m_dense.size())) {
                if (quint64(key - m_base) >= m_dense.size()) m_dense.resize(size_t(key - m_base) + 1, -1);
                m_dense[size_t(key - m_base)] = pos;
                return;
            }
            for (size_t i = 0; i < m_dense.size(); ++i)
                if (m_dense[i] >= 0) m_sparse.insert(m_base + qint64(i), m_dense[i]);
            m_dense.clear();
            m_useDense = false;
        }
        m_sparse.insert(key, pos);
    }

private:
    static quint64 denseLimit(size_t n) { return quint64(n) * 4 + 4096; }
    std::vector<int> m_dense;
    QHash<qint64, int> m_sparse;
    qint64 m_base = 0;
    bool m_useDense = true;
};

} // namespace dao::detail
