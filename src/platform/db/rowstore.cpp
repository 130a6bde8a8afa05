// Recordset rows: the compact encoding of a result row, and binding an encoded value back.
#include "platform/db/rowstore_p.h"

#include <QVarLengthArray>
#include <cstring>

namespace dao::detail {

// Packs a result row into one byte array and binds a decoded value to a statement. encodeRow goes
// over the columns twice: first to add up the size and note the text and blob pointers, then to
// write into a buffer of just that size. An integer, the text "abc" and a Null take 9 + 8 + 1 = 18
// bytes.
QByteArray encodeRow(sqlite3_stmt* st, int first, int n)
{
    struct Part {
        int type;
        const char* p;
        quint32 bytes;
    };
    QVarLengthArray<Part, 32> parts(n);
    qsizetype total = 0;
    for (int i = 0; i < n; ++i) {
        Part& part = parts[i];
        part.type = sqlite3_column_type(st, first + i);
        part.p = nullptr;
        part.bytes = 0;
        switch (part.type) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: total += 9; break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            // The pointer is fetched before the byte count, and stays valid into the second pass
            // because the statement is not stepped or converted in between.
            part.p = part.type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_column_text(st, first + i))
                                              : static_cast<const char*>(sqlite3_column_blob(st, first + i));
            part.bytes = quint32(sqlite3_column_bytes(st, first + i));
            total += 5 + qsizetype(part.bytes);
            break;
        default: total += 1; break;
        }
    }
    // The buffer starts uninitialized, so the second pass must write exactly the bytes counted
    // above; a change to one switch needs the same change in the other.
    QByteArray out(total, Qt::Uninitialized);
    char* w = out.data();
    for (int i = 0; i < n; ++i) {
        const Part& part = parts[i];
        *w++ = char(part.type);
        switch (part.type) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, first + i);
            std::memcpy(w, &v, 8);
            w += 8;
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, first + i);
            std::memcpy(w, &v, 8);
            w += 8;
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            std::memcpy(w, &part.bytes, 4);
            w += 4;
            // SQLite may give a null pointer for an empty blob, which memcpy must not receive.
            if (part.bytes) std::memcpy(w, part.p, part.bytes);
            w += part.bytes;
            break;
        default: break;
        }
    }
    return out;
}
void bindCell(sqlite3_stmt* st, int index, const Cell& c)
{
    switch (c.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(st, index, c.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(st, index, c.d); break;
    // A cell from cellAt points into the encoded row, so SQLite is told to take its own copy and
    // the row may go before the statement runs.
    case SQLITE_TEXT: sqlite3_bind_text(st, index, c.p, c.n, SQLITE_TRANSIENT); break;
    case SQLITE_BLOB: sqlite3_bind_blob(st, index, c.p, c.n, SQLITE_TRANSIENT); break;
    default: sqlite3_bind_null(st, index);
    }
}

} // namespace dao::detail
