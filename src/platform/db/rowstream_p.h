#pragma once
// Internal to the database layer: the one-pass table reader behind StreamTable.
#include "platform/db/engine_p.h"

#include <limits>

namespace dao::detail {

// Reads a table in rowid order, a chunk of rows per statement. A row's values are converted
// when first asked for, so that a pass looking at one field pays for that field alone.
class RowStreamImpl : public RowStream {
public:
    RowStreamImpl(ConnPtr conn, const TableMeta& table);
    ~RowStreamImpl() override;

    bool Next() override;
    QVariant Value(const QString& field) const override;
    bool HasField(const QString& field) const override;
    QStringList FieldNames() const override { return m_names; }
    int FieldIndex(const QString& field) const override;
    QVariant Value(int index) const override;

    // The current row's statement, with the table's fields as its columns in order.
    sqlite3_stmt* currentRow() const;
    int fieldType(int index) const { return m_types[index]; }

private:
    static constexpr int ChunkRows = 2000;
    ConnPtr m_conn;
    QString m_sql;
    QList<int> m_types;
    QStringList m_names;
    QHash<QString, int> m_index;
    sqlite3_stmt* m_st = nullptr;
    bool m_onRow = false;
    int m_inChunk = 0;
    qint64 m_after = std::numeric_limits<qint64>::min();
    qint64 m_read = 0; // rows handed out
    bool m_done = false;
    mutable QVariantList m_row;
    mutable std::vector<char> m_converted;

    void finish();
    bool endOfTable();
};

} // namespace dao::detail
