#pragma once
// Internal to the database layer: the text rules on UTF-8 bytes as the storage engine hands
// them over, and the translation with knowledge of bound parameters.
#include <QSet>
#include <QString>
#include <QVariantList>
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace dao::detail {

// Spanish case-insensitive order on UTF-8 (see CompareText).
int CompareUtf8(const char* a, int na, const char* b, int nb);
// Appends to out a key of the text whose byte order (memcmp, then the shorter first) is
// CompareUtf8's.
void AppendSortKeyUtf8(std::vector<char>& out, const char* s, int n);

// A compiled Jet LIKE pattern.
class LikePattern {
public:
    explicit LikePattern(const QString& pattern);
    bool matches(const QString& text) const;
    bool matchesUtf8(const char* text, int n) const;

private:
    struct Token {
        enum Kind : uint8_t { Char, Any, Digit, Star, Set } kind = Char;
        bool negated = false;
        char32_t ch = 0;
        std::vector<char32_t> chars;                       // folded members of a set
        std::vector<std::pair<uint64_t, uint64_t>> ranges; // order keys of a set's ranges
        std::bitset<256> low;                              // the answer for folded characters below 256
        std::array<bool, 256> lead{};                      // UTF-8 bytes that can begin a matching character
    };
    bool matchOne(const Token& t, char32_t c) const { return c < 256 ? t.low[c] : tokenMatches(t, c); }
    bool tokenMatches(const Token& t, char32_t folded) const;
    bool run(const char32_t* text, size_t n) const;
    std::vector<Token> m_tokens;
};

// The length in UTF-16 units (VB's Len) of well-formed UTF-8, counted without decoding it; -1
// for bytes that are not well-formed.
int utf16Length(const unsigned char* p, const unsigned char* end);

// Case folding of one code point (accents kept).
char32_t FoldChar(char32_t c);

// Translation with the values of "?" parameters known (an "= ?" bound to ASCII text can use
// a case-insensitive index) and the database's Yes/No fields (lower case). Both may be null.
QString Translate(const QString& jet, const QVariantList* params, const QSet<QString>* yesNoFields = nullptr);

// A name as the engine's SQL writes it ("a ""b""", or a bare name) as it is.
inline QString Unquoted(const QString& name)
{
    if (!name.startsWith(QLatin1Char('"'))) return name;
    return name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
}

// Name of the collation the translation writes.
inline constexpr const char* CollationName = "JETES";

} // namespace dao::detail
