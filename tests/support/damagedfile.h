#pragma once
// Damage as a failing disk or a crash leaves it, made byte by byte in a database file: a row's
// key or one of its fields changed in place, a page overwritten, the schema's names altered.
// For test programs that link SQLite.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <sqlite3.h>
#include <vector>

namespace damage {

// One row of a table's leaf page: where its key and its record header are in the file.
struct Cell {
    qint64 key = 0;
    qint64 keyAt = 0;    // file offset of the key's varint
    int keyBytes = 0;
    qint64 headerAt = 0; // file offset of the record header (its length varint first)
};

inline int varint(const QByteArray& bytes, qint64 at, qint64& value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        const uchar b = uchar(bytes[at + i]);
        if (i == 8) return value = (value << 8) | b, 9;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return i + 1;
    }
    return 9;
}

// The varint of value in exactly `length` bytes (a value that fits).
inline QByteArray varintOf(qint64 value, int length)
{
    QByteArray bytes(length, '\0');
    for (int i = length - 1; i >= 0; --i, value >>= 7)
        bytes[i] = char((value & 0x7F) | (i < length - 1 ? 0x80 : 0));
    return bytes;
}

// The table's leaf pages in key order, with the page size.
inline std::pair<std::vector<int>, int> leavesOf(const QString& path, const QString& table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat WHERE name = ? "
                       "AND pagetype = 'leaf' ORDER BY path",
                       -1, &st, nullptr);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    std::vector<int> leaves;
    int pageSize = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        leaves.push_back(sqlite3_column_int(st, 0));
        pageSize = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return {leaves, pageSize};
}

// The rows of one leaf page, in their order on the page.
inline std::vector<Cell> cellsOn(const QByteArray& file, int page, int pageSize)
{
    const qint64 base = qint64(page - 1) * pageSize;
    std::vector<Cell> cells;
    if (uchar(file[base]) != 0x0D) return cells;
    const int count = (uchar(file[base + 3]) << 8) | uchar(file[base + 4]);
    for (int i = 0; i < count; ++i) {
        const qint64 pointer = base + 8 + 2 * i;
        qint64 at = base + ((uchar(file[pointer]) << 8) | uchar(file[pointer + 1]));
        qint64 payload = 0;
        at += varint(file, at, payload);
        Cell cell;
        cell.keyAt = at;
        cell.keyBytes = varint(file, at, cell.key);
        cell.headerAt = at + cell.keyBytes;
        cells.push_back(cell);
    }
    return cells;
}

inline QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAt(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The row of the table with this key, as its leaf page holds it.
inline Cell cellOf(const QString& path, const QString& table, qint64 key)
{
    const auto [leaves, pageSize] = leavesOf(path, table);
    const QByteArray file = contentOf(path);
    for (const int page : leaves)
        for (const Cell& cell : cellsOn(file, page, pageSize))
            if (cell.key == key) return cell;
    qFatal("no row %lld in %s", key, qPrintable(table));
}

// The row's key read as another (of the same varint length), its content left as it was.
inline void setKey(const QString& path, const QString& table, qint64 key, qint64 newKey)
{
    const Cell cell = cellOf(path, table, key);
    writeAt(path, cell.keyAt, varintOf(newKey, cell.keyBytes));
}

// The serial type of one field in the row's record header replaced (the new one of the same
// varint length): the field reads as another type, or runs past the record's end.
inline void setFieldType(const QString& path, const QString& table, qint64 key, int field, qint64 type)
{
    const Cell cell = cellOf(path, table, key);
    const QByteArray file = contentOf(path);
    qint64 value = 0;
    qint64 at = cell.headerAt + varint(file, cell.headerAt, value);
    for (int i = 0; i < field; ++i)
        at += varint(file, at, value);
    writeAt(path, at, varintOf(type, varint(file, at, value)));
}

// The table's root page, when it is an interior page: its children i and j change places (the
// keys between them stay), so that a reading in order meets the rows of j before those of i.
inline void swapChildren(const QString& path, const QString& table, int i, int j)
{
    const auto [leaves, pageSize] = leavesOf(path, table);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    const int root = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    const QByteArray file = contentOf(path);
    const qint64 base = qint64(root - 1) * pageSize;
    QVERIFY2(root > 1 && uchar(file[base]) == 0x05, "the root is no interior page");
    const auto childAt = [&](int cell) {
        const qint64 pointer = base + 12 + 2 * cell;
        return base + ((uchar(file[pointer]) << 8) | uchar(file[pointer + 1]));
    };
    const qint64 first = childAt(i), second = childAt(j);
    writeAt(path, first, file.mid(second, 4));
    writeAt(path, second, file.mid(first, 4));
}

// One leaf page of the table written over with another of its leaves (a write sent to the wrong
// place): the table then hands the rows of `from` twice and never those of `over`. Leaves are
// counted in key order.
inline void leafOverLeaf(const QString& path, const QString& table, int from, int over)
{
    const auto [leaves, pageSize] = leavesOf(path, table);
    QVERIFY2(int(leaves.size()) > std::max(from, over), "the table has too few leaves");
    const QByteArray file = contentOf(path);
    writeAt(path, qint64(leaves[size_t(over)] - 1) * pageSize,
            file.mid(qint64(leaves[size_t(from)] - 1) * pageSize, pageSize));
}

// The leaf page of the table that holds the row of this key set back to what it held in an
// earlier version of the file (a write that never reached the disk, as a power cut leaves it):
// the table's other pages and its indexes stay as they are now.
inline void leafBack(const QString& path, const QString& table, qint64 key, const QByteArray& earlier)
{
    const auto [leaves, pageSize] = leavesOf(path, table);
    const QByteArray file = contentOf(path);
    for (const int page : leaves)
        for (const Cell& cell : cellsOn(file, page, pageSize))
            if (cell.key == key) {
                const qint64 at = qint64(page - 1) * pageSize;
                QVERIFY2(earlier.mid(at, pageSize) != file.mid(at, pageSize), "the page did not change");
                writeAt(path, at, earlier.mid(at, pageSize));
                return;
            }
    QFAIL("no leaf holds the key");
}

// The whole page written over with one byte.
inline void overwritePage(const QString& path, int page, int pageSize)
{
    writeAt(path, qint64(page - 1) * pageSize, QByteArray(pageSize, '\x5A'));
}

} // namespace damage
