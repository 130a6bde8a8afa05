/*
 * Masks bytes with a repeatable random stream and converts text to and from groups of digits. Each
 * ScrambleText() call reseeds the generator behind vb::Rnd, which it shares with its other users,
 * so their later draws continue from where the call stopped. The text overload wraps the byte
 * version in Windows-1252 conversions.
 */
#include "access/scramble.h"

#include "access/vbrandom.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"

namespace {
// Rnd() stays below 1, so the mask lies between 0 and 255.
int maskByte() { return int(vb::Rnd() * 256.0f); }

void discard(qint64 draws)
{
    for (qint64 n = 0; n < draws; ++n)
        vb::Rnd();
}
} // namespace

QByteArray ScrambleText(const QByteArray& text, QByteArray& key, float seed)
{
    const qsizetype length = text.size();
    const qsizetype keyLength = key.size();
    // Randomize() keeps the low byte of the old state, so this call has to fix the state first. A
    // seed of 0 would not, since Rnd(0) leaves the state unchanged.
    vb::Rnd(-seed);
    vb::Randomize(double(seed));
    // For the key "AB" this skips 65*1 + 66*2 = 197 draws.
    for (qsizetype i = 1; i <= keyLength; ++i)
        discard(qint64(static_cast<unsigned char>(key[i - 1])) * i);
    int mask = maskByte();

    QByteArray result;
    result.reserve(length);
    for (qsizetype j = 0; j < length; ++j) {
        result.append(char(static_cast<unsigned char>(text[j]) ^ mask));
        if (keyLength == 0) {
            MsgBox(VbErrorText(vberr::InvalidProcedureCall), vb::Critical, QStringLiteral("Mirvo"));
            return QByteArray();
        }
        // "abc" becomes "cab", and the "c" now in front then skips 99 draws.
        key = key.right(1) + key.left(keyLength - 1);
        discard(static_cast<unsigned char>(key[0]));
        mask = maskByte();
    }
    return result;
}

QString ScrambleText(const QString& text, QString& key, float seed)
{
    QByteArray keyBytes = ToCp1252(key);
    const QString result = FromCp1252(ScrambleText(ToCp1252(text), keyBytes, seed));
    key = FromCp1252(keyBytes);
    return result;
}

QString DigitEncode(const QString& text)
{
    QString out;
    out.reserve(text.size() * 4);
    for (const QChar ch : text) {
        int code = Cp1252Code(ch);
        // A character outside Windows-1252 is stored as "063@" and decodes to a question mark.
        if (code < 0) code = '?';
        out += QStringLiteral("%1@").arg(code, 3, 10, QLatin1Char('0'));
    }
    return out;
}

QString DigitDecode(const QString& text)
{
    QString result;
    qsizetype start = 0; // 0-based position of the group's first character
    for (;;) {
        // The search starts one place after the group's start: an "@" there is part of it.
        const qsizetype at = text.indexOf(QLatin1Char('@'), start + 1);
        if (at < 0) break;
        // In "097@098@" the first group runs from 0 to the "@" at 3 and gives "a"; the next starts
        // at 4 and gives "b".
        const qint32 code = CLng(Val(text.mid(start, at - start)));
        if (code < 0 || code > 255) RaiseVbError(vberr::InvalidProcedureCall);
        result += Cp1252Char(static_cast<unsigned char>(code));
        start = at + 1;
        if (start >= text.size()) break;
    }
    return result.isEmpty() ? text : result;
}
