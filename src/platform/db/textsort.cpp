// Ordering a query's rows by the text of its last column, through sort keys.
#include "platform/db/textsort_p.h"
#include "platform/db/jettext_p.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>

namespace dao::detail {

// Makes a single pass over the statement, writing the sort keys of its texts into one shared
// buffer, then sorts small entries that point into it. When a step fails it returns true with the
// error in rc and order untouched, so the caller must look at rc as well as at the result.
bool SortByLastText(sqlite3_stmt* st, const std::function<void(sqlite3_stmt*)>& take, std::vector<int>& order, int* rc)
{
    struct Entry {
        quint64 head[2]; // the key's first 16 bytes, big-endian, zero after its end
        // An offset rather than a pointer, as keys may move in memory while it grows; base is
        // taken after the last append.
        size_t offset;
        int length; // -1 for Null
        int row;
    };
    std::vector<char> keys;
    std::vector<Entry> entries;
    const int col = sqlite3_column_count(st) - 1;
    while ((*rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int type = sqlite3_column_type(st, col);
        Entry e{{0, 0}, keys.size(), -1, int(entries.size())};
        if (type == SQLITE_TEXT) {
            AppendSortKeyUtf8(keys, reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                              sqlite3_column_bytes(st, col));
            e.length = int(keys.size() - e.offset);
            // With the first byte highest, comparing two integers orders them as comparing the
            // bytes would: a key of 0x41 0x42 gives head[0] = 0x4142000000000000.
            for (int i = 0; i < 16 && i < e.length; ++i)
                e.head[i / 8] |= quint64(uchar(keys[e.offset + size_t(i)])) << (56 - 8 * (i % 8));
        } else if (type != SQLITE_NULL) {
            return false;
        }
        take(st);
        entries.push_back(e);
    }
    if (*rc != SQLITE_DONE) return true;
    const char* base = keys.data();
    std::sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b) {
        if (a.length < 0 || b.length < 0) {
            if (a.length < 0 && b.length < 0) return a.row < b.row;
            return a.length < 0;
        }
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        // Equal heads leave only the bytes past 16: lengths 20 and 18 compare 2 more, lengths 20
        // and 10 give -6 and the shorter key goes first.
        const int common = std::min(a.length, b.length) - 16;
        if (common > 0) {
            const int c = std::memcmp(base + a.offset + 16, base + b.offset + 16, size_t(common));
            if (c != 0) return c < 0;
        }
        if (a.length != b.length) return a.length < b.length;
        // std::sort does not keep equal elements in place, so the row number has to settle ties.
        return a.row < b.row;
    });
    order.clear();
    order.reserve(entries.size());
    for (const Entry& e : entries)
        order.push_back(e.row);
    return true;
}

} // namespace dao::detail
