/*
 * Reads RTF bytes into a Qt text document through a cursor. One pass walks the bytes: braces push
 * and pop groups holding the character, paragraph and destination state, control words change the
 * top group, and text goes by its destination to the document, a font name, a field instruction or
 * picture data. Text is held back until its format changes, and double-byte characters until their
 * run ends, so both buffers have to be flushed before the state they depend on changes. The entry
 * points at the end either insert into a document or replace its contents.
 */
#include "platform/ui/rtfreader.h"

#include "platform/sys/cp1252.h"
#include "platform/ui/rtfcodepages.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <atomic>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf {
namespace {

// Deeper groups are still balanced but read with their parent's state.
constexpr int kMaxDepth = 200;
// Bytes kept of one picture. Hex digits beyond it are dropped, and a \bin block that would pass it
// is left out as a whole.
constexpr int kMaxPictureBytes = 64 * 1024 * 1024;
// Pixels of the PNG and JPEG pictures one read decodes; the pictures beyond are kept unshown.
constexpr qint64 kMaxShownPixels = 64LL * 1024 * 1024;

enum class Dest : unsigned char { Text, FontTable, ColorTable, Picture, FieldInst, ShapeName, Ignore };

enum class Kw : unsigned char {
    Unknown,
    Rtf,
    Ansi,
    AnsiCpg,
    Mac,
    Pc,
    Pca,
    Deff,
    Uc,
    U,
    Bin,
    FontTable,
    ColorTable,
    Red,
    Green,
    Blue,
    F,
    AssocFont,
    FCharset,
    Cpg,
    Plain,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Fs,
    Cf,
    Cb,
    Highlight,
    Super,
    Sub,
    NoSuperSub,
    V,
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Par,
    Line,
    Tab,
    Sect,
    Page,
    Cell,
    Row,
    NestCell,
    NestRow,
    EmDash,
    EnDash,
    EmSpace,
    EnSpace,
    QmSpace,
    Bullet,
    LQuote,
    RQuote,
    LDblQuote,
    RDblQuote,
    Zwj,
    Zwnj,
    Pict,
    PngBlip,
    JpegBlip,
    OtherBlip,
    PicW,
    PicH,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    Field,
    FldInst,
    FldRslt,
    Upr,
    Ud,
    ShpPict,
    Shp,
    ShpInst,
    ShpRslt,
    ShapeProperty,
    ShapePropertyName,
    ShapePropertyValue,
    SkipDest,
    Chftn,
};

// Built on the first call and kept. The keys are views of string literals, which live as long as
// the program, so a word added here has to be a literal too. Lookup minds case: \B is not \b.
const std::unordered_map<std::string_view, Kw>& Keywords()
{
    static const std::unordered_map<std::string_view, Kw> map = [] {
        std::unordered_map<std::string_view, Kw> m{{"rtf", Kw::Rtf},
                                                   {"ansi", Kw::Ansi},
                                                   {"ansicpg", Kw::AnsiCpg},
                                                   {"mac", Kw::Mac},
                                                   {"pc", Kw::Pc},
                                                   {"pca", Kw::Pca},
                                                   {"deff", Kw::Deff},
                                                   {"uc", Kw::Uc},
                                                   {"u", Kw::U},
                                                   {"bin", Kw::Bin},
                                                   {"fonttbl", Kw::FontTable},
                                                   {"colortbl", Kw::ColorTable},
                                                   {"red", Kw::Red},
                                                   {"green", Kw::Green},
                                                   {"blue", Kw::Blue},
                                                   {"f", Kw::F},
                                                   {"af", Kw::AssocFont},
                                                   {"fcharset", Kw::FCharset},
                                                   {"cpg", Kw::Cpg},
                                                   {"plain", Kw::Plain},
                                                   {"b", Kw::B},
                                                   {"i", Kw::I},
                                                   {"ul", Kw::Ul},
                                                   {"uld", Kw::Ul},
                                                   {"uldb", Kw::Ul},
                                                   {"ulw", Kw::Ul},
                                                   {"uldash", Kw::Ul},
                                                   {"uldashd", Kw::Ul},
                                                   {"uldashdd", Kw::Ul},
                                                   {"ulwave", Kw::Ul},
                                                   {"ulth", Kw::Ul},
                                                   {"ulhwave", Kw::Ul},
                                                   {"ululdbwave", Kw::Ul},
                                                   {"ulnone", Kw::UlNone},
                                                   {"strike", Kw::Strike},
                                                   {"striked", Kw::Strike},
                                                   {"fs", Kw::Fs},
                                                   {"cf", Kw::Cf},
                                                   {"cb", Kw::Cb},
                                                   {"chcbpat", Kw::Cb},
                                                   {"highlight", Kw::Highlight},
                                                   {"super", Kw::Super},
                                                   {"sub", Kw::Sub},
                                                   {"nosupersub", Kw::NoSuperSub},
                                                   {"v", Kw::V},
                                                   {"pard", Kw::Pard},
                                                   {"ql", Kw::Ql},
                                                   {"qc", Kw::Qc},
                                                   {"qr", Kw::Qr},
                                                   {"qj", Kw::Qj},
                                                   {"li", Kw::Li},
                                                   {"ri", Kw::Ri},
                                                   {"fi", Kw::Fi},
                                                   {"sb", Kw::Sb},
                                                   {"sa", Kw::Sa},
                                                   {"par", Kw::Par},
                                                   {"line", Kw::Line},
                                                   {"tab", Kw::Tab},
                                                   {"sect", Kw::Sect},
                                                   {"page", Kw::Page},
                                                   {"cell", Kw::Cell},
                                                   {"row", Kw::Row},
                                                   {"nestcell", Kw::NestCell},
                                                   {"nestrow", Kw::NestRow},
                                                   {"emdash", Kw::EmDash},
                                                   {"endash", Kw::EnDash},
                                                   {"emspace", Kw::EmSpace},
                                                   {"enspace", Kw::EnSpace},
                                                   {"qmspace", Kw::QmSpace},
                                                   {"bullet", Kw::Bullet},
                                                   {"lquote", Kw::LQuote},
                                                   {"rquote", Kw::RQuote},
                                                   {"ldblquote", Kw::LDblQuote},
                                                   {"rdblquote", Kw::RDblQuote},
                                                   {"zwj", Kw::Zwj},
                                                   {"zwnj", Kw::Zwnj},
                                                   {"pict", Kw::Pict},
                                                   {"pngblip", Kw::PngBlip},
                                                   {"jpegblip", Kw::JpegBlip},
                                                   {"emfblip", Kw::OtherBlip},
                                                   {"wmetafile", Kw::OtherBlip},
                                                   {"macpict", Kw::OtherBlip},
                                                   {"dibitmap", Kw::OtherBlip},
                                                   {"wbitmap", Kw::OtherBlip},
                                                   {"pmmetafile", Kw::OtherBlip},
                                                   {"picw", Kw::PicW},
                                                   {"pich", Kw::PicH},
                                                   {"picwgoal", Kw::PicWGoal},
                                                   {"pichgoal", Kw::PicHGoal},
                                                   {"picscalex", Kw::PicScaleX},
                                                   {"picscaley", Kw::PicScaleY},
                                                   {"field", Kw::Field},
                                                   {"fldinst", Kw::FldInst},
                                                   {"fldrslt", Kw::FldRslt},
                                                   {"upr", Kw::Upr},
                                                   {"ud", Kw::Ud},
                                                   {"shppict", Kw::ShpPict},
                                                   {"shp", Kw::Shp},
                                                   {"shpinst", Kw::ShpInst},
                                                   {"shprslt", Kw::ShpRslt},
                                                   {"sp", Kw::ShapeProperty},
                                                   {"sn", Kw::ShapePropertyName},
                                                   {"sv", Kw::ShapePropertyValue},
                                                   {"chftn", Kw::Chftn}};
        // Destinations whose content is no note text.
        for (const char* word : {"stylesheet",
                                 "info",
                                 "header",
                                 "headerl",
                                 "headerr",
                                 "headerf",
                                 "footer",
                                 "footerl",
                                 "footerr",
                                 "footerf",
                                 "footnote",
                                 "annotation",
                                 "pn",
                                 "pntxta",
                                 "pntxtb",
                                 "listtable",
                                 "listoverridetable",
                                 "revtbl",
                                 "rsidtbl",
                                 "xe",
                                 "tc",
                                 "txe",
                                 "rxe",
                                 "filetbl",
                                 "colorschememapping",
                                 "themedata",
                                 "latentstyles",
                                 "datastore",
                                 "generator",
                                 "nonshppict",
                                 "private",
                                 "pgdsctbl",
                                 "author",
                                 "operator",
                                 "title",
                                 "subject",
                                 "keywords",
                                 "comment",
                                 "doccomm",
                                 "company",
                                 "buptim",
                                 "creatim",
                                 "printim",
                                 "revtim",
                                 "template",
                                 "atnid",
                                 "atnauthor",
                                 "atnicn",
                                 "atnref",
                                 "atntime",
                                 "atrfstart",
                                 "atrfend",
                                 "bkmkstart",
                                 "bkmkend",
                                 "objdata",
                                 "objclass",
                                 "objname",
                                 "docvar",
                                 "xmlnstbl",
                                 "mmathPr",
                                 "fchars",
                                 "lchars",
                                 "pnseclvl",
                                 "listpicture",
                                 "blipuid",
                                 "picprop",
                                 "do",
                                 "expandedcolortbl",
                                 "panose",
                                 "falt",
                                 "fontemb",
                                 "fontfile",
                                 "userprops",
                                 "wgrffmtfilter",
                                 "ftnsep",
                                 "ftnsepc",
                                 "ftncn",
                                 "aftnsep",
                                 "aftnsepc",
                                 "aftncn",
                                 "background"})
            m.emplace(word, Kw::SkipDest);
        return m;
    }();
    return map;
}

// Character properties as the RTF gives them, with fonts, colours and links as numbers into the
// reader's tables. putText compares two states to decide whether a new run of text begins. Sizes
// are in half-points, so 24 is 12 points.
struct CharState {
    int font = -1;
    int assocFont = -1; // \af: the font of the run's other script (bidirectional and East Asian text)
    int halfPoints = 24;
    int color = 0;
    int highlight = 0;
    int link = -1; // field whose hyperlink this text is
    signed char vertical = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    bool operator==(const CharState&) const = default;
};

// The distances are in twips, 1440 to the inch. \pard puts these defaults back.
struct ParaState {
    int align = 0; // 0 left, 1 centre, 2 right, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    bool operator==(const ParaState&) const = default;
};

// State of one open brace level. pushGroup copies the parent's, so changes end with the closing
// brace; star, ownsPict and uprDest belong to a single group and are reset in the copy.
struct Group {
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
    int field = -1;    // innermost field this group belongs to
    bool star = false; // "\*" seen: an unknown destination word skips the group
    bool ownsPict = false;
    bool uprDest = false;
    bool shape = false; // inside a shape's properties: only its picture is read
};

struct FontDef {
    QString name;
    int codePage = 0; // 0: the document's
    // Set once the name has ended at its ';' or with its group; later characters are not added to
    // it.
    bool closed = false;
};

struct Picture {
    QByteArray data;
    qsizetype start = 0; // offset of its \pict
    int kind = 0;        // 0 none, 1 png, 2 jpeg, 3 other
    // First hex digit of a byte still waiting for its second, or -1.
    int nibble = -1;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

struct Field {
    QString inst;
    QString href;
};

// The range is symmetric, leaving out the lowest int, so a parameter can be negated without
// overflow.
int Clamp(long long v)
{
    if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
    return int(v);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

QString UniqueResourceName(const char* prefix)
{
    // One counter for the whole process, so pictures from several reads into the same document get
    // different names and don't replace one another as resources.
    static std::atomic<int> counter{0};
    return QStringLiteral("%1:%2").arg(QLatin1String(prefix)).arg(++counter);
}

// Gives the address in a HYPERLINK instruction, or an empty string for other fields, which then
// get no link. For HYPERLINK "a.htm" \l "top" the first turn sets href to a.htm, the second sets
// anchor to top, and the result is a.htm#top. The turns shorten rest until it is empty; a missing
// closing quote takes what is left.
QString HrefOfInstruction(const QString& inst)
{
    const QString t = inst.trimmed();
    if (!t.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return QString();
    QString rest = t.mid(9).trimmed();
    QString href;
    QString anchor;
    // HYPERLINK "url" [\l "anchor"] ...
    while (!rest.isEmpty()) {
        if (rest.startsWith(QLatin1String("\\l"))) {
            rest = rest.mid(2).trimmed();
            const qsizetype end = rest.startsWith('"') ? rest.indexOf('"', 1) : rest.indexOf(' ');
            anchor = rest.startsWith('"') ? rest.mid(1, end < 0 ? -1 : end - 1) : rest.left(end);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        } else if (rest.startsWith('\\')) {
            const qsizetype end = rest.indexOf(' ');
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
            // A switch may have a quoted argument, such as the tip after \o, which must not
            // replace the address. While no address is known, the quoted string is left for the
            // next turn, which takes it as the address.
            if (rest.startsWith('"') && !href.isEmpty()) {
                const qsizetype q = rest.indexOf('"', 1);
                rest = q < 0 ? QString() : rest.mid(q + 1).trimmed();
            }
        } else if (rest.startsWith('"')) {
            const qsizetype end = rest.indexOf('"', 1);
            href = rest.mid(1, end < 0 ? -1 : end - 1);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        } else {
            const qsizetype end = rest.indexOf(' ');
            href = rest.left(end);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        }
    }
    if (!anchor.isEmpty()) href += '#' + anchor;
    return href;
}

// Parser for one read. It keeps references to the bytes and the cursor, so both have to outlive
// it. run doesn't reset the state, so one Reader serves one call.
class Reader {
public:
    Reader(const QByteArray& data, QTextCursor& cursor)
        : m_data(data.constData()), m_size(data.size()), m_src(data), m_cursor(cursor)
    {}

    ReadResult run();

private:
    Group& top() { return m_groups.back(); }
    void pushGroup();
    void popGroup();
    void skipGroup();
    bool readControlWord(std::string_view& word, bool& hasParam, int& param);
    void controlWord(std::string_view word, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(unsigned char c);
    void putText(QChar c);
    void putText(const QString& s);
    void flushBytes();
    void flushText();
    void endParagraph();
    void finishFontName();
    void finishPicture(qsizetype groupEnd);
    int codePage();
    bool symbolFont();
    bool isSymbolFont(int font) const;
    QTextCharFormat formatOf(const CharState& ch) const;
    QTextBlockFormat blockFormatOf(const ParaState& p) const;
    void emitPendingTab();
    void applyBlockFormat(const ParaState& para);

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    const QByteArray& m_src;
    QTextCursor& m_cursor;

    std::vector<Group> m_groups;
    // Open groups beyond kMaxDepth. They have no entry on the stack, so closing braces are counted
    // off here first.
    int m_overflowDepth = 0;
    bool m_done = false;
    int m_docCodePage = 1252;
    int m_defaultFont = -1;
    int m_skipChars = 0;

    std::unordered_map<int, FontDef> m_fonts;
    int m_fontEntry = -1;
    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    // Tells an entry with a colour from an empty one: black given as \red0\green0\blue0 is set, a
    // bare ';' is not.
    bool m_colorSet = false;
    std::vector<Field> m_fields;
    Picture m_pict;
    bool m_inPict = false;

    // Text not yet in the document. It belongs to m_format, so it has to be flushed before
    // m_format changes.
    QString m_pending;
    CharState m_emitted;
    bool m_emittedValid = false;
    QTextCharFormat m_format;
    QByteArray m_dbcs;
    int m_dbcsPage = 0;
    // A cell has ended and its tab is held back until more follows in the row.
    bool m_pendingTab = false;
    bool m_firstParagraph = true;
    ParaState m_lastPara;
    int m_footnotes = 0;
    qint64 m_pixelsLeft = kMaxShownPixels;
    qsizetype m_wordStart = 0; // offset of the control word being read
    QString m_placeholder;     // resource name of the box shown for unshown pictures
    QString m_shapeProperty;   // name of the shape property being read
    bool m_shapeHasPicture = false; // the current shape's own picture was shown
};

void Reader::pushGroup()
{
    m_skipChars = 0;
    if (int(m_groups.size()) >= kMaxDepth) {
        ++m_overflowDepth;
        return;
    }
    Group g = m_groups.empty() ? Group() : top();
    g.star = false;
    g.ownsPict = false;
    g.uprDest = false;
    m_groups.push_back(g);
}

// Closes overflow groups first, then the one on top. Held-back bytes are decoded while their
// group's font is still in force, and a font name or picture is finished before the entry goes.
// m_pos must already be past the brace, as finishPicture takes it as the end of the picture's
// source.
void Reader::popGroup()
{
    m_skipChars = 0;
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    if (m_groups.empty()) return;
    flushBytes();
    Group& g = top();
    if (g.dest == Dest::FontTable) finishFontName();
    if (g.ownsPict) finishPicture(m_pos);
    if (m_groups.size() == 1) m_lastPara = g.para;
    m_groups.pop_back();
    if (m_groups.empty()) m_done = true;
}

// A paragraph inserted into an existing one keeps that one's format unless the RTF gives its own.
void Reader::applyBlockFormat(const ParaState& para)
{
    const QTextBlockFormat bf = blockFormatOf(para);
    if (m_firstParagraph && bf == QTextBlockFormat()) return;
    m_cursor.setBlockFormat(bf);
}

// Skips the rest of the current group, nested groups and \bin data included.
void Reader::skipGroup()
{
    // The current group is already open, so the count starts at 1. Escaped braces are stepped over
    // as symbols, and \bin data by its length, since raw bytes may hold braces: in \bin3 }}} none
    // of them closes a group.
    int depth = 1;
    while (m_pos < m_size) {
        const char c = m_data[m_pos++];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                // The group was pushed normally; drop it without side effects.
                m_skipChars = 0;
                if (m_overflowDepth > 0)
                    --m_overflowDepth;
                else if (!m_groups.empty()) {
                    // Popping here and not through popGroup keeps the font name open. In
                    // {\f0{\*\panose 02}Arial;} popGroup would close the name while it is still
                    // empty, and Arial would be lost.
                    m_groups.pop_back();
                    if (m_groups.empty()) m_done = true;
                }
                return;
            }
        } else if (c == '\\' && m_pos < m_size) {
            if (IsLetter(m_data[m_pos])) {
                std::string_view word;
                bool hasParam = false;
                int param = 0;
                readControlWord(word, hasParam, param);
                if (word == "bin" && hasParam && param > 0) m_pos += std::min<qsizetype>(param, m_size - m_pos);
            } else {
                ++m_pos;
            }
        }
    }
    // No closing brace was found. The group stays on the stack, which run reports as truncated.
    m_pos = m_size;
}

// At a letter after '\': reads the word, its parameter and the delimiting blank.
bool Reader::readControlWord(std::string_view& word, bool& hasParam, int& param)
{
    const qsizetype start = m_pos;
    while (m_pos < m_size && IsLetter(m_data[m_pos]))
        ++m_pos;
    // A view into the source bytes, cut at 32 letters; m_pos has passed the whole word, so the
    // tail of a longer one doesn't turn into text.
    word = std::string_view(m_data + start, size_t(std::min<qsizetype>(m_pos - start, 32)));
    hasParam = false;
    param = 0;
    bool negative = false;
    // The hyphen is a sign only when a digit follows. In \b-x it stays in place and is read as
    // text.
    if (m_pos < m_size && m_data[m_pos] == '-' && m_pos + 1 < m_size && IsDigit(m_data[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    long long value = 0;
    while (m_pos < m_size && IsDigit(m_data[m_pos])) {
        hasParam = true;
        // Stops adding digits once value reaches ten thousand million, so it can't overflow
        // however long the number is, yet is large enough for Clamp to cut it to the int range.
        if (value < 10'000'000'000LL) value = value * 10 + (m_data[m_pos] - '0');
        ++m_pos;
    }
    param = Clamp(negative ? -value : value);
    // One blank ends the word and isn't text; a second one would be. \fs24 x gives the word fs,
    // the parameter 24 and the text x.
    if (m_pos < m_size && m_data[m_pos] == ' ') ++m_pos;
    return true;
}

// Page for the next byte: the current font's if the font table gave one, else the document's. A
// font number that isn't in the table also gets the document's page.
int Reader::codePage()
{
    const int font = m_groups.empty() ? -1 : top().ch.font;
    auto it = m_fonts.find(font);
    if (it != m_fonts.end() && it->second.codePage != 0) return it->second.codePage;
    return m_docCodePage;
}

bool Reader::symbolFont() { return codePage() == kSymbolCodePage; }

bool Reader::isSymbolFont(int font) const
{
    auto it = m_fonts.find(font);
    return it != m_fonts.end() && it->second.codePage == kSymbolCodePage;
}

// Decodes the waiting double-byte run as one piece. It has to be called before the group, the font
// or the destination changes, as putText uses the state on top of the stack.
void Reader::flushBytes()
{
    if (m_dbcs.isEmpty()) return;
    const QString text = DecodeBytes(m_dbcs, m_dbcsPage);
    m_dbcs.clear();
    putText(text);
}

void Reader::emitPendingTab()
{
    if (!m_pendingTab) return;
    // Cleared first: putText calls back here while the flag is set, and the two would go round
    // without end.
    m_pendingTab = false;
    putText(QChar('\t'));
}

// Sends one character where the group's destination wants it. Text joins the pending run if its
// state equals that of the run; otherwise the old run is flushed under the old format before
// m_emitted and m_format change. Control characters other than the tab are dropped from text.
void Reader::putText(QChar c)
{
    Group& g = top();
    switch (g.dest) {
    case Dest::Text:
        if (c.unicode() < 0x20 && c != '\t') return;
        if (m_pendingTab) emitPendingTab();
        if (!m_emittedValid || !(g.ch == m_emitted)) {
            flushText();
            m_emitted = g.ch;
            m_emittedValid = true;
            m_format = formatOf(g.ch);
        }
        m_pending.append(c);
        return;
    case Dest::FontTable:
        if (c == ';')
            finishFontName();
        else if (m_fontEntry >= 0 && !m_fonts[m_fontEntry].closed)
            m_fonts[m_fontEntry].name.append(c);
        return;
    case Dest::ColorTable:
        if (c == ';') {
            // Each ';' makes one entry. {\colortbl;\red255\green0\blue0;} gives an invalid colour
            // at 0 and red at 1, so \cf1 is red and \cf0 leaves the default.
            m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
        return;
    case Dest::ShapeName:
        if (m_shapeProperty.size() < 64) m_shapeProperty.append(c);
        return;
    case Dest::FieldInst:
        if (g.field >= 0 && m_fields[size_t(g.field)].inst.size() < 4096) m_fields[size_t(g.field)].inst.append(c);
        return;
    case Dest::Picture: {
        // Picture data is hex, two digits to a byte: '4' waits in nibble, and '1' then makes 0x41.
        // Blanks and line ends aren't hex digits and are passed over; a single digit left at the
        // end is dropped.
        const int v = c.unicode() < 128 ? HexValue(char(c.unicode())) : -1;
        if (v < 0 || m_pict.data.size() >= kMaxPictureBytes) return;
        if (m_pict.nibble < 0) {
            m_pict.nibble = v;
        } else {
            m_pict.data.append(char((m_pict.nibble << 4) | v));
            m_pict.nibble = -1;
        }
        return;
    }
    case Dest::Ignore: return;
    }
}

void Reader::putText(const QString& s)
{
    for (QChar c : s)
        putText(c);
}

void Reader::flushText()
{
    if (m_pending.isEmpty()) return;
    m_cursor.insertText(m_pending, m_format);
    m_pending.clear();
}

// Ends the paragraph: its text goes in first, then the format in force at this moment is set on
// the block, then a new block opens with a plain format. So a \qc that comes after the text but
// before the \par still centres it. Outside text no paragraph is made.
void Reader::endParagraph()
{
    flushBytes();
    // The tab of a row's last cell is dropped here: a\cell b\cell\row becomes a, a tab and b.
    m_pendingTab = false;
    if (top().dest != Dest::Text) return;
    flushText();
    applyBlockFormat(top().para);
    m_firstParagraph = false;
    // Brings m_format up to date even without text, so an empty paragraph gets the font in force.
    if (!m_emittedValid || !(top().ch == m_emitted)) {
        m_emitted = top().ch;
        m_emittedValid = true;
        m_format = formatOf(top().ch);
    }
    m_cursor.insertBlock(QTextBlockFormat(), m_format);
}

// Called at the ';', at the next \f and at the end of a font table group, so it may come several
// times for one entry; closed makes the later calls do nothing.
void Reader::finishFontName()
{
    if (m_fontEntry < 0) return;
    FontDef& f = m_fonts[m_fontEntry];
    if (!f.closed) {
        f.name = f.name.trimmed();
        f.closed = true;
        // A font named Symbol without a page of its own uses the Symbol encoding. With \fcharset0
        // it already has 1252 and keeps that.
        if (f.codePage == 0 && f.name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
            f.codePage = kSymbolCodePage;
    }
}

// Builds the Qt format of a state, leaving plain properties unset so that the document's defaults
// show through. Font and colour numbers outside the tables are left out, as are colour 0 and
// entries without a colour. The point size is set in every case: \fs25 gives 12.5 points.
QTextCharFormat Reader::formatOf(const CharState& ch) const
{
    QTextCharFormat f;
    auto it = m_fonts.find(ch.font);
    if (it != m_fonts.end() && !it->second.name.isEmpty()) f.setFontFamilies(QStringList{it->second.name});
    f.setFontPointSize(ch.halfPoints / 2.0);
    if (ch.bold) f.setFontWeight(QFont::Bold);
    if (ch.italic) f.setFontItalic(true);
    if (ch.underline) f.setFontUnderline(true);
    if (ch.strike) f.setFontStrikeOut(true);
    if (ch.color > 0 && size_t(ch.color) < m_colors.size() && m_colors[size_t(ch.color)].isValid())
        f.setForeground(m_colors[size_t(ch.color)]);
    if (ch.highlight > 0 && size_t(ch.highlight) < m_colors.size() && m_colors[size_t(ch.highlight)].isValid())
        f.setBackground(m_colors[size_t(ch.highlight)]);
    if (ch.vertical > 0) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (ch.vertical < 0) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (ch.link >= 0 && size_t(ch.link) < m_fields.size()) {
        f.setAnchor(true);
        f.setAnchorHref(m_fields[size_t(ch.link)].href);
    }
    return f;
}

// Twips become pixels at 96 to the inch: 1440 / 96 = 15, so \li720 gives 48. Distances of 0 stay
// unset, so a plain paragraph equals a default QTextBlockFormat, which applyBlockFormat tests for.
QTextBlockFormat Reader::blockFormatOf(const ParaState& p) const
{
    QTextBlockFormat f;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    if (p.li) f.setLeftMargin(p.li / 15.0);
    if (p.ri) f.setRightMargin(p.ri / 15.0);
    if (p.fi) f.setTextIndent(p.fi / 15.0);
    if (p.sb) f.setTopMargin(p.sb / 15.0);
    if (p.sa) f.setBottomMargin(p.sa / 15.0);
    return f;
}

// Inserts the finished picture, decoded if it is a PNG or JPEG within the pixel budget, else as a
// box that carries its RTF source. popGroup calls this while the picture's own group is still on
// the stack; the group below that one tells whether the picture belongs to text.
void Reader::finishPicture(qsizetype groupEnd)
{
    m_inPict = false;
    if (!m_groups.empty() && m_groups.size() >= 2 && m_groups[m_groups.size() - 2].dest != Dest::Text) return;
    flushText();
    Picture& p = m_pict;
    QImage image;
    const char* format = p.kind == 1 ? "PNG" : p.kind == 2 ? "JPEG" : nullptr;
    bool shown = false;
    if (format) {
        QBuffer buffer(&p.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        // The size comes from the picture's header, so one that is too large is turned down before
        // it is decoded. The budget is shared by one read: an 8000 x 8000 picture takes 64,000,000
        // of 67,108,864 pixels, and a second one becomes a box.
        const QSize size = reader.size();
        const qint64 pixels = qint64(std::max(0, size.width())) * std::max(0, size.height());
        if (pixels > 0 && pixels <= m_pixelsLeft && reader.read(&image)) {
            m_pixelsLeft -= pixels;
            shown = true;
        }
    }
    double w = 0;
    double h = 0;
    // Display size in pixels: from the goal size in twips if both sides are given, else from the
    // decoded image, else from \picw and \pich. With \picwgoal1440 and \picscalex50 the width is
    // 96, then 48.
    if (p.goalw > 0 && p.goalh > 0) {
        w = p.goalw / 15.0;
        h = p.goalh / 15.0;
    } else if (shown) {
        w = image.width();
        h = image.height();
    } else if (p.picw > 0 && p.pich > 0) {
        // Metafiles give their extent in hundredths of a millimetre.
        const bool metric = p.kind == 3;
        w = metric ? p.picw * 96.0 / 2540.0 : p.picw;
        h = metric ? p.pich * 96.0 / 2540.0 : p.pich;
    }
    // The scale is clamped before it is used, so a zero or negative one can't give a negative
    // side; the sides are then kept within 1 to 4000 pixels.
    w = std::clamp(w * std::clamp(p.scalex, 1, 1000) / 100.0, 1.0, 4000.0);
    h = std::clamp(h * std::clamp(p.scaley, 1, 1000) / 100.0, 1.0, 4000.0);
    // Both sides are at the lower limit, as when no size was given: 0 was raised to 1. A visible
    // 32 x 32 is used.
    if (w <= 1 && h <= 1) w = h = 32;

    QTextDocument* doc = m_cursor.document();
    QTextImageFormat f;
    if (shown) {
        const QString name = UniqueResourceName("rtfpict");
        doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        f.setName(name);
        f.setProperty(PictureData, p.data);
        f.setProperty(PictureKind, QString::fromLatin1(p.kind == 1 ? "png" : "jpeg"));
    } else {
        // Kept as read; shown as a grey box drawn at the picture's size (one small image
        // for all of them, whatever sizes the file gives).
        if (m_placeholder.isEmpty()) {
            m_placeholder = UniqueResourceName("rtfobject");
            QImage box(16, 16, QImage::Format_RGB32);
            box.fill(QColor(230, 230, 230));
            QPainter painter(&box);
            painter.setPen(QColor(160, 160, 160));
            painter.drawRect(0, 0, box.width() - 1, box.height() - 1);
            painter.end();
            doc->addResource(QTextDocument::ImageResource, QUrl(m_placeholder), box);
        }
        f.setName(m_placeholder);
        // The picture's own group: from its \pict to the end of the group it opened.
        f.setProperty(OpaqueGroup, '{' + m_src.mid(p.start, groupEnd - p.start));
    }
    f.setWidth(w);
    f.setHeight(h);
    if (p.goalw > 0) f.setProperty(PictureGoalWidth, p.goalw);
    if (p.goalh > 0) f.setProperty(PictureGoalHeight, p.goalh);
    // A picture counts as content of the next cell, so the held-back tab goes in before it.
    if (m_pendingTab) {
        m_pendingTab = false;
        m_pending.append(QChar('\t'));
        flushText();
    }
    m_cursor.insertImage(f);
    if (top().shape) m_shapeHasPicture = true;
    m_emittedValid = false; // the cursor's format now is the image's
    p = Picture();
}

// Takes one byte of text, from the file or from \'xx. Bytes of a double-byte page are gathered
// until something else flushes them. An ASCII byte joins a run already begun, because it may be
// the second half of a character: in Shift_JIS, \'83 followed by A is one katakana letter.
void Reader::textByte(unsigned char c)
{
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    const int cp = codePage();
    if (IsDoubleBytePage(cp) && (c >= 0x80 || !m_dbcs.isEmpty())) {
        if (!m_dbcs.isEmpty() && m_dbcsPage != cp) flushBytes();
        m_dbcs.append(char(c));
        m_dbcsPage = cp;
        return;
    }
    flushBytes();
    if (c < 0x80 && cp != kSymbolCodePage) {
        putText(QChar(c));
        return;
    }
    QString s;
    AppendByte(s, c, cp);
    putText(s);
}

// Handles a backslash followed by a non-letter. While fallback characters are being skipped, a
// symbol counts as one of them. \'xx is left out of that test because textByte counts it once its
// digits have been passed. Nor does it flush the double-byte run, since \'82\'a0 is one character
// split over two symbols.
void Reader::controlSymbol(char c)
{
    if (c != '\'') {
        if (m_skipChars > 0 && c != '*' && c != '\r' && c != '\n') {
            --m_skipChars;
            return;
        }
        flushBytes();
    }
    switch (c) {
    case '\\':
    case '{':
    case '}': putText(QChar(c)); return;
    case '~': putText(QChar(0x00A0)); return;
    case '_': putText(QChar(0x2011)); return;
    case '-': return; // optional hyphen
    case '*': top().star = true; return;
    case '\r':
    case '\n': endParagraph(); return;
    case '\'': {
        int hi = m_pos < m_size ? HexValue(m_data[m_pos]) : -1;
        int lo = m_pos + 1 < m_size ? HexValue(m_data[m_pos + 1]) : -1;
        if (hi < 0) return;
        ++m_pos;
        // A single hex digit is taken as the low half: \'7 before a non-digit gives 0x07.
        if (lo < 0) {
            lo = hi;
            hi = 0;
        } else {
            ++m_pos;
        }
        textByte(static_cast<unsigned char>((hi << 4) | lo));
        return;
    }
    default: return;
    }
}

void Reader::controlWord(std::string_view word, bool hasParam, int param)
{
    Group& g = top();
    auto it = Keywords().find(word);
    const Kw kw = it == Keywords().end() ? Kw::Unknown : it->second;

    if (m_skipChars > 0 && kw != Kw::Bin) {
        // A control word stands for one of the characters skipped after \u.
        --m_skipChars;
        return;
    }
    // Waiting bytes belong to the state before this word, so they are decoded before a font or
    // code page can change.
    flushBytes();

    if (m_inPict) {
        // Inside a picture only its own words count: anything else there (code pages, tables,
        // fields) belongs to the picture's data, which an unknown picture keeps as it is.
        switch (kw) {
        case Kw::Bin:
        case Kw::Pict:
        case Kw::PngBlip:
        case Kw::JpegBlip:
        case Kw::OtherBlip:
        case Kw::PicW:
        case Kw::PicH:
        case Kw::PicWGoal:
        case Kw::PicHGoal:
        case Kw::PicScaleX:
        case Kw::PicScaleY: break;
        default:
            if (g.star) {
                g.star = false;
                skipGroup();
            }
            return;
        }
    }

    // {\*\word ...} marks a destination that a reader may skip. The ones listed here are read;
    // others lose their whole group, even when the word has an entry in the table.
    if (g.star) {
        g.star = false;
        switch (kw) {
        case Kw::FldInst:
        case Kw::FldRslt:
        case Kw::Ud:
        case Kw::ShpPict:
        case Kw::ShpInst: break;
        default: skipGroup(); return;
        }
    }
    const bool on = !hasParam || param != 0;
    CharState& ch = g.ch;
    ParaState& para = g.para;
    switch (kw) {
    case Kw::Unknown:
    case Kw::Rtf: return;
    case Kw::SkipDest: skipGroup(); return;
    case Kw::Ansi: m_docCodePage = 1252; return;
    case Kw::AnsiCpg:
        if (param > 0) m_docCodePage = param;
        return;
    case Kw::Mac: m_docCodePage = 10000; return;
    case Kw::Pc: m_docCodePage = 437; return;
    case Kw::Pca: m_docCodePage = 850; return;
    case Kw::Deff:
        m_defaultFont = param;
        // At the outermost level the default font also becomes the current one, as text may begin
        // without an \f.
        if (m_groups.size() == 1) ch.font = param;
        return;
    case Kw::Uc: g.uc = std::clamp(param, 0, 10); return;
    case Kw::U: {
        flushBytes();
        int code = param;
        if (code < 0) code += 65536;
        if (code >= 0 && code < 65536) {
            // Symbol letters written at their private-use code points, in the run's font or in
            // its associated one (word processors write list bullets so).
            if ((symbolFont() || isSymbolFont(ch.assocFont)) && code >= 0xF020 && code <= 0xF0FF) {
                QString s;
                AppendByte(s, static_cast<unsigned char>(code - 0xF000), kSymbolCodePage);
                putText(s);
            } else {
                putText(QChar(char16_t(code)));
            }
        }
        m_skipChars = g.uc;
        return;
    }
    case Kw::Bin: {
        m_skipChars = 0;
        // Cut to the bytes that are left, so m_pos can't pass the end. The block is stepped over
        // even when it isn't kept, as its raw bytes must not be parsed as RTF.
        const qsizetype n = hasParam && param > 0 ? std::min<qsizetype>(param, m_size - m_pos) : 0;
        if (g.dest == Dest::Picture && m_pict.data.size() + n <= kMaxPictureBytes)
            m_pict.data.append(m_data + m_pos, n);
        m_pos += n;
        return;
    }
    case Kw::FontTable:
        g.dest = Dest::FontTable;
        m_fontEntry = -1;
        return;
    case Kw::ColorTable: g.dest = Dest::ColorTable; return;
    case Kw::Red:
        m_red = std::clamp(param, 0, 255);
        m_colorSet = true;
        return;
    case Kw::Green:
        m_green = std::clamp(param, 0, 255);
        m_colorSet = true;
        return;
    case Kw::Blue:
        m_blue = std::clamp(param, 0, 255);
        m_colorSet = true;
        return;
    case Kw::F:
        // In the font table \f opens an entry, ending the one before it; a number given twice
        // starts afresh. Elsewhere it selects the font.
        if (g.dest == Dest::FontTable) {
            finishFontName();
            m_fontEntry = param;
            m_fonts[param] = FontDef();
        } else {
            ch.font = param;
        }
        return;
    case Kw::AssocFont: ch.assocFont = param; return;
    case Kw::FCharset:
        if (g.dest == Dest::FontTable && m_fontEntry >= 0) m_fonts[m_fontEntry].codePage = CodePageOfCharset(param);
        return;
    case Kw::Cpg:
        if (g.dest == Dest::FontTable && m_fontEntry >= 0 && param > 0) m_fonts[m_fontEntry].codePage = param;
        return;
    case Kw::Plain: {
        // The link comes from the surrounding field, not from character formatting, so \plain must
        // not end it.
        const int link = ch.link;
        ch = CharState();
        ch.font = m_defaultFont;
        ch.link = link;
        return;
    }
    case Kw::B: ch.bold = on; return;
    case Kw::I: ch.italic = on; return;
    case Kw::Ul: ch.underline = on; return;
    case Kw::UlNone: ch.underline = false; return;
    case Kw::Strike: ch.strike = on; return;
    case Kw::Fs: ch.halfPoints = hasParam ? std::clamp(param, 2, 3276) : 24; return;
    case Kw::Cf: ch.color = std::max(0, param); return;
    case Kw::Cb:
    case Kw::Highlight: ch.highlight = std::max(0, param); return;
    case Kw::Super: ch.vertical = on ? 1 : 0; return;
    case Kw::Sub: ch.vertical = on ? -1 : 0; return;
    case Kw::NoSuperSub: ch.vertical = 0; return;
    case Kw::V: ch.hidden = on; return;
    case Kw::Pard: para = ParaState(); return;
    case Kw::Ql: para.align = 0; return;
    case Kw::Qc: para.align = 1; return;
    case Kw::Qr: para.align = 2; return;
    case Kw::Qj: para.align = 3; return;
    case Kw::Li: para.li = std::clamp(param, -31680, 31680); return;
    case Kw::Ri: para.ri = std::clamp(param, -31680, 31680); return;
    case Kw::Fi: para.fi = std::clamp(param, -31680, 31680); return;
    case Kw::Sb: para.sb = std::clamp(param, 0, 31680); return;
    case Kw::Sa: para.sa = std::clamp(param, 0, 31680); return;
    case Kw::Par:
    case Kw::Sect:
    case Kw::Page: endParagraph(); return;
    case Kw::Row:
    case Kw::NestRow: endParagraph(); return;
    case Kw::Cell:
    case Kw::NestCell:
        if (g.dest == Dest::Text) {
            // The tab of the cell before goes in now and this cell's is held back, so empty cells
            // in the middle of a row still give their tabs.
            emitPendingTab();
            m_pendingTab = true;
        }
        return;
    case Kw::Line: putText(QChar(QChar::LineSeparator)); return;
    case Kw::Tab: putText(QChar('\t')); return;
    case Kw::EmDash: putText(QChar(0x2014)); return;
    case Kw::EnDash: putText(QChar(0x2013)); return;
    case Kw::EmSpace: putText(QChar(0x2003)); return;
    case Kw::EnSpace: putText(QChar(0x2002)); return;
    case Kw::QmSpace: putText(QChar(0x2005)); return;
    case Kw::Bullet: putText(QChar(0x2022)); return;
    case Kw::LQuote: putText(QChar(0x2018)); return;
    case Kw::RQuote: putText(QChar(0x2019)); return;
    case Kw::LDblQuote: putText(QChar(0x201C)); return;
    case Kw::RDblQuote: putText(QChar(0x201D)); return;
    case Kw::Zwj: putText(QChar(0x200D)); return;
    case Kw::Zwnj: putText(QChar(0x200C)); return;
    case Kw::Pict:
        // A picture runs from its \pict to the end of the group; at the top level the word is
        // ignored.
        if (m_groups.size() < 2) return;
        // A picture inside another, or in a part that isn't text, is skipped. So is one beyond
        // kMaxDepth, which has no stack entry of its own to hold ownsPict.
        if (m_inPict || g.dest != Dest::Text || m_overflowDepth > 0) {
            skipGroup();
            return;
        }
        m_inPict = true;
        m_pict = Picture();
        m_pict.start = m_wordStart;
        g.dest = Dest::Picture;
        g.ownsPict = true;
        return;
    case Kw::PngBlip:
        if (g.dest == Dest::Picture) m_pict.kind = 1;
        return;
    case Kw::JpegBlip:
        if (g.dest == Dest::Picture) m_pict.kind = 2;
        return;
    case Kw::OtherBlip:
        if (g.dest == Dest::Picture) m_pict.kind = 3;
        return;
    case Kw::PicW: m_pict.picw = std::clamp(param, 0, 1'000'000); return;
    case Kw::PicH: m_pict.pich = std::clamp(param, 0, 1'000'000); return;
    case Kw::PicWGoal: m_pict.goalw = std::clamp(param, 0, 1'000'000); return;
    case Kw::PicHGoal: m_pict.goalh = std::clamp(param, 0, 1'000'000); return;
    case Kw::PicScaleX: m_pict.scalex = param; return;
    case Kw::PicScaleY: m_pict.scaley = param; return;
    case Kw::Field:
        if (m_fields.size() < 100000) {
            m_fields.push_back(Field());
            g.field = int(m_fields.size() - 1);
        }
        return;
    case Kw::FldInst:
        if (g.dest == Dest::Text)
            g.dest = Dest::FieldInst;
        else
            skipGroup();
        return;
    case Kw::FldRslt:
        // The instruction has been gathered by now if \fldinst came first. The link number goes
        // into this group's character state, so nested groups of the result inherit it and it ends
        // with the group.
        if (g.field >= 0 && g.dest != Dest::Ignore) {
            Field& f = m_fields[size_t(g.field)];
            f.href = HrefOfInstruction(f.inst);
            if (!f.href.isEmpty()) ch.link = g.field;
        }
        return;
    case Kw::Upr:
        // ANSI text with a Unicode twin in \ud: read the twin only.
        g.uprDest = true;
        if (g.dest == Dest::Text) g.dest = Dest::Ignore;
        return;
    case Kw::Ud:
        if (m_groups.size() >= 2 && m_groups[m_groups.size() - 2].uprDest) {
            // The destination of the group around \upr.
            g.dest = m_groups.size() >= 3 ? m_groups[m_groups.size() - 3].dest : Dest::Text;
        }
        return;
    case Kw::ShpPict: return;
    case Kw::Shp: m_shapeHasPicture = false; return;
    case Kw::ShpInst:
        // A shape's properties: of them only its picture ("pib") is shown, like any picture.
        if (g.dest != Dest::Text) {
            skipGroup();
            return;
        }
        g.dest = Dest::Ignore;
        g.shape = true;
        return;
    case Kw::ShapeProperty:
        if (!g.shape) skipGroup();
        return;
    case Kw::ShapePropertyName:
        if (!g.shape) {
            skipGroup();
            return;
        }
        g.dest = Dest::ShapeName;
        m_shapeProperty.clear();
        return;
    case Kw::ShapePropertyValue:
        // \sn left the property's name in m_shapeProperty. It is cleared once used, so a later \sv
        // without its own \sn isn't taken for a picture.
        if (!g.shape || m_shapeProperty.trimmed() != QLatin1String("pib")) {
            skipGroup();
            return;
        }
        m_shapeProperty.clear();
        g.dest = Dest::Text;
        return;
    case Kw::ShpRslt:
        // The shape's stand-in for readers that know no shapes: not shown twice.
        if (m_shapeHasPicture) skipGroup();
        return;
    case Kw::Chftn:
        // The footnote's number in the text (the note itself is skipped).
        if (g.dest == Dest::Text) putText(QString::number(++m_footnotes));
        return;
    }
}

// Returns with isRtf false and the document untouched unless the bytes begin with {\rtf after
// blanks. The loop ends when the outermost group closes, so bytes after that are ignored, or when
// the data runs out, which sets truncated; what was read up to there stays in the document.
ReadResult Reader::run()
{
    ReadResult result;
    qsizetype start = 0;
    while (start < m_size &&
           (m_data[start] == ' ' || m_data[start] == '\r' || m_data[start] == '\n' || m_data[start] == '\t'))
        ++start;
    if (m_size - start < 5 || std::string_view(m_data + start, 5) != "{\\rtf") return result;
    result.isRtf = true;
    m_pos = start;
    m_groups.reserve(kMaxDepth + 1);
    m_firstParagraph = true;

    while (m_pos < m_size && !m_done) {
        const char c = m_data[m_pos];
        if (c == '{') {
            ++m_pos;
            // A double-byte run ends at a brace, so halves on either side of it aren't joined.
            flushBytes();
            pushGroup();
        } else if (c == '}') {
            ++m_pos;
            popGroup();
        } else if (c == '\\') {
            // Kept for \pict: finishPicture copies the source from this backslash on.
            m_wordStart = m_pos;
            ++m_pos;
            if (m_pos >= m_size) break;
            if (IsLetter(m_data[m_pos])) {
                std::string_view word;
                bool hasParam = false;
                int param = 0;
                readControlWord(word, hasParam, param);
                controlWord(word, hasParam, param);
            } else {
                const char sym = m_data[m_pos++];
                controlSymbol(sym);
            }
        } else if (c == '\r' || c == '\n') {
            ++m_pos;
        } else if (m_groups.empty()) {
            ++m_pos;
        } else {
            // A whole stretch is appended at once, with the result putText would give character by
            // character. The conditions rule out what needs more care: characters to skip, a
            // waiting double-byte run or tab, and the Symbol encoding. For abc\b the stretch is
            // abc and ends at the backslash.
            Group& g = top();
            // Plain ASCII text goes in runs.
            if (g.dest == Dest::Text && m_skipChars == 0 && static_cast<unsigned char>(c) >= 0x20 &&
                static_cast<unsigned char>(c) < 0x80 && m_dbcs.isEmpty() && !m_pendingTab &&
                codePage() != kSymbolCodePage) {
                qsizetype end = m_pos;
                while (end < m_size) {
                    const unsigned char d = static_cast<unsigned char>(m_data[end]);
                    if (d < 0x20 || d >= 0x80 || d == '\\' || d == '{' || d == '}') break;
                    ++end;
                }
                if (!m_emittedValid || !(g.ch == m_emitted)) {
                    flushText();
                    m_emitted = g.ch;
                    m_emittedValid = true;
                    m_format = formatOf(g.ch);
                }
                m_pending.append(QLatin1String(m_data + m_pos, end - m_pos));
                m_pos = end;
            } else {
                ++m_pos;
                if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) textByte(static_cast<unsigned char>(c));
            }
        }
    }
    // The data ended with groups open. A picture still being read is not inserted, since
    // finishPicture runs at a closing brace. The last paragraph takes the innermost group's
    // properties if that group is text, else the outermost's.
    if (!m_groups.empty()) {
        result.truncated = true;
        m_inPict = false;
        flushBytes();
        m_lastPara = m_groups.back().dest == Dest::Text ? m_groups.back().para : m_groups.front().para;
    }
    flushText();
    // The last paragraph takes the properties in force when the document closed.
    applyBlockFormat(m_lastPara);
    return result;
}
} // namespace

// Strips an image format down to what applies to text: font and colour stay, and what makes it an
// image goes, this reader's own picture properties included. Other formats come back as they are.
QTextCharFormat TextFormatOf(QTextCharFormat format)
{
    if (!format.isImageFormat()) return format;
    for (int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
                         int(QTextFormat::ImageHeight), int(QTextFormat::ImageQuality), int(PictureData),
                         int(PictureKind), int(OpaqueGroup), int(PictureGoalWidth), int(PictureGoalHeight)})
        format.clearProperty(property);
    return format;
}

// The same test as at the start of run, kept apart so that callers can decide before a document or
// a selection is touched.
bool LooksLikeRtf(const QByteArray& data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

// Puts the RTF in place of the cursor's selection. The edit block makes it one step for undo. Data
// that isn't RTF returns before the selection is removed.
ReadResult InsertRtf(const QByteArray& data, QTextCursor& cursor)
{
    if (!LooksLikeRtf(data)) return ReadResult();
    cursor.beginEditBlock();
    if (cursor.hasSelection()) cursor.removeSelectedText();
    Reader reader(data, cursor);
    const ReadResult result = reader.run();
    cursor.endEditBlock();
    return result;
}

// Replaces the document's contents; data that isn't RTF leaves them alone. Undo is off while
// reading and is set back as it was. In Qt, turning it off also empties the undo history, so the
// load can't be undone.
ReadResult ReadRtf(const QByteArray& data, QTextDocument* document)
{
    if (!LooksLikeRtf(data)) return ReadResult();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    // One edit block: the cursor does not lay out each line as it goes.
    cursor.beginEditBlock();
    Reader reader(data, cursor);
    const ReadResult result = reader.run();
    // A document's last \par ends its last paragraph: it opens no empty one after it (word
    // processors and the writer end every paragraph, the last one included, with \par).
    if (document->blockCount() > 1 && document->lastBlock().length() == 1) {
        // length() counts the paragraph separator, so 1 means empty. For a\par b\par the reader
        // leaves three blocks, a, b and an empty one; deleting the separator before the last
        // leaves two.
        cursor.movePosition(QTextCursor::End);
        cursor.deletePreviousChar();
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    return result;
}

QByteArray RtfStringToBytes(const QString& rtf)
{
    QByteArray out;
    out.reserve(rtf.size());
    for (QChar c : rtf) {
        const int code = c.unicode() < 0x80 ? c.unicode() : Cp1252Code(c);
        if (code >= 0)
            out.append(char(code));
        else
            out.append("\\u" + QByteArray::number(qint16(c.unicode())) + '?');
    }
    return out;
}

QString RtfBytesToString(const QByteArray& rtf) { return FromCp1252(rtf); }
} // namespace rtf
