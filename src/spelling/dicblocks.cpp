/*
 * Packs a list of Windows-1252 words into a compressed dictionary file. WriteDictionary sorts the
 * words by byte value, groups them by the block number BlockOf gives, and passes the groups
 * through EncodeBlock, BodyOfBlocks and WrapBody in turn. The sort, the boundaries and the prefix
 * search must share one byte order, or words land in the wrong block. BlockRange and BlockOf read
 * the same index, built once from the letter table.
 */
#include "spelling/dicblocks.h"

#include "access/scramble.h"
#include "platform/sys/cp1252.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>
#include <zlib.h>

namespace dicfile {
namespace {

// A boundary is the highest prefix its block takes, and a last block takes whatever lies above
// them all, so blocks must be one more than the number of boundaries.
struct Letter {
    const char* initial; // UTF-8
    int blocks;
    int prefixLength;
    const char* boundaries; // UTF-8, blank-separated, ascending
};

// Letters in the order of their blocks; each letter's range follows the previous one.
const Letter kLetters[] = {
    {"a", 38, 4,
     "abjú abra abús acañ acib acom acre acúñ admó aflú agon agüí ajús alco alij almo alúm amañ amoj amúr aniv anút "
     "apañ apil apor apro arci arqu arre arús asin atab ater atoy audí autó avió"},
    {"b", 8, 4, "baló barr belí bióx boló bost brug"},
    {"c", 30, 4,
     "café call cani caqu cari cass caut ceno ceñí chap chir chút cita cnn cogü colh coma como comp conc conf conm "
     "cons cont coqu cort cria cuad cull"},
    {"d", 36, 5,
     "declí dejó demúd depot deróg desah desap desaí desbú desca descl desco descú desdó desem desen deseó desgl "
     "deshi desis desma desna desoí despe despú desti desva desús devol dieul dimet disdi dison diver doors"},
    {"e", 39, 5,
     "elso embaú emboñ emoti empañ empiñ emúle encal encap encañ enchú encor endom enfát engoz enhat enjút enmat "
     "enriq ensañ enten entra entre envas enúnc escaj escaq escañ escri esmar espig esquí estañ estió esópi excar "
     "exito expúr"},
    {"f", 8, 4, "faqu ferm finl flor form frac frun"},
    {"g", 6, 4, "gara gene glút gram guan"},
    {"h", 6, 4, "hast heri hinq holg hosq"},
    {"i", 11, 4, "imos impr inci inda inex infú innh inta inte invi"},
    {"j", 2, 4, "jere"},
    {"k", 1, 0, ""},
    {"l", 7, 4, "lana lati lenó libó lisp locr"},
    {"m", 14, 4, "maiz malt mani marc masi maúl meló mequ meye mini mold moqu muer"},
    {"n", 3, 4, "nego nolu"},
    {"o", 4, 4, "ocoz ológ orig"},
    {"p", 20, 4, "palú para pasi paúl pequ perj perú pimo pión plañ poli porf poín pree prer preñ prog pror pugn"},
    {"q", 1, 0, ""},
    {"r", 26, 4,
     "ranc rató rear rebú recc recl reco recú redú refe refú regü reiv remb rend repl rerr resg resq reti rett reva "
     "reyu roda royó"},
    {"s", 15, 4, "sall sapi seda senó seís simú sobo sobr solf sono soso subr sufó supo"},
    {"t", 13, 4, "tang tañó tens tiju tlál tors tram tran traq tras trin troz"},
    {"u", 1, 0, ""},
    {"v", 6, 4, "varg vent viat viró voil"},
    {"w", 1, 0, ""},
    {"x", 1, 0, ""},
    {"y", 1, 0, ""},
    {"z", 2, 4, "zapé"},
    {"á", 1, 0, ""},
    {"é", 1, 0, ""},
    {"í", 1, 0, ""},
    {"ñ", 1, 0, ""},
    {"ó", 1, 0, ""},
    {"ú", 1, 0, ""},
};

// A byte that starts no block keeps the zeros; real block numbers begin at 1.
struct LetterIndex {
    int firstBlock = 0;
    int blocks = 0;
    int prefixLength = 0;
    std::vector<std::string> boundaries;
};

const std::array<LetterIndex, 256>& letterIndex()
{
    static const std::array<LetterIndex, 256> index = [] {
        std::array<LetterIndex, 256> table{};
        // Numbers run on from letter to letter: "a" takes 1 to 38, so "b" takes 39 to 46. Resizing
        // one letter shifts all the later ones.
        int next = 1;
        for (const Letter& letter : kLetters) {
            const auto code = static_cast<unsigned char>(ToCp1252(QString::fromUtf8(letter.initial)).at(0));
            LetterIndex& entry = table[code];
            entry.firstBlock = next;
            entry.blocks = letter.blocks;
            entry.prefixLength = letter.prefixLength;
            // Boundaries are stored as Windows-1252 bytes because BlockOf compares them with the
            // raw bytes of a word.
            for (const QString& b : QString::fromUtf8(letter.boundaries).split(' ', Qt::SkipEmptyParts))
                entry.boundaries.push_back(ToCp1252(b).toStdString());
            next += letter.blocks;
        }
        return table;
    }();
    return index;
}

// Binary comparison: byte by byte, a text that begins another is the lower.
bool lowerThan(const QByteArray& a, const QByteArray& b)
{
    // Where char is signed, é (0xE9) would compare as negative and sort before "a"; the casts put
    // it after "z".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

QByteArray compressed(const QByteArray& body)
{
    // compressBound gives the worst-case size for the buffer; compress2 then sets length to the
    // bytes really written, and the resize below trims to it.
    uLongf length = compressBound(static_cast<uLong>(body.size()));
    QByteArray out(static_cast<qsizetype>(length), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(body.constData()),
                  static_cast<uLong>(body.size()), Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    out.resize(static_cast<qsizetype>(length));
    return out;
}

// Filler that does not compress, the same every time.
QByteArray filler(int length)
{
    QByteArray bytes(length, '\0');
    std::uint32_t x = 12345;
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}
} // namespace

QByteArray Signature() { return ToCp1252(QStringLiteral("diccionario en español ©tkwe®")); }
QByteArray HeadKey() { return QByteArrayLiteral("Lorvinas pectadumos"); }
// Given as a bit pattern so that no decimal rounding can alter the seed.
float HeadSeed() { return std::bit_cast<float>(std::uint32_t{0x455A3000}); }

// First block and number of blocks of an initial, or {0, 0} when it has none.
std::pair<int, int> BlockRange(unsigned char initial)
{
    const LetterIndex& letter = letterIndex()[initial];
    return {letter.firstBlock, letter.blocks};
}

// Returns a block number from 1, or 0 for an empty word or an initial outside the table.
int BlockOf(std::string_view word)
{
    if (word.empty()) return 0;
    const LetterIndex& letter = letterIndex()[static_cast<unsigned char>(word.front())];
    if (letter.firstBlock == 0) return 0;
    // Boundaries strictly below the prefix (string_view compares bytes as unsigned).
    const std::string_view prefix = word.substr(0, size_t(letter.prefixLength));
    // Counts the boundaries below the prefix. For "banco", "banc" is above "baló" but below
    // "barr", so the count is 1 and the block 39 + 1 = 40. A prefix equal to a boundary stays in
    // the block it closes.
    const auto lower = std::lower_bound(letter.boundaries.begin(), letter.boundaries.end(), prefix,
                                        [](const std::string& b, std::string_view p) { return std::string_view(b) < p; });
    return letter.firstBlock + static_cast<int>(lower - letter.boundaries.begin());
}

// Stores each word as a depth byte and the letters that differ from the word before. Depth is the
// 1-based position of the first new letter: "casa", "casco" become 2 "asa", 4 "co". The words must
// be sorted, distinct and share their initial.
QByteArray EncodeBlock(const QList<QByteArray>& sortedWords)
{
    QByteArray block;
    QByteArray previous;
    for (const QByteArray& word : sortedWords) {
        // The first word leaves out its initial, which the block's place in the letter table
        // already tells.
        int depth = 2;
        if (!previous.isEmpty()) {
            int common = 0;
            while (common < word.size() && common < previous.size() && word[common] == previous[common])
                ++common;
            depth = common + 1;
        }
        block.append(static_cast<char>(depth));
        block.append(word.mid(depth - 1));
        previous = word;
    }
    return block;
}

QByteArray BodyOfBlocks(const QList<QByteArray>& blocks)
{
    QByteArray body = Signature();
    body.append(2, '\0');
    for (int b = 0; b < 306; ++b) {
        // A missing block is written as length 0, since a block is known only by its position
        // among the 306.
        const QByteArray block = blocks.value(b);
        // Low byte first: 300 bytes are written as 0x2C 0x01. Two bytes hold at most 65535.
        body.append(static_cast<char>(block.size() & 0xFF));
        body.append(static_cast<char>((block.size() >> 8) & 0xFF));
        body.append(block);
    }
    return body;
}

QByteArray WrapBody(const QByteArray& body)
{
    QByteArray stream = compressed(body);
    QByteArray key = HeadKey();
    // Only the first HeadLength bytes are scrambled, and after compression; the rest stays a plain
    // zlib stream.
    const QByteArray head = ScrambleText(stream.left(HeadLength), key, HeadSeed());
    stream.replace(0, head.size(), head);
    QByteArray file;
    // The size before compression, in three bytes, high byte first, unlike the block lengths.
    file.append(static_cast<char>((body.size() >> 16) & 0xFF));
    file.append(static_cast<char>((body.size() >> 8) & 0xFF));
    file.append(static_cast<char>(body.size() & 0xFF));
    return file + stream;
}

// On a size error it returns early with error set and no file built; blockSizes then ends with the
// block that was too big.
Written WriteDictionary(QList<QByteArray> words)
{
    Written out;
    std::sort(words.begin(), words.end(), lowerThan);
    // unique drops only neighbouring duplicates, so it has to follow the sort.
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // 306 is the sum of the blocks column in kLetters; changing the table means changing it here
    // and in BodyOfBlocks.
    QList<QList<QByteArray>> byBlock(306);
    for (const QByteArray& word : std::as_const(words)) {
        const int block = BlockOf(word);
        // Words whose initial has no block are left out without an error.
        if (block > 0) byBlock[block - 1].append(word);
    }
    QList<QByteArray> blocks;
    for (int b = 0; b < 306; ++b) {
        blocks.append(EncodeBlock(byBlock[b]));
        out.blockSizes.append(int(blocks.last().size()));
        if (blocks.last().size() > MaxBlockBytes) {
            out.error = QStringLiteral("block %1 holds %2 bytes, %3 over the limit of %4")
                            .arg(b + 1)
                            .arg(blocks.last().size())
                            .arg(blocks.last().size() - MaxBlockBytes)
                            .arg(MaxBlockBytes);
            return out;
        }
    }
    QByteArray body = BodyOfBlocks(blocks);
    if (body.size() > MaxBodyBytes) {
        out.error = QStringLiteral("the body holds %1 bytes, %2 over the limit of %3")
                        .arg(body.size())
                        .arg(body.size() - MaxBodyBytes)
                        .arg(MaxBodyBytes);
        return out;
    }
    const qsizetype bare = body.size();
    // Pads a small body until its stream fills the scrambled head. Each round starts again from
    // the bare body with 64, 128, 192 bytes of filler, placed after the last block so that the
    // block positions don't move.
    for (int pad = 0; compressed(body).size() < HeadLength; pad += 64)
        body = body.left(bare) + filler(pad + 64);
    out.file = WrapBody(body);
    return out;
}
} // namespace dicfile
