/*
 * Converts between Windows-1252 bytes and QString one code at a time. Codes outside 0x80..0x9F
 * equal their Unicode values, so only that band uses the table, by index one way and by search the
 * other.
 */
#include "platform/sys/cp1252.h"

#include <array>

namespace {
// 0x80..0x9F; the undefined codes keep their C1 control value.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QChar Cp1252Char(unsigned char code)
{
    if (code >= 0x80 && code <= 0x9F) return QChar(kHigh[code - 0x80]);
    return QChar(char16_t(code));
}

int Cp1252Code(QChar ch)
{
    const char16_t u = ch.unicode();
    // U+0080..U+009F must go to the table: U+0081 is found at index 1 and gives 0x81, while U+0080
    // is not in it and gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) return 0x80 + i;
    return -1;
}

QString FromCp1252(const QByteArray& bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    // A char may be signed, so without the cast 0xE9 could arrive as a negative number.
    for (char c : bytes)
        *dst++ = Cp1252Char(static_cast<unsigned char>(c));
    return out;
}

QByteArray ToCp1252(const QString& text, bool* ok)
{
    QByteArray out;
    out.resize(text.size());
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = Cp1252Code(text[i]);
        if (code < 0) all = false;
        out[i] = static_cast<char>(code < 0 ? '?' : code);
    }
    if (ok) *ok = all;
    return out;
}
