/*
 * Turns bytes written in the code pages of an RTF file into Unicode text. A font's charset number
 * is mapped to a page, and bytes are then converted singly or in runs. Single-byte pages are
 * looked up in included tables, with Symbol and Windows-1252 handled apart. Double-byte pages go
 * to Qt's QStringDecoder, so their bytes have to arrive as one run: a lead byte decoded alone
 * loses its partner.
 */
#include "platform/ui/rtfcodepages.h"

#include "platform/sys/cp1252.h"

#include <QStringDecoder>
#include <array>
#include <unordered_map>

namespace rtf {
namespace {
// One single-byte page. high holds the characters of bytes 0x80 to 0xFF, so byte 0xE0 is at index
// 0x60; the lower half is ASCII and isn't stored.
struct PageTable {
    int codePage;
    char16_t high[128];
};
const PageTable kTables[] = {
#include "platform/ui/rtfcodepages_tables.inc"
};

// Null means the page has no table; AppendByte then tries the double-byte pages and falls back to
// Windows-1252.
const PageTable* TableOf(int codePage)
{
    for (const PageTable& t : kTables)
        if (t.codePage == codePage) return &t;
    return nullptr;
}

// The Symbol font's glyphs as Unicode characters (codes 32-255).
char16_t SymbolChar(unsigned char c)
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        // Codes below 128 start as ASCII and the rest as U+FFFD, then the lists below overwrite
        // them. A code in no list keeps its start value: '1' stays '1', and 0xE6 gives U+FFFD.
        for (int i = 0; i < 256; ++i)
            t[i] = char16_t(i < 128 ? i : 0xFFFD);
        // In the order of the Latin letters: index 2 is 'C', which Symbol shows as chi.
        const char16_t upper[26] = {u'Α', u'Β', u'Χ', u'Δ', u'Ε', u'Φ', u'Γ', u'Η', u'Ι', u'ϑ', u'Κ', u'Λ', u'Μ',
                                    u'Ν', u'Ο', u'Π', u'Θ', u'Ρ', u'Σ', u'Τ', u'Υ', u'ς', u'Ω', u'Ξ', u'Ψ', u'Ζ'};
        const char16_t lower[26] = {u'α', u'β', u'χ', u'δ', u'ε', u'φ', u'γ', u'η', u'ι', u'ϕ', u'κ', u'λ', u'μ',
                                    u'ν', u'ο', u'π', u'θ', u'ρ', u'σ', u'τ', u'υ', u'ϖ', u'ω', u'ξ', u'ψ', u'ζ'};
        for (int i = 0; i < 26; ++i) {
            t['A' + i] = upper[i];
            t['a' + i] = lower[i];
        }
        const std::pair<int, char16_t> other[] = {
            {0x22, u'∀'}, {0x24, u'∃'},  {0x27, u'∋'}, {0x2A, u'∗'}, {0x2D, u'−'}, {0x40, u'≅'}, {0x5C, u'∴'},
            {0x5E, u'⊥'}, {0x7E, u'∼'},  {0xA0, u'€'}, {0xA1, u'ϒ'}, {0xA2, u'′'}, {0xA3, u'≤'}, {0xA4, u'⁄'},
            {0xA5, u'∞'}, {0xA6, u'ƒ'},  {0xA7, u'♣'}, {0xA8, u'♦'}, {0xA9, u'♥'}, {0xAA, u'♠'}, {0xAB, u'↔'},
            {0xAC, u'←'}, {0xAD, u'↑'},  {0xAE, u'→'}, {0xAF, u'↓'}, {0xB0, u'°'}, {0xB1, u'±'}, {0xB2, u'″'},
            {0xB3, u'≥'}, {0xB4, u'×'},  {0xB5, u'∝'}, {0xB6, u'∂'}, {0xB7, u'•'}, {0xB8, u'÷'}, {0xB9, u'≠'},
            {0xBA, u'≡'}, {0xBB, u'≈'},  {0xBC, u'…'}, {0xC0, u'ℵ'}, {0xC1, u'ℑ'}, {0xC2, u'ℜ'}, {0xC3, u'℘'},
            {0xC4, u'⊗'}, {0xC5, u'⊕'},  {0xC6, u'∅'}, {0xC7, u'∩'}, {0xC8, u'∪'}, {0xC9, u'⊃'}, {0xCA, u'⊇'},
            {0xCB, u'⊄'}, {0xCC, u'⊂'},  {0xCD, u'⊆'}, {0xCE, u'∈'}, {0xCF, u'∉'}, {0xD0, u'∠'}, {0xD1, u'∇'},
            {0xD2, u'®'}, {0xD3, u'©'},  {0xD4, u'™'}, {0xD5, u'∏'}, {0xD6, u'√'}, {0xD7, u'⋅'}, {0xD8, u'¬'},
            {0xD9, u'∧'}, {0xDA, u'∨'},  {0xDB, u'⇔'}, {0xDC, u'⇐'}, {0xDD, u'⇑'}, {0xDE, u'⇒'}, {0xDF, u'⇓'},
            {0xE0, u'◊'}, {0xE1, u'〈'}, {0xE2, u'®'}, {0xE3, u'©'}, {0xE4, u'™'}, {0xE5, u'∑'}, {0xF1, u'〉'},
            {0xF2, u'∫'}};
        for (const auto& [code, ch] : other)
            t[code] = ch;
        t[0x60] = u'‾';
        return t;
    }();
    return table[c];
}
} // namespace

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return kSymbolCodePage;
    case 77: return 10000;
    case 78: return 10001;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // 1 (default charset) and unknown ones
    }
}

bool IsDoubleBytePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

// Symbol is tested before the ASCII shortcut because its codes below 0x80 include Greek letters:
// 0x61 gives alpha there and 'a' in the other pages.
void AppendByte(QString& out, unsigned char byte, int codePage)
{
    if (codePage == kSymbolCodePage) {
        out.append(QChar(SymbolChar(byte)));
        return;
    }
    if (byte < 0x80) {
        out.append(QChar(byte));
        return;
    }
    if (codePage == 1252 || codePage == 0) {
        out.append(Cp1252Char(byte));
        return;
    }
    if (const PageTable* t = TableOf(codePage)) {
        out.append(QChar(t->high[byte - 0x80]));
        return;
    }
    // A lone byte of a double-byte page. DecodeBytes handles these pages without coming back here,
    // so the two functions don't call each other in a circle.
    if (IsDoubleBytePage(codePage)) {
        out.append(DecodeBytes(QByteArray(1, char(byte)), codePage));
        return;
    }
    // A code page without a table is read as Windows-1252.
    out.append(Cp1252Char(byte));
}

QString DecodeBytes(const QByteArray& bytes, int codePage)
{
    if (!IsDoubleBytePage(codePage)) {
        QString out;
        out.reserve(bytes.size());
        for (char c : bytes)
            AppendByte(out, static_cast<unsigned char>(c), codePage);
        return out;
    }
    const QByteArray name = "windows-" + QByteArray::number(codePage);
    // The converters' names for these pages; 1361 is tried as windows-1361. name must outlive
    // known, which may point into it.
    const char* known = codePage == 932   ? "Shift_JIS"
                        : codePage == 936 ? "GBK"
                        : codePage == 949 ? "EUC-KR"
                        : codePage == 950 ? "Big5"
                                          : name.constData();
    QStringDecoder decoder(known);
    if (decoder.isValid()) {
        QString text = decoder.decode(bytes);
        // One bad sequence sends the whole run to the fallback below, not just the bad bytes.
        if (!decoder.hasError()) return text;
    }
    // No converter for the page: keep ASCII, mark the rest.
    QString out;
    // For the bytes 83 41 this gives U+FFFD and then 'A'.
    for (char c : bytes)
        out.append(static_cast<unsigned char>(c) < 0x80 ? QChar(c) : QChar(0xFFFD));
    return out;
}
} // namespace rtf
