/*
 * Decides which characters belong to a word and converts case by fixed tables. The string
 * functions pass each character of a copy through the file-local upper or lower, and the
 * lower-case test accepts a word letter that lower leaves unchanged.
 */
#include "spelling/wordletters.h"

namespace {
const QString& wordLetters()
{
    static const QString letters = QStringLiteral("ÁÀÉÈÍÌÓÒÖÚÙÜÑáàäéèëìíèóòöúùñüµª");
    return letters;
}

QChar upper(QChar ch)
{
    const char16_t c = ch.unicode();
    // These pairs lie 0x20 apart: ñ (0xF1) gives Ñ (0xD1). The sign ÷ (0xF7) falls inside the
    // range and must stay out of it.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return QChar(char16_t(c - 0x20));
    switch (c) {
    case 0x0161: return QChar(char16_t(0x0160)); // š
    case 0x0153: return QChar(char16_t(0x0152)); // œ
    case 0x017E: return QChar(char16_t(0x017D)); // ž
    case 0x00FF: return QChar(char16_t(0x0178)); // ÿ
    default: return ch;
    }
}

QChar lower(QChar ch)
{
    const char16_t c = ch.unicode();
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return QChar(char16_t(c + 0x20));
    switch (c) {
    case 0x0160: return QChar(char16_t(0x0161));
    case 0x0152: return QChar(char16_t(0x0153));
    case 0x017D: return QChar(char16_t(0x017E));
    case 0x0178: return QChar(char16_t(0x00FF));
    default: return ch;
    }
}
} // namespace

bool IsSpellLetter(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || wordLetters().contains(ch);
}

// µ and ª have no entry in lower, so they count as lower case.
bool IsLowerSpellLetter(QChar ch) { return IsSpellLetter(ch) && lower(ch) == ch; }

bool AllLowerSpellLetters(const QString& word)
{
    // An empty word gives true.
    for (QChar ch : word)
        if (!IsLowerSpellLetter(ch)) return false;
    return true;
}

QString UpperCase1252(const QString& text)
{
    QString out = text;
    for (QChar& ch : out)
        ch = upper(ch);
    return out;
}

QString LowerCase1252(const QString& text)
{
    QString out = text;
    for (QChar& ch : out)
        ch = lower(ch);
    return out;
}
