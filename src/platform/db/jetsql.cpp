// Jet's text rules (Spanish case-insensitive order, LIKE) and the translation of Jet SQL.
#include "platform/db/jetsql.h"
#include "platform/db/jeterrors.h"
#include "platform/db/jettext_p.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <QVarLengthArray>
#include <array>
#include <optional>

namespace dao::detail {
namespace {

// Order key of one character: primary weight (letter of the alphabet, case and accent
// ignored) and secondary weight (the accent).
struct CharKey {
    // Compared first, over the whole text; a difference here outweighs any accent.
    uint32_t primary;
    // The combining mark's code, or 0 for a character without one.
    uint32_t secondary;
    // The lower-case form with its accent kept, which LIKE compares: "Á" matches "á" but not "a".
    char32_t folded;
};

// Characters below U+0250, Basic Latin to Latin Extended-B, have their keys in a table; the others
// are computed when met.
constexpr char32_t TableSize = 0x250;

// Primary weights lie in bands that cannot meet: other ASCII characters 1 to 128, digits 200 to
// 209, letters 300 to 350, the rest from 1000 up. No character weighs 0, which AppendSortKeyUtf8
// needs for its end mark. Letters go up in steps of two, leaving a free weight after each.
CharKey computeKey(char32_t c)
{
    const char32_t lower = (c < 0x10000) ? QChar::toLower(c) : c;
    CharKey k{0, 0, lower};
    if (lower < 0x80) {
        if (lower >= 'a' && lower <= 'z')
            k.primary = 300 + (lower - 'a') * 2;
        else if (lower >= '0' && lower <= '9')
            k.primary = 200 + (lower - '0');
        else
            k.primary = 1 + lower;
        return k;
    }
    if (lower == 0xF1) { // ñ: a letter of its own after n
        // n weighs 326 and o 328, so ñ takes 327. This must come before the decomposition below,
        // which would make it an n with a tilde.
        k.primary = 300 + ('n' - 'a') * 2 + 1;
        return k;
    }
    if (lower < 0x10000) {
        // "á" decomposes into "a" and U+0301, giving primary 300 like "a" and secondary 0x301. A
        // character whose first part is not a plain letter, such as one with two accents, falls
        // through to the last band.
        const QString d = QChar(char16_t(lower)).decomposition();
        if (d.size() == 2 && d.at(0).unicode() >= 'a' && d.at(0).unicode() <= 'z' &&
            QChar::category(char32_t(d.at(1).unicode())) == QChar::Mark_NonSpacing) {
            k.primary = 300 + (d.at(0).unicode() - 'a') * 2;
            k.secondary = d.at(1).unicode();
            return k;
        }
    }
    k.primary = 1000 + lower;
    return k;
}

const std::array<CharKey, TableSize>& keyTable()
{
    // Built on first use; C++ makes that initialization happen once even when several threads
    // arrive together.
    static const std::array<CharKey, TableSize> table = [] {
        std::array<CharKey, TableSize> t{};
        for (char32_t c = 0; c < TableSize; ++c)
            t[c] = computeKey(c);
        return t;
    }();
    return table;
}

inline CharKey keyOf(char32_t c) { return c < TableSize ? keyTable()[c] : computeKey(c); }

// Decodes one UTF-8 code point; malformed bytes stand for themselves.
inline char32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    // The caller must make sure that p is before end. At least one byte is consumed, so loops over
    // the text always advance.
    const unsigned char b = *p++;
    if (b < 0x80) return b;
    int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : 0;
    char32_t c = (extra == 3) ? (b & 0x07) : (extra == 2) ? (b & 0x0F) : (b & 0x1F);
    if (extra == 0) return b;
    while (extra-- > 0) {
        // A sequence cut short gives U+FFFD and leaves p on the byte that broke it, which is then
        // read as the start of the next character.
        if (p >= end || (*p & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
}

} // namespace

// Case is folded, accents are not; characters beyond U+FFFF come back unchanged.
char32_t FoldChar(char32_t c) { return keyOf(c).folded; }

// Compares letters over the whole text first and lets accents decide only between texts whose
// letters are the same: "mas" comes before "más", and both before "masa". Texts that differ in
// case alone give 0. AppendSortKeyUtf8 writes the same order into bytes, so the two have to change
// together.
int CompareUtf8(const char* a, int na, const char* b, int nb)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    const auto *ea = pa + na, *eb = pb + nb;
    const auto& table = keyTable();
    // Primary pass; remembers the first accent difference.
    int secondary = 0;
    while (pa < ea && pb < eb) {
        // Two ASCII bytes need no decoding and carry no accent, so the primary weights settle this
        // step.
        if (*pa < 0x80 && *pb < 0x80) {
            const CharKey& ka = table[*pa++];
            const CharKey& kb = table[*pb++];
            if (ka.primary != kb.primary) return ka.primary < kb.primary ? -1 : 1;
            continue;
        }
        const CharKey ka = keyOf(nextUtf8(pa, ea));
        const CharKey kb = keyOf(nextUtf8(pb, eb));
        if (ka.primary != kb.primary) return ka.primary < kb.primary ? -1 : 1;
        if (secondary == 0 && ka.secondary != kb.secondary) secondary = ka.secondary < kb.secondary ? -1 : 1;
    }
    // One text is the beginning of the other: the shorter comes first, whatever accents were seen.
    if (pa < ea) return 1;
    if (pb < eb) return -1;
    return secondary;
}

// Appends a key whose order, byte by byte as unsigned values, is that of CompareUtf8: the primary
// weights, a zero mark, then the accents. "a" gives 01 2C 00 00 and "á" gives 01 2C 00 00 03 01,
// so "a" comes first. What out already holds is kept.
void AppendSortKeyUtf8(std::vector<char>& out, const char* s, int n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* end = p + n;
    const auto& table = keyTable();
    // At most six bytes of primary weight and two of accent per byte of text (a malformed
    // byte stands for U+FFFD), and the end mark.
    const size_t start = out.size();
    out.resize(start + size_t(n) * 8 + 2);
    char* w = out.data() + start;
    // Weights in two bytes; a larger one as 0xFFFF and four bytes, which sorts after them.
    const auto put = [&w](uint32_t v) {
        // U+1F600 weighs 0x1F9E8 and is written FF FF 00 01 F9 E8. The value 0xFFFF itself takes
        // the long form too, since its two bytes would read as the prefix.
        if (v >= 0xFFFF) {
            *w++ = char(0xFF);
            *w++ = char(0xFF);
            *w++ = char(v >> 24);
            *w++ = char(v >> 16);
        }
        *w++ = char(v >> 8);
        *w++ = char(v);
    };
    QVarLengthArray<uint16_t, 64> accents;
    qsizetype lastAccent = 0;
    while (p < end) {
        if (*p < 0x80) {
            put(table[*p++].primary);
            accents.append(0);
            continue;
        }
        const CharKey k = keyOf(nextUtf8(p, end));
        put(k.primary);
        accents.append(uint16_t(k.secondary));
        // Accents are written up to the last one that is not 0, so text without accents adds
        // nothing after the mark. The zeros before it stay, as they tell which letter the accent
        // is on.
        if (k.secondary) lastAccent = accents.size();
    }
    // Lower than the weight of any character, so a text sorts before the longer ones that begin
    // with it.
    put(0);
    for (qsizetype i = 0; i < lastAccent; ++i)
        put(accents[i]);
    out.resize(size_t(w - out.data()));
}

// ---- LIKE ------------------------------------------------------------------------------------

namespace {
// Both weights in one number, for the ranges of a LIKE set. In [a-c] "á" is included, being above
// "a" and below "b", while [n-o] takes in "ñ".
uint64_t orderKey(char32_t c)
{
    const CharKey k = keyOf(c);
    return (uint64_t(k.primary) << 32) | k.secondary;
}
} // namespace

// Breaks the pattern into tokens, then prepares for each the tables that let matching answer from
// a character or a byte without going through the set again. Literal characters are stored folded,
// so the text must be folded as well before it is compared.
LikePattern::LikePattern(const QString& pattern)
{
    const QList<uint> cps = pattern.toUcs4();
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        Token t;
        if (c == '*') {
            // A run of stars means the same as one. Matching also counts on it: the token after a
            // star is never another star.
            if (!m_tokens.empty() && m_tokens.back().kind == Token::Star) continue;
            t.kind = Token::Star;
        } else if (c == '?') {
            t.kind = Token::Any;
        } else if (c == '#') {
            t.kind = Token::Digit;
        } else if (c == '[') {
            // Find the closing bracket; a ']' right after '[' or '[!' is a member.
            qsizetype j = i + 1;
            bool negated = false;
            if (j < cps.size() && cps[j] == '!') {
                negated = true;
                ++j;
            }
            qsizetype close = -1;
            for (qsizetype k = j; k < cps.size(); ++k) {
                // With k > j, "[]a]" is a set of "]" and "a", and "[]" has no closing bracket and
                // is an error.
                if (cps[k] == ']' && k > j) {
                    close = k;
                    break;
                }
            }
            if (close < 0) RaiseJetError(jet::SyntaxError, QStringLiteral("Patrón de LIKE no válido: %1").arg(pattern));
            t.kind = Token::Set;
            t.negated = negated;
            for (qsizetype k = j; k < close; ++k) {
                // A hyphen makes a range only with a character on both sides inside the set. In
                // "[a-]" it is an ordinary member.
                if (k + 2 < close && cps[k + 1] == '-') {
                    uint64_t lo = orderKey(cps[k]), hi = orderKey(cps[k + 2]);
                    // Bounds written backwards mean the same range: "[z-a]" is "[a-z]".
                    if (lo > hi) std::swap(lo, hi);
                    t.ranges.push_back({lo, hi});
                    k += 2;
                } else {
                    t.chars.push_back(FoldChar(cps[k]));
                }
            }
            // Leaves i on the closing bracket; the loop's own step goes past it.
            i = close;
        } else {
            t.ch = FoldChar(c);
        }
        m_tokens.push_back(std::move(t));
    }
    for (Token& t : m_tokens) {
        for (char32_t c = 0; c < 256; ++c)
            t.low[c] = tokenMatches(t, c);
        // Lead bytes of the one- and two-byte characters that match; three- and four-byte
        // characters are always looked at.
        for (char32_t r = 0; r < 0x800; ++r)
            if (tokenMatches(t, FoldChar(r))) t.lead[r < 0x80 ? r : (0xC0 | (r >> 6))] = true;
        // A digit token accepts 0 to 9 alone, so no lead byte of a longer character can begin a
        // match for it.
        if (t.kind != Token::Digit)
            for (int b = 0xE0; b < 0x100; ++b)
                t.lead[size_t(b)] = true;
    }
}

// Expects c already folded. A star answers false because the two matching loops deal with stars
// themselves before they compare a character.
bool LikePattern::tokenMatches(const Token& t, char32_t c) const
{
    switch (t.kind) {
    case Token::Char: return t.ch == c;
    case Token::Any: return true;
    case Token::Digit: return c >= '0' && c <= '9';
    case Token::Star: return false;
    case Token::Set: {
        bool in = false;
        for (char32_t m : t.chars)
            if (m == c) {
                in = true;
                break;
            }
        if (!in && !t.ranges.empty()) {
            const uint64_t k = orderKey(c);
            for (const auto& r : t.ranges)
                if (k >= r.first && k <= r.second) {
                    in = true;
                    break;
                }
        }
        // For "[!...]" the answer is turned round: a character that is in neither the list nor a
        // range matches.
        return in != t.negated;
    }
    }
    return false;
}

// Walks the text once and, on a mismatch, goes back to the last star, letting it take one
// character more. Earlier stars need no second try. "*ab" on "aab" matches the first "a", fails on
// the second, restarts from there and succeeds. n may be 0.
bool LikePattern::run(const char32_t* text, size_t n) const
{
    const size_t m = m_tokens.size();
    size_t ti = 0, pi = 0, starT = 0;
    ptrdiff_t starP = -1;
    while (ti < n) {
        if (pi < m && m_tokens[pi].kind == Token::Star) {
            starP = ptrdiff_t(pi++);
            if (pi == m) return true; // a trailing star takes the rest
            // Skip ahead to where the token after the star can match.
            const Token& next = m_tokens[pi];
            while (ti < n && !matchOne(next, text[ti]))
                ++ti;
            starT = ti;
            continue;
        }
        if (pi < m && matchOne(m_tokens[pi], text[ti])) {
            ++pi;
            ++ti;
            continue;
        }
        if (starP >= 0) {
            // There is a token at this place: a star at the end of the pattern has already
            // returned true above.
            pi = size_t(starP) + 1;
            ti = starT + 1;
            const Token& next = m_tokens[pi];
            while (ti < n && !matchOne(next, text[ti]))
                ++ti;
            starT = ti;
            continue;
        }
        return false;
    }
    // The text has run out; what is left of the pattern can match only if it is stars, which may
    // stand for nothing.
    while (pi < m && m_tokens[pi].kind == Token::Star)
        ++pi;
    return pi == m;
}

bool LikePattern::matches(const QString& text) const
{
    std::vector<char32_t> folded;
    folded.reserve(size_t(text.size()));
    for (char32_t c : text.toUcs4())
        folded.push_back(FoldChar(c));
    // Folded as a whole before the walk, since run() compares with folded tokens.
    return run(folded.data(), folded.size());
}

bool LikePattern::matchesUtf8(const char* text, int bytes) const
{
    // The same walk as run(), on the UTF-8 bytes: after a star, bytes that cannot begin a
    // matching character are skipped without decoding.
    const auto* ti = reinterpret_cast<const unsigned char*>(text);
    const auto* end = ti + bytes;
    const auto& table = keyTable();
    auto decode = [&](const unsigned char*& p) -> char32_t {
        // Moves p past one character and returns it folded. The caller must have checked that p is
        // before end.
        if (*p < 0x80) return table[*p++].folded;
        return FoldChar(nextUtf8(p, end));
    };
    auto skipTo = [&](const Token& t, const unsigned char* p) {
        // A byte that passes here may still begin a character that does not match; the comparison
        // that follows decides. The table must therefore never miss a lead byte of a character
        // that does match.
        while (p < end && !t.lead[*p])
            ++p;
        return p;
    };
    const size_t m = m_tokens.size();
    size_t pi = 0;
    const unsigned char* starT = nullptr;
    ptrdiff_t starP = -1;
    while (ti < end) {
        if (pi < m && m_tokens[pi].kind == Token::Star) {
            starP = ptrdiff_t(pi++);
            if (pi == m) return true;
            ti = starT = skipTo(m_tokens[pi], ti);
            continue;
        }
        if (pi < m) {
            // Decodes on a copy, so that a failed match leaves ti at the start of the character.
            const unsigned char* q = ti;
            if (matchOne(m_tokens[pi], decode(q))) {
                ++pi;
                ti = q;
                continue;
            }
        }
        if (starP >= 0) {
            pi = size_t(starP) + 1;
            const unsigned char* q = starT;
            // The star takes one more character, not one more byte; the search then goes on from
            // the next character.
            if (q < end) decode(q);
            ti = starT = skipTo(m_tokens[pi], q);
            continue;
        }
        return false;
    }
    while (pi < m && m_tokens[pi].kind == Token::Star)
        ++pi;
    return pi == m;
}

// ---- Translation -----------------------------------------------------------------------------

namespace {

// One piece of the statement. The text is already in the engine's form, so joining the texts of a
// list gives SQL; the passes of Translator change, remove and insert tokens between the two.
struct Tok {
    enum Kind { Space, Word, Name, Text, Date, Number, Param, Op } kind;
    QString text; // output form
    // Place of a "?" among the parameters, from 0; -1 for other tokens.
    int param = -1;
    // Tells True from a -1 that was written as a number: storeTruths changes the first and leaves
    // the second.
    bool truth = false; // True or False as written
};

bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Doubles the quotes inside, so that the content stays one literal whatever it holds.
QString quoteText(const QString& content)
{
    QString s = content;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

[[noreturn]] void syntax(const QString& jet, const QString& what)
{
    RaiseJetError(jet::SyntaxError, QStringLiteral("Error de sintaxis (%1) en la expresión '%2'.").arg(what, jet));
}

// Gives the form dates are stored in, so that they compare as text in order of time. A date with
// slashes is month first: #3/4/99 1:05 PM# becomes 1999-03-04 13:05:00. The jet argument is needed
// just for the error message.
QString isoFromJetDate(const QString& literal, const QString& jet)
{
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    static const QRegularExpression iso(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    int y, mo, d, h = 0, mi = 0, s = 0;
    QString ampm;
    QRegularExpressionMatch m = us.match(literal);
    if (m.hasMatch()) {
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
        y = m.captured(3).toInt();
        // Years of two digits below 30 are taken as 20xx, the others as 19xx: 29 is 2029 and 30 is
        // 1930.
        if (m.captured(3).size() <= 2) y += (y < 30) ? 2000 : 1900;
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
        ampm = m.captured(7).toUpper();
    } else if ((m = iso.match(literal)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
    } else {
        syntax(jet, QStringLiteral("fecha #%1#").arg(literal));
    }
    // 12 PM is noon and stays 12, 12 AM is midnight and becomes 0; the other afternoon hours get
    // 12 added.
    if (ampm == QLatin1String("PM") && h < 12) h += 12;
    if (ampm == QLatin1String("AM") && h == 12) h = 0;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // The patterns check only the number of digits; a 30 February or an hour 25 is caught here.
    if (!date.isValid() || !time.isValid()) syntax(jet, QStringLiteral("fecha #%1#").arg(literal));
    QString out = date.toString(QStringLiteral("yyyy-MM-dd"));
    // Midnight is left out, so a date without a time has the same text however it was written.
    if (time != QTime(0, 0)) out += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return out;
}

// Cuts the statement into tokens and turns each into the engine's spelling on the way. Working on
// tokens keeps the later passes from mistaking a word inside a text or a bracketed name for a
// keyword. An unclosed bracket, text or date raises SyntaxError.
std::vector<Tok> tokenize(const QString& jet)
{
    std::vector<Tok> out;
    const qsizetype n = jet.size();
    int paramIndex = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = jet.at(i);
        if (c.isSpace()) {
            qsizetype j = i;
            while (j < n && jet.at(j).isSpace())
                ++j;
            out.push_back({Tok::Space, QStringLiteral(" ")});
            i = j;
        } else if (c == QLatin1Char('[')) {
            const qsizetype j = jet.indexOf(QLatin1Char(']'), i + 1);
            if (j < 0) syntax(jet, QStringLiteral("corchete sin cerrar"));
            QString name = jet.mid(i + 1, j - i - 1);
            // [name] becomes "name", the engine's quoting for names, with any double quote inside
            // doubled.
            name.replace(QLatin1Char('"'), QLatin1String("\"\""));
            out.push_back({Tok::Name, QLatin1Char('"') + name + QLatin1Char('"')});
            i = j + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString content;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (jet.at(j) == c) {
                    // A doubled quote stands for one. Text between double quotes is a literal in
                    // Jet, and comes out between single quotes like the rest: "it's" becomes
                    // 'it''s'.
                    if (j + 1 < n && jet.at(j + 1) == c) {
                        content += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                content += jet.at(j++);
            }
            if (!closed) syntax(jet, QStringLiteral("cadena sin cerrar"));
            out.push_back({Tok::Text, quoteText(content)});
            i = j;
        } else if (c == QLatin1Char('#')) {
            const qsizetype j = jet.indexOf(QLatin1Char('#'), i + 1);
            if (j < 0) syntax(jet, QStringLiteral("fecha sin cerrar"));
            out.push_back({Tok::Date, quoteText(isoFromJetDate(jet.mid(i + 1, j - i - 1), jet))});
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && jet.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n && (jet.at(j).isDigit() || jet.at(j) == QLatin1Char('.')))
                ++j;
            if (j < n && (jet.at(j) == QLatin1Char('e') || jet.at(j) == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (jet.at(k) == QLatin1Char('+') || jet.at(k) == QLatin1Char('-'))) ++k;
                // The e belongs to the number only when digits follow: 1e5 is one token, while in
                // "1 e" or "1else" the letter starts something else.
                if (k < n && jet.at(k).isDigit()) {
                    j = k;
                    while (j < n && jet.at(j).isDigit())
                        ++j;
                }
            }
            out.push_back({Tok::Number, jet.mid(i, j - i)});
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(jet.at(j)))
                ++j;
            const QString word = jet.mid(i, j - i);
            qsizetype k = j;
            while (k < n && jet.at(k).isSpace())
                ++k;
            // Spaces may stand between a function's name and its parenthesis. This tells the call
            // IsNull(x) from a plain word of that name.
            const bool call = k < n && jet.at(k) == QLatin1Char('(');
            // Jet's True is -1 (stored as 1: see storeTruths).
            if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                out.push_back({Tok::Number, "-1", -1, true});
            // ISNULL is an operator of the engine's dialect: Jet's function goes by another name.
            else if (call && word.compare(QLatin1String("IsNull"), Qt::CaseInsensitive) == 0)
                out.push_back({Tok::Word, QStringLiteral("JetIsNull")});
            else if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                out.push_back({Tok::Number, "0", -1, true});
            else
                out.push_back({Tok::Word, word});
            i = j;
        } else if (c == QLatin1Char('?')) {
            out.push_back({Tok::Param, QStringLiteral("?"), paramIndex++});
            ++i;
        } else {
            static const char* twoChar[] = {"<=", ">=", "<>", "!=", "||", "=="};
            QString op(c);
            for (const char* t : twoChar) {
                if (jet.mid(i, 2) == QLatin1String(t)) {
                    op = QLatin1String(t);
                    break;
                }
            }
            // Jet joins texts with &, the engine with ||.
            if (op == QLatin1String("&")) op = QStringLiteral("||");
            out.push_back({Tok::Op, op});
            // Here op is longer than what was read: "&" is one character of the source and "||"
            // two, so going by op's size would skip a character.
            i += op == QLatin1String("||") && c == QLatin1Char('&') ? 1 : op.size();
        }
    }
    return out;
}

// The text of a literal token ('..' with doubled quotes) as it is.
QString textOf(const Tok& k) { return k.text.mid(1, k.text.size() - 2).replace(QLatin1String("''"), QLatin1String("'")); }

// Only unquoted words count, so a field written [Order] is never taken for the keyword.
bool isWord(const Tok& t, const char* w)
{
    return t.kind == Tok::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isOp(const Tok& t, const char* o) { return t.kind == Tok::Op && t.text == QLatin1String(o); }

bool isAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Every text that differs from s in the case of its accented Latin letters alone (at most 16),
// or none when s holds a character whose case variants are not all known here.
QStringList caseVariants(const QString& s)
{
    // Begins with one empty prefix and multiplies the list at each letter with two cases: "Ñu"
    // gives "ñu" and "Ñu". ASCII letters are left as they are, since the engine's NOCASE covers
    // them. Four accented letters make 16 texts; a fifth gives up with an empty list.
    QStringList out{QString()};
    for (QChar c : s) {
        const char16_t u = c.unicode();
        QString options(c);
        // The letters from À to þ, without the signs × and ÷ and without ß, which has no single
        // capital here. ÿ lies outside because its capital is not in this range.
        if (u >= 0xC0 && u <= 0xFE && u != 0xD7 && u != 0xDF && u != 0xF7) {
            options = c.toLower();
            if (c.toLower().toUpper() != c.toLower()) options += c.toLower().toUpper();
        } else if (u >= 0x80 && u < 0xA0) {
            return {};
        } else if (u > 0xFE) {
            return {};
        }
        if (options.size() > 1 && out.size() >= 16) return {};
        QStringList next;
        for (const QString& prefix : std::as_const(out))
            for (QChar o : std::as_const(options))
                next << prefix + o;
        out = next;
    }
    return out;
}

// Holds the tokens of one statement and rewrites them in place, pass after pass. Added pieces go
// in as single Op tokens with their whole text, such as " COLLATE NOCASE", so that later passes do
// not read them as operators, parentheses or keywords.
class Translator {
public:
    // The parameters and the field set are borrowed, not copied: they must outlive run(). Either
    // may be null, which means unknown values or no Yes/No fields.
    Translator(std::vector<Tok> toks, const QVariantList* params, const QSet<QString>* yesNoFields)
        : t(std::move(toks)), params(params), yesNoFields(yesNoFields)
    {}

    QString run()
    {
        // The passes share one list and find their places again by scanning it, so no index
        // survives from one to the next. The truths go before the Yes/No comparisons: by then a
        // True being stored has become 1, and one being compared is still -1.
        rewriteDeleteStar();
        storeTruths();
        compareYesNoAsJet();
        addComparisonCollations();
        addOrderCollations();
        rewriteDistinct();
        QString out;
        for (const Tok& k : t)
            out += k.text;
        return out.trimmed();
    }

private:
    std::vector<Tok> t;
    const QVariantList* params;
    const QSet<QString>* yesNoFields;

    // True and False written into a field (UPDATE ... SET, INSERT ... VALUES) are stored as 1 and 0,
    // which other tools read as Booleans.
    void storeTruths()
    {
        bool values = false;
        for (size_t i = 0; i < t.size(); ++i) {
            if (isWord(t[i], "VALUES")) values = true;
            // In "UPDATE t SET a = True WHERE b = True" the first becomes 1 and the second stays
            // -1. After VALUES each True counts as a value to store.
            if (t[i].truth && t[i].text == QLatin1String("-1") && (values || inSetClause(i)))
                t[i].text = QStringLiteral("1");
        }
    }

    // A Yes/No field compared with a number is compared as Jet holds it: True is -1, so "= True",
    // "= -1" and "<> 0" find the True rows and "= 1" none.
    void compareYesNoAsJet()
    {
        // "Activo = True" becomes "(-(Activo <> 0)) = -1". The inner test is 1 for a stored 1 or
        // -1 alike, and the minus makes it Jet's -1. This works by field name alone, whatever
        // table the name belongs to.
        if (!yesNoFields || yesNoFields->isEmpty()) return;
        for (size_t i = 0; i < t.size(); ++i) {
            const Tok& k = t[i];
            if (k.kind != Tok::Op || !isComparison(k) || (k.text == QLatin1String("=") && inSetClause(i))) continue;
            const size_t r = skipSpace(i + 1);
            // A number, or a sign followed by one, as "-1" is two tokens when written out.
            const bool number = r < t.size() && (t[r].kind == Tok::Number ||
                                                 ((isOp(t[r], "-") || isOp(t[r], "+")) &&
                                                  skipSpace(r + 1) < t.size() && t[skipSpace(r + 1)].kind == Tok::Number));
            if (!number) continue;
            size_t le = i;
            while (le > 0 && t[le - 1].kind == Tok::Space)
                --le;
            if (le == 0 || !(t[le - 1].kind == Tok::Word || t[le - 1].kind == Tok::Name)) continue;
            if (!yesNoFields->contains(Unquoted(t[le - 1].text).toLower())) continue;
            size_t lb = le - 1;
            // Steps back over qualifiers, so that t.Activo is wrapped as a whole.
            while (lb >= 2 && isOp(t[lb - 1], ".") && (t[lb - 2].kind == Tok::Word || t[lb - 2].kind == Tok::Name))
                lb -= 2;
            // The later place first: inserting at lb would have moved le.
            t.insert(t.begin() + ptrdiff_t(le), Tok{Tok::Op, QStringLiteral(" <> 0))")});
            t.insert(t.begin() + ptrdiff_t(lb), Tok{Tok::Op, QStringLiteral("(-(")});
            // Two tokens went in before the operator; this puts i back on it, so that it is not
            // handled twice.
            i += 2;
        }
    }

    // Compares the whole text, so the inserted " <> 0))" is no comparison to the passes that
    // follow.
    static bool isComparison(const Tok& k)
    {
        static const char* ops[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "=="};
        for (const char* o : ops)
            if (k.text == QLatin1String(o)) return true;
        return false;
    }

    size_t skipSpace(size_t i) const
    {
        while (i < t.size() && t[i].kind == Tok::Space)
            ++i;
        return i;
    }

    // End (exclusive) of the primary expression starting at i: a literal, a parameter, a
    // name (qualified), a function call or a parenthesised group; unary minus/NOT included.
    size_t primaryEnd(size_t i) const
    {
        i = skipSpace(i);
        if (i >= t.size()) return i;
        // A sign belongs to the operand, so "-5" ends after the 5.
        if (isOp(t[i], "-") || isOp(t[i], "+")) return primaryEnd(i + 1);
        if (isOp(t[i], "(")) return matchParen(i) + 1;
        if (t[i].kind == Tok::Word || t[i].kind == Tok::Name) {
            size_t j = i + 1;
            // Takes in the parts of a name such as t.field, two tokens at a time.
            while (j + 1 < t.size() && isOp(t[j], ".") && (t[j + 1].kind == Tok::Word || t[j + 1].kind == Tok::Name))
                j += 2;
            const size_t k = skipSpace(j);
            if (k < t.size() && isOp(t[k], "(")) return matchParen(k) + 1;
            return j;
        }
        return i + 1;
    }

    size_t matchParen(size_t open) const
    {
        int depth = 0;
        for (size_t i = open; i < t.size(); ++i) {
            if (isOp(t[i], "("))
                ++depth;
            else if (isOp(t[i], ")") && --depth == 0)
                return i;
        }
        // Without a closing parenthesis the group reaches the last token. Callers add one, which
        // still gives a valid end; the engine then reports the broken statement.
        return t.size() - 1;
    }

    enum class Coll { None, NoCase, Jet };
    // Which collation the comparison with the operand [b, e) should use.
    Coll operandCollation(size_t b, size_t e, bool equality) const
    {
        b = skipSpace(b);
        while (b < e && (isOp(t[b], "-") || isOp(t[b], "+")))
            b = skipSpace(b + 1);
        if (b >= e) return Coll::None;
        if (e - b == 1) {
            const Tok& k = t[b];
            switch (k.kind) {
            case Tok::Number:
            case Tok::Date: return Coll::None;
            // For equality with ASCII text the engine's NOCASE finds the same rows: case is
            // ignored and an accented letter is different in both. For < or > the order itself
            // matters, so the layer's collation is needed.
            case Tok::Text: return equality && isAscii(k.text) ? Coll::NoCase : Coll::Jet;
            case Tok::Param: {
                // Without a value the parameter might be text beyond ASCII, so the collation that
                // is right for any text is taken.
                if (!params || k.param >= params->size()) return Coll::Jet;
                const QVariant& v = params->at(k.param);
                // A bound value that is not a QString needs no text order.
                if (v.typeId() != QMetaType::QString) return Coll::None;
                return equality && isAscii(v.toString()) ? Coll::NoCase : Coll::Jet;
            }
            case Tok::Word:
                if (isWord(k, "NULL")) return Coll::None;
                return Coll::Jet;
            default: return Coll::Jet;
            }
        }
        // Function calls of number-valued Jet functions need none.
        if (t[b].kind == Tok::Word) {
            // Looks at the first word of the operand alone, here that of a longer expression such
            // as Len(x).
            static const char* numeric[] = {"month",  "year",    "day", "len", "val",  "isnull", "hour",
                                            "minute", "weekday", "abs", "int", "clng", "cint"};
            for (const char* f : numeric)
                if (isWord(t[b], f)) return Coll::None;
        }
        return Coll::Jet;
    }

    static QString collate(Coll c)
    {
        return c == Coll::NoCase ? QStringLiteral(" COLLATE NOCASE")
                                 : QStringLiteral(" COLLATE ") + QLatin1String(CollationName);
    }

    void insertAfter(size_t e, Coll c)
    {
        if (c == Coll::None) return;
        t.insert(t.begin() + ptrdiff_t(e), Tok{Tok::Op, collate(c)});
    }

    // "name = ?" bound to text beyond ASCII, or "name = 'text'" with such a literal: the rows
    // are first looked up among the case variants of its accented letters with the engine's
    // case-insensitive order (which an index on the field can answer), then compared in the
    // layer's own order.
    // i: the "=" token; on success it is left on the last token written.
    bool rewriteIndexedEquality(size_t& i)
    {
        const size_t p = skipSpace(i + 1);
        // The right side must be one single token; a call or a signed number goes the ordinary
        // way.
        if (p >= t.size() || primaryEnd(i + 1) != p + 1) return false;
        QString value;
        if (t[p].kind == Tok::Param) {
            if (!params || t[p].param < 0 || t[p].param >= params->size()) return false;
            const QVariant& v = params->at(t[p].param);
            if (v.typeId() != QMetaType::QString) return false;
            value = v.toString();
        } else if (t[p].kind == Tok::Text) {
            value = textOf(t[p]);
        } else {
            return false;
        }
        // ASCII text is served by NOCASE alone, added by the caller.
        if (isAscii(value)) return false;
        // Nothing after the value that binds tighter than "=".
        const size_t after = skipSpace(p + 1);
        // In "= 'ñ' || x" the literal is only part of the right side, and cutting it out would
        // change the meaning.
        if (after < t.size() && t[after].kind == Tok::Op && !isOp(t[after], ")") && !isOp(t[after], ",")) return false;
        // A field name, maybe qualified, right before "=", after nothing that binds tighter.
        size_t le = i;
        while (le > 0 && t[le - 1].kind == Tok::Space)
            --le;
        if (le == 0 || !(t[le - 1].kind == Tok::Word || t[le - 1].kind == Tok::Name)) return false;
        size_t lb = le - 1;
        while (lb >= 2 && isOp(t[lb - 1], ".") && (t[lb - 2].kind == Tok::Word || t[lb - 2].kind == Tok::Name))
            lb -= 2;
        size_t bb = lb;
        while (bb > 0 && t[bb - 1].kind == Tok::Space)
            --bb;
        if (bb > 0) {
            const Tok& b = t[bb - 1];
            // The name must begin an operand. In "a + b = ?" the token before b is an operator,
            // and b alone is not what is compared.
            if (!(isOp(b, "(") || isWord(b, "AND") || isWord(b, "OR") || isWord(b, "NOT") || isWord(b, "WHERE") ||
                  isWord(b, "ON") || isWord(b, "HAVING") || isWord(b, "WHEN")))
                return false;
        }
        const QStringList variants = caseVariants(value);
        if (variants.isEmpty()) return false;
        // The left side is written twice in the result, so it is kept as text; it is a plain name,
        // with no parameter to repeat.
        QString lhs;
        for (size_t j = lb; j < le; ++j)
            lhs += t[j].text;
        QStringList literals;
        for (const QString& v : variants)
            literals << quoteText(v);
        // Copied before the erase below removes the token. It goes back in once, so the numbering
        // of the "?" in the statement does not change.
        const Tok param = t[p];
        // nombre = 'ñu' becomes (nombre COLLATE NOCASE IN ('ñu', 'Ñu') AND nombre = 'ñu' COLLATE
        // ...). For a parameter the variants come from the value it has now, so the translated
        // text holds for that value and must not be used again with another. The parentheses keep
        // the AND together after NOT.
        const std::vector<Tok> with = {
            Tok{Tok::Op, QStringLiteral("(")},
            Tok{Tok::Op,
                QStringLiteral("%1 COLLATE NOCASE IN (%2) AND %1 = ").arg(lhs, literals.join(QStringLiteral(", ")))},
            param,
            Tok{Tok::Op, QStringLiteral(" COLLATE ") + QLatin1String(CollationName)},
            Tok{Tok::Op, QStringLiteral(")")},
        };
        t.erase(t.begin() + ptrdiff_t(lb), t.begin() + ptrdiff_t(p + 1));
        t.insert(t.begin() + ptrdiff_t(lb), with.begin(), with.end());
        i = lb + with.size() - 1;
        return true;
    }

    void addComparisonCollations()
    {
        for (size_t i = 0; i < t.size(); ++i) {
            const Tok& k = t[i];
            if (k.kind == Tok::Op && isComparison(k)) {
                // Assignments of UPDATE ... SET a = b are no comparisons.
                if (k.text == QLatin1String("=") && inSetClause(i)) continue;
                // On success the comparison is finished and i already stands on its last token.
                if (k.text == QLatin1String("=") && rewriteIndexedEquality(i)) continue;
                const size_t e = primaryEnd(i + 1);
                const Coll c =
                    operandCollation(i + 1, e, k.text == QLatin1String("=") || k.text == QLatin1String("=="));
                // The collation goes after the right operand; an explicit COLLATE on either side
                // rules the comparison in SQLite.
                insertAfter(e, c);
                continue;
            }
            if (isWord(k, "BETWEEN")) rewriteBetween(i);
        }
    }

    // The value of a one-token literal bound, for ordering two of them; nullopt for anything else.
    std::optional<QVariant> literalValue(size_t b, size_t e) const
    {
        b = skipSpace(b);
        // A negative number is two tokens and gives no value here; its bounds then go through
        // min() and max(), which give the same rows.
        if (e != b + 1) return std::nullopt;
        const Tok& k = t[b];
        if (k.kind == Tok::Number) return QVariant(k.text.toDouble());
        if (k.kind == Tok::Date || k.kind == Tok::Text)
            return QVariant(textOf(k));
        return std::nullopt;
    }

    // "x Between a And b" holds the rows between the two bounds whichever comes first, as in Jet:
    // literal bounds are put in order here, others through min() and max() (their parameters
    // numbered, since each is written twice). i: the BETWEEN token; left on the last token written.
    void rewriteBetween(size_t& i)
    {
        const size_t b1 = i + 1, e1 = primaryEnd(b1);
        const size_t a = skipSpace(e1);
        // Without the AND this is no complete Between; it is left for the engine to reject.
        if (a >= t.size() || !isWord(t[a], "AND")) return;
        const size_t b2 = a + 1, e2 = primaryEnd(b2);
        Coll c = operandCollation(b1, e1, false);
        // Either bound can ask for a text order: if the first is Null or a number, the second
        // decides.
        if (c == Coll::None) c = operandCollation(b2, e2, false);
        std::vector<Tok> low(t.begin() + ptrdiff_t(skipSpace(b1)), t.begin() + ptrdiff_t(e1));
        std::vector<Tok> high(t.begin() + ptrdiff_t(skipSpace(b2)), t.begin() + ptrdiff_t(e2));
        std::vector<Tok> with;
        const auto v1 = literalValue(b1, e1), v2 = literalValue(b2, e2);
        if (v1 && v2 && v1->typeId() == v2->typeId()) {
            // The bounds must be ordered as the engine will compare them: numbers by value, text
            // in the layer's order, and dates as plain text, which their stored form puts in order
            // of time. "Between 10 And 5" becomes "Between 5 AND 10".
            const bool swapped = v1->typeId() == QMetaType::Double ? v1->toDouble() > v2->toDouble()
                                 : c == Coll::Jet ? CompareText(v1->toString(), v2->toString()) > 0
                                                  : v1->toString() > v2->toString();
            if (swapped) std::swap(low, high);
            auto bound = [&](const std::vector<Tok>& b) {
                with.push_back({Tok::Space, QStringLiteral(" ")});
                with.insert(with.end(), b.begin(), b.end());
                if (c != Coll::None) with.push_back({Tok::Op, collate(c)});
            };
            bound(low);
            with.push_back({Tok::Op, QStringLiteral(" AND")});
            bound(high);
        } else {
            for (std::vector<Tok>* b : {&low, &high})
                for (Tok& k : *b)
                    if (k.kind == Tok::Param) k.text = QStringLiteral("?%1").arg(k.param + 1);
            auto pick = [&](const char* function) {
                with.push_back({Tok::Op, QStringLiteral(" %1(").arg(QLatin1String(function))});
                with.insert(with.end(), low.begin(), low.end());
                // The collation inside decides which bound min() or max() picks, and the one after
                // the call decides how x is compared with the result.
                if (c != Coll::None) with.push_back({Tok::Op, collate(c)});
                with.push_back({Tok::Op, QStringLiteral(", ")});
                with.insert(with.end(), high.begin(), high.end());
                if (c != Coll::None) with.push_back({Tok::Op, collate(c)});
                with.push_back({Tok::Op, QStringLiteral(")")});
                if (c != Coll::None) with.push_back({Tok::Op, collate(c)});
            };
            pick("min");
            with.push_back({Tok::Op, QStringLiteral(" AND")});
            pick("max");
        }
        t.erase(t.begin() + ptrdiff_t(b1), t.begin() + ptrdiff_t(e2));
        t.insert(t.begin() + ptrdiff_t(b1), with.begin(), with.end());
        i = b1 + with.size() - 1;
    }

    // True when token i lies in the SET list of an UPDATE statement.
    bool inSetClause(size_t i) const
    {
        // Reads backwards from i to the nearest SET, WHERE, ON or HAVING on the same level. Closed
        // groups on the way are passed over. A token inside parentheses never returns to depth 0,
        // so in "SET a = IIf(b = 1, 2, 3)" the inner "=" counts as a comparison.
        int depth = 0;
        for (size_t j = i; j-- > 0;) {
            if (isOp(t[j], ")"))
                ++depth;
            else if (isOp(t[j], "("))
                --depth;
            if (depth != 0) continue;
            if (isWord(t[j], "WHERE") || isWord(t[j], "ON") || isWord(t[j], "HAVING")) return false;
            if (isWord(t[j], "SET")) return true;
        }
        return false;
    }

    // After each item of ORDER BY and GROUP BY.
    void addOrderCollations()
    {
        for (size_t i = 0; i < t.size(); ++i) {
            if (!(isWord(t[i], "ORDER") || isWord(t[i], "GROUP"))) continue;
            size_t j = skipSpace(i + 1);
            if (j >= t.size() || !isWord(t[j], "BY")) continue;
            size_t itemStart = j + 1;
            int depth = 0;
            size_t k = itemStart;
            // Adds the collation at the end of the item and returns how many tokens went in, so
            // that the caller can move k and keep it on the token it was reading.
            auto finishItem = [&](size_t end) {
                // end: index of the token that ends the item (',', ASC/DESC, clause end)
                size_t b = skipSpace(itemStart);
                size_t last = end;
                while (last > b && t[last - 1].kind == Tok::Space)
                    --last;
                if (b >= last) return size_t(0);
                // A bare number names a result column by its place and is left as it is.
                if (last - b == 1 && t[b].kind == Tok::Number) return size_t(0);
                t.insert(t.begin() + ptrdiff_t(last), Tok{Tok::Op, collate(Coll::Jet)});
                return size_t(1);
            };
            for (; k < t.size(); ++k) {
                if (isOp(t[k], "("))
                    ++depth;
                else if (isOp(t[k], ")")) {
                    // A closing parenthesis that was not opened in the list ends the subquery it
                    // stands in, and the list with it.
                    if (depth == 0) break;
                    --depth;
                }
                if (depth > 0) continue;
                // Commas within a call's parentheses do not come this far, so Left(a, 3) is one
                // item.
                if (isOp(t[k], ",")) {
                    k += finishItem(k);
                    itemStart = k + 1;
                    continue;
                }
                if (isWord(t[k], "ASC") || isWord(t[k], "DESC")) {
                    // The collation has to stand before the direction: "a COLLATE ... DESC".
                    k += finishItem(k);
                    // skip to the next comma or the clause end
                    itemStart = t.size();
                    continue;
                }
                if (isWord(t[k], "LIMIT") || isWord(t[k], "HAVING") || isWord(t[k], "UNION") || isWord(t[k], "ORDER") ||
                    isOp(t[k], ";"))
                    break;
            }
            // The last item when it has no ASC or DESC. After one of those itemStart is the end of
            // the list, which marks the item as done.
            if (itemStart < t.size()) k += finishItem(k);
            i = k;
        }
    }

    void rewriteDistinct()
    {
        // Only the outermost SELECT DISTINCT.
        size_t s = skipSpace(0);
        // Statements that do not begin with SELECT DISTINCT are left untouched.
        if (s >= t.size() || !isWord(t[s], "SELECT")) return;
        size_t d = skipSpace(s + 1);
        if (d >= t.size() || !isWord(t[d], "DISTINCT")) return;
        // Select list up to FROM at depth 0.
        size_t from = t.size();
        int depth = 0;
        bool hasOrder = false;
        for (size_t i = d + 1; i < t.size(); ++i) {
            if (isOp(t[i], "("))
                ++depth;
            else if (isOp(t[i], ")"))
                --depth;
            else if (depth == 0 && from == t.size() && isWord(t[i], "FROM"))
                from = i;
            else if (depth == 0 && from != t.size() && isWord(t[i], "ORDER"))
                hasOrder = true;
        }
        // Split the items.
        std::vector<std::pair<size_t, size_t>> items;
        size_t b = d + 1;
        depth = 0;
        // Runs up to from itself, so that the last item, which has no comma after it, is closed as
        // well. Without a FROM that is the end of the list, and i == from is tested before t[i] is
        // read.
        for (size_t i = d + 1; i <= from; ++i) {
            if (i < from && isOp(t[i], "("))
                ++depth;
            else if (i < from && isOp(t[i], ")"))
                --depth;
            if (i == from || (depth == 0 && isOp(t[i], ","))) {
                items.push_back({b, i});
                b = i + 1;
            }
        }
        // Built apart and moved in at the end, because items holds indexes into the list as it
        // was.
        std::vector<Tok> rebuilt(t.begin(), t.begin() + ptrdiff_t(d + 1));
        int count = 0;
        bool star = false;
        for (size_t n = 0; n < items.size(); ++n) {
            auto [ib, ie] = items[n];
            size_t first = skipSpace(ib), last = ie;
            while (last > first && t[last - 1].kind == Tok::Space)
                --last;
            if (n > 0) rebuilt.push_back({Tok::Op, QStringLiteral(",")});
            rebuilt.push_back({Tok::Space, QStringLiteral(" ")});
            ++count;
            // A star stands for a number of columns not known here, so no ORDER BY by place can be
            // written for it.
            if (last - first == 1 && isOp(t[first], "*")) star = true;
            // An item with an alias ("expr AS name") or a star is kept as it is.
            bool aliased = false;
            for (size_t i = first; i < last; ++i)
                if (isWord(t[i], "AS")) aliased = true;
            // A name, qualified or not, with nothing else around it. Calls and expressions are
            // copied without a collation.
            const bool plainName = last > first && (t[last - 1].kind == Tok::Word || t[last - 1].kind == Tok::Name) &&
                                   primaryEnd(first) == last && !isOp(t[last - 1], "*");
            for (size_t i = first; i < last; ++i)
                rebuilt.push_back(t[i]);
            if (!aliased && plainName && !(last - first >= 2 && isOp(t[last - 2], "."))) {
                // With the collation DISTINCT takes "Ana" and "ANA" as one value. It also makes
                // the column an expression, so AS gives it back its name for callers that read by
                // field name: nombre becomes nombre COLLATE ... AS nombre.
                rebuilt.push_back({Tok::Op, collate(Coll::Jet)});
                rebuilt.push_back({Tok::Op, QStringLiteral(" AS ")});
                rebuilt.push_back(t[last - 1]);
            } else if (!aliased && plainName) {
                rebuilt.push_back({Tok::Op, collate(Coll::Jet)});
                rebuilt.push_back({Tok::Op, QStringLiteral(" AS ")});
                rebuilt.push_back(t[last - 1]);
            }
        }
        rebuilt.push_back({Tok::Space, QStringLiteral(" ")});
        rebuilt.insert(rebuilt.end(), t.begin() + ptrdiff_t(from), t.end());
        t = std::move(rebuilt);
        // Without an order of its own the result is sorted by its columns from left to right: two
        // columns give ORDER BY 1, 2.
        if (!hasOrder && !star && count > 0) {
            // A closing semicolon has to go first, or the clause would stand after the end of the
            // statement.
            while (!t.empty() && (t.back().kind == Tok::Space || isOp(t.back(), ";")))
                t.pop_back();
            QString order = QStringLiteral(" ORDER BY ");
            for (int i = 1; i <= count; ++i)
                order += (i > 1 ? QStringLiteral(", ") : QString()) + QString::number(i);
            t.push_back({Tok::Op, order});
        }
    }

    // Jet's "DELETE * FROM t" and "DELETE t.* FROM t".
    void rewriteDeleteStar()
    {
        size_t s = skipSpace(0);
        if (s >= t.size() || !isWord(t[s], "DELETE")) return;
        size_t i = skipSpace(s + 1);
        size_t from = i;
        while (from < t.size() && !isWord(t[from], "FROM"))
            ++from;
        // Removes what stands between DELETE and FROM. "DELETE FROM t" has nothing there, and a
        // statement without FROM is not changed.
        if (from < t.size() && from > i) t.erase(t.begin() + ptrdiff_t(i), t.begin() + ptrdiff_t(from));
    }
};

} // namespace

// With params the result may depend on their values and types, so it belongs to that set of
// values. With null, parameters are compared in the layer's collation. Throws VbError when the
// statement cannot be cut into tokens.
QString Translate(const QString& jet, const QVariantList* params, const QSet<QString>* yesNoFields)
{
    return Translator(tokenize(jet), params, yesNoFields).run();
}

} // namespace dao::detail

namespace dao {

QString TranslateJetSql(const QString& jet, const QStringList& yesNoFields)
{
    QSet<QString> lower;
    // Lower case, because compareYesNoAsJet looks names up that way.
    for (const QString& f : yesNoFields)
        lower.insert(f.toLower());
    return detail::Translate(jet, nullptr, &lower);
}

// Compiles the pattern on each call, so a loop over many texts does better with one LikePattern.
// An unclosed "[" throws SyntaxError.
bool JetLike(const QString& text, const QString& pattern) { return detail::LikePattern(pattern).matches(text); }

// Makes a text match itself inside a pattern by putting the special characters in a set of one:
// "50*" becomes "50[*]". A "]" needs nothing, since it has a meaning only after an open "[".
QString LikeEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

// The same order as the collation in SQL, so lists sorted in memory agree with sorted queries. 0
// means equal but for case; an accent still makes a difference.
int CompareText(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return detail::CompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

QString FoldCase(const QString& text)
{
    QString out;
    // Goes by code points, not by QChar, so a surrogate pair is folded as one character. "ÑU"
    // gives "ñu": accents stay.
    for (char32_t c : text.toUcs4())
        out += QString::fromUcs4(std::array<char32_t, 1>{detail::FoldChar(c)}.data(), 1);
    return out;
}

} // namespace dao
