// The SQL functions of Jet (LIKE, IIf, Nz, Mid, the date parts...) and the Spanish collation,
// registered on every connection the engine opens.
#include "platform/db/engine_p.h"
#include "platform/db/jetsql.h"
#include "platform/db/jettext_p.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbconv.h"

#include <QRegularExpression>

namespace dao::detail {

// The length in UTF-16 units (VB's Len) of well-formed UTF-8, counted without decoding it; -1
// for bytes that are not well-formed (QString's decoding decides their length then).
int utf16Length(const unsigned char* p, const unsigned char* end)
{
    // Bytes after the first of a sequence have the form 10xxxxxx.
    const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    int units = 0;
    while (p < end) {
        const unsigned char c = *p;
        int size = 1;
        // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
        // character; they fall to the last branch and give -1.
        if (c >= 0xC2 && c <= 0xDF) {
            size = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            size = 3;
            // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one
            // above 0x9F would encode a surrogate. Neither is well-formed UTF-8.
            if (end - p > 1 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))) return -1;
        } else if (c >= 0xF0 && c <= 0xF4) {
            size = 4;
            // The same for four bytes: below 0x90 after 0xF0 is overlong, above 0x8F after 0xF4
            // lies beyond U+10FFFF.
            if (end - p > 1 && ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))) return -1;
        } else if (c >= 0x80) {
            return -1;
        }
        // A sequence cut off by the end of the text; checked before the loop below reads its
        // bytes.
        if (end - p < size) return -1;
        for (int i = 1; i < size; ++i)
            if (!continuation(p[i])) return -1;
        // A four-byte character is a surrogate pair in UTF-16 and counts as two; "ñ", two bytes,
        // counts as one.
        units += size == 4 ? 2 : 1;
        p += size;
    }
    return units;
}

namespace {
// A Null argument gives an empty string, so functions that must answer Null for Null test the type
// first.
QString argText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}
void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because b is gone when this function
    // returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// SQLite turns "x LIKE p" into like(p, x), so the pattern is argument 0 and the text argument 1.
// The compiled pattern is kept as auxiliary data of argument 0, which spares parsing it again for
// each row while the pattern is a constant.
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2) {
        sqlite3_result_error(ctx, "ESCAPE no admitido en LIKE", -1);
        return;
    }
    // Returning without setting a result yields Null, as the other functions here do for a Null
    // argument.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        // An invalid pattern throws; the exception must become an SQL error here, since it may not
        // pass through SQLite's C code.
        try {
            pattern = new LikePattern(argText(argv[0]));
        } catch (const VbError& e) {
            sqlite3_result_error(ctx, e.what(), -1);
            return;
        }
        // SQLite owns the pattern from here on and may already have deleted it when the call
        // returns. That is why the pointer is fetched again instead of used as it was.
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<LikePattern*>(p); });
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            // The engine dropped it at once (the pattern is not constant): match directly.
            const LikePattern once(argText(argv[0]));
            const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
            sqlite3_result_int(ctx, once.matchesUtf8(t, sqlite3_value_bytes(argv[1])) ? 1 : 0);
            return;
        }
    }
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    sqlite3_result_int(ctx, pattern->matchesUtf8(t, sqlite3_value_bytes(argv[1])) ? 1 : 0);
}

// The order behind the layer's collation. SQLite gives lengths in bytes and no end mark, which is
// what CompareUtf8 takes.
int collate(void*, int na, const void* a, int nb, const void* b)
{
    return CompareUtf8(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

void fnIsNull(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_int(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? 1 : 0);
}

// Part of a stored date: 0 year, 1 month, 2 day, 3 hour, 4 minute, 5 second.
template <int Part> void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const QDateTime dt = parseStoredDate(argText(argv[0]));
    // Text that is no stored date gives Null rather than an error, so one bad value does not stop
    // a query.
    if (!dt.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    int r = 0;
    switch (Part) {
    case 0: r = dt.date().year(); break;
    case 1: r = dt.date().month(); break;
    case 2: r = dt.date().day(); break;
    case 3: r = dt.time().hour(); break;
    case 4: r = dt.time().minute(); break;
    default: r = dt.time().second(); break;
    }
    sqlite3_result_int(ctx, r);
}


// Counts on the bytes where they are well-formed, and decodes to a QString only when utf16Length
// gives -1.
void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    const int units = utf16Length(text, text + sqlite3_value_bytes(argv[0]));
    sqlite3_result_int(ctx, units >= 0 ? units : int(argText(argv[0]).size()));
}
void fnUCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    resultText(ctx, argText(argv[0]).toUpper());
}
void fnLCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    resultText(ctx, argText(argv[0]).toLower());
}
void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    // A negative count must become 0: QString::left would return the whole text for it. fnRight
    // and fnMid limit theirs for the same reason.
    resultText(ctx, argText(argv[0]).left(qMax(0, sqlite3_value_int(argv[1]))));
}
void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    resultText(ctx, argText(argv[0]).right(qMax(0, sqlite3_value_int(argv[1]))));
}
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    // Positions count from 1 and a start below that is taken as 1. Mid('abcde', 2, 3) becomes
    // s.mid(1, 3), "bcd"; without a length the rest of the text is returned.
    const int start = qMax(1, sqlite3_value_int(argv[1]));
    const QString s = argText(argv[0]);
    resultText(ctx, argc > 2 ? s.mid(start - 1, qMax(0, sqlite3_value_int(argv[2]))) : s.mid(start - 1));
}
// Without a second argument Null becomes the number 0, also for a text field.
void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_int(ctx, 0);
}
void fnDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, Today().toString(QStringLiteral("yyyy-MM-dd")));
}
void fnNow(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, isoOf(Now())); }
void fnIIf(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A Null condition reads as 0 and picks the third argument; True, -1, picks the second. Both
    // values have been evaluated before the call.
    sqlite3_result_value(ctx, sqlite3_value_int64(argv[0]) != 0 ? argv[1] : argv[2]);
}
void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Takes the number at the start and ignores what follows: "12 bis" gives 12, "bis 12" gives 0,
    // and so does Null, which reads as empty text.
    static const QRegularExpression lead(QStringLiteral(R"(^\s*([-+]?\d*\.?\d+(?:[eE][-+]?\d+)?))"));
    const auto m = lead.match(argText(argv[0]));
    sqlite3_result_double(ctx, m.hasMatch() ? m.captured(1).toDouble() : 0.0);
}
void fnCStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    resultText(ctx, argText(argv[0]));
}
void fnInStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
    // Both sides are folded, so case is ignored but accents count. The result counts from 1, and
    // indexOf's -1 for text not found becomes 0.
    sqlite3_result_int(ctx, int(FoldCase(argText(argv[0])).indexOf(FoldCase(argText(argv[1])))) + 1);
}

// Format(value, pattern): a stored date in VB's date pattern (vbconv.h); any other value as
// its text. Jet compares a date with LIKE in its short date form, Format(d,'dd/mm/yyyy').
void fnFormat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const QString text = argText(argv[0]);
    const QDateTime dt = parseStoredDate(text);
    resultText(ctx, dt.isValid() ? Format(dt, argText(argv[1])) : text);
}

} // namespace

// Must run on a connection before translated SQL does, since that SQL names these functions and
// the collation. A function is registered once for each number of arguments it takes; "like" with
// two replaces SQLite's own LIKE, and with three exists to report ESCAPE as an error.
void registerFunctions(sqlite3* db)
{
    // The deterministic mark lets SQLite compute a call with constant arguments once. "date" and
    // "now" go without it, because their result changes with the clock.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    const Fn fns[] = {
        {"like", 2, fnLike, true},
        {"like", 3, fnLike, true},
        {"jetisnull", 1, fnIsNull, true},
        {"year", 1, fnDatePart<0>, true},
        {"month", 1, fnDatePart<1>, true},
        {"day", 1, fnDatePart<2>, true},
        {"hour", 1, fnDatePart<3>, true},
        {"minute", 1, fnDatePart<4>, true},
        {"second", 1, fnDatePart<5>, true},
        {"len", 1, fnLen, true},
        {"ucase", 1, fnUCase, true},
        {"lcase", 1, fnLCase, true},
        {"left", 2, fnLeft, true},
        {"right", 2, fnRight, true},
        {"mid", 2, fnMid, true},
        {"mid", 3, fnMid, true},
        {"nz", 1, fnNz, true},
        {"nz", 2, fnNz, true},
        {"date", 0, fnDate, false},
        {"now", 0, fnNow, false},
        {"iif", 3, fnIIf, true},
        {"val", 1, fnVal, true},
        {"cstr", 1, fnCStr, true},
        {"instr", 2, fnInStr, true},
        {"format", 2, fnFormat, true},
    };
    for (const Fn& f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, f.deterministic ? flags : SQLITE_UTF8, nullptr, f.fn, nullptr,
                                   nullptr, nullptr);
    // Indexes that use this collation are stored in its order. A change in how CompareUtf8 orders
    // text leaves those already in files out of order until they are rebuilt.
    sqlite3_create_collation_v2(db, CollationName, SQLITE_UTF8, nullptr, collate, nullptr);
}

} // namespace dao::detail
