#include "spelling/maindic.h"

#include "access/scramble.h"
#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/notefiles.h"
#include "core/showerror.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "spelling/auxdic.h"
#include "spelling/dicblocks.h"
#include "spelling/spellstate.h"
#include "spelling/suggestions.h"
#include "spelling/zlibwrapper.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>
#include <zlib.h>

// Every 16th word of a block, in full (from its second letter: the initial is the block's),
// with where its entry ends: a lookup bisects these and decodes at most 15 entries after one.
// Made only for a well-formed block: entries of depth 2 to 25 that keep exactly the letters
// shared with the previous word, each word above the previous one, none over 32 letters.
struct BlockWordIndex {
    static constexpr int Step = 16;
    static constexpr int MaxLetters = 31;
    struct Restart {
        quint32 end;    // offset just after the entry
        quint8 length;  // letters in word
        char word[MaxLetters];
        std::string_view text() const { return std::string_view(word, length); }
    };
    QByteArray source; // the block data it was made from (shares its bytes)
    bool wellFormed = false;
    std::vector<Restart> restarts;
};

namespace {
const char* const kLoadFailure =
    "Existe un error al abrir diccionario principal. Reinstale la aplicación para corregirlo.";

void ShowCorrupt()
{
    Prog().MessageText = QStringLiteral("El diccionario PRINCIPAL está corrupto, reinstale la aplicación.");
    MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
}

bool g_useIndexes = true;

// Decodes the entry at pos of a block into word (holding the previous word, `length` letters
// after the initial); false when the entry is not well formed (see BlockWordIndex).
bool nextEntry(const unsigned char* b, qsizetype blockLength, qsizetype& pos, char* word, int& length, bool first)
{
    const int depth = b[pos++];
    const int kept = depth - 2;
    if (depth < 2 || depth > spell::MaxWordLength || (first && depth != 2) || kept > length) return false;
    const qsizetype suffixStart = pos;
    while (pos < blockLength && b[pos] >= 26)
        ++pos;
    const qsizetype suffix = pos - suffixStart;
    if (suffix == 0 || kept + suffix > BlockWordIndex::MaxLetters) return false;
    // The depth names the first letter that differs, and the word is above the previous one.
    if (!first && kept < length && static_cast<unsigned char>(word[kept]) >= b[suffixStart]) return false;
    std::memcpy(word + kept, b + suffixStart, size_t(suffix));
    length = int(kept + suffix);
    return true;
}

std::shared_ptr<const BlockWordIndex> makeIndex(const QByteArray& block)
{
    auto index = std::make_shared<BlockWordIndex>();
    index->source = block;
    const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
    char word[BlockWordIndex::MaxLetters];
    int length = 0;
    for (qsizetype pos = 0, entry = 0; pos < block.size(); ++entry) {
        if (!nextEntry(b, block.size(), pos, word, length, entry == 0)) return index;
        if (entry % BlockWordIndex::Step == 0) {
            BlockWordIndex::Restart restart{quint32(pos), quint8(length), {}};
            std::memcpy(restart.word, word, size_t(length));
            index->restarts.push_back(restart);
        }
    }
    index->wellFormed = true;
    return index;
}

const BlockWordIndex& indexOf(int blockNumber)
{
    SpellState& s = Spell();
    const QByteArray& block = s.DicBlocks[blockNumber];
    auto& index = s.DicIndexes[blockNumber];
    if (!index || index->source.constData() != block.constData() || index->source.size() != block.size())
        index = makeIndex(block);
    return *index;
}

// Whether a well-formed block holds the word whose letters after the initial are rest.
bool indexHolds(const BlockWordIndex& index, const QByteArray& block, std::string_view rest)
{
    const auto after = std::upper_bound(index.restarts.begin(), index.restarts.end(), rest,
                                        [](std::string_view r, const BlockWordIndex::Restart& x) { return r < x.text(); });
    if (after == index.restarts.begin()) return false;
    const BlockWordIndex::Restart& restart = *(after - 1);
    if (restart.text() == rest) return true;
    const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
    char word[BlockWordIndex::MaxLetters];
    std::memcpy(word, restart.word, restart.length);
    int length = restart.length;
    qsizetype pos = restart.end;
    for (int k = 1; k < BlockWordIndex::Step && pos < block.size(); ++k) {
        nextEntry(b, block.size(), pos, word, length, false);
        const int order = std::string_view(word, size_t(length)).compare(rest);
        if (order >= 0) return order == 0;
    }
    return false;
}

[[noreturn]] void RaiseSubscript() { RaiseVbError(9, QStringLiteral("Subíndice fuera del intervalo")); }

// The file's path: in the program folder, else as chosen in the file dialog ("" cancelled).
QString DictionaryPath()
{
    const QString inFolder = FindOnDisk(AppFolder() + QStringLiteral("DICCIONA.CMP"));
    if (!inFolder.isEmpty()) return inFolder;
    FileDialogParamsBlock& params = Prog().FileDialogParams;
    params.FileDialogTitle = QStringLiteral("¿En dónde está el diccionario principal?");
    params.FileDialogFilter = QStringLiteral("Todos los archivos (*.*)|*.*|Diccionarios (*.cmp)|*.cmp");
    params.FileDialogFilterIndex = 2;
    params.FileDialogFileName = QStringLiteral("DICCIONA.CMP");
    params.FileDialogAction = 1;
    params.FileDialogDir = AppFolder();
    FileSelecter(AppFolder());
    return Prog().FilePath;
}

// The 306 records of the body, from offset 31. A body that ends before a length field
// raises error 9 with the blocks read so far in place.
void SplitBlocks(const QByteArray& body)
{
    SpellState& s = Spell();
    for (QByteArray& block : s.DicBlocks)
        block.clear();
    for (auto& index : s.DicIndexes)
        index.reset();
    qsizetype pos = 31;
    for (int b = 1; b <= spell::DicBlockCount; ++b) {
        if (pos + 2 > body.size()) RaiseSubscript();
        const int length = static_cast<unsigned char>(body[pos]) + 256 * static_cast<unsigned char>(body[pos + 1]);
        pos += 2;
        s.DicBlocks[b] = body.mid(pos, length);
        pos += length;
    }
}
} // namespace

QString BytesToText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes)
        text.append(Cp1252Char(static_cast<unsigned char>(b)));
    return text;
}

void CheckDicSignature(const QString& signature)
{
    SpellState& s = Spell();
    s.DicLoaded = true;
    if (signature != BytesToText(dicfile::Signature())) {
        s.DicLoaded = false;
        ShowCorrupt();
    }
}

void LoadMainDictionary()
{
    SpellState& s = Spell();
    SetDefaultPointer();
    ClsZlibWrapper zlibWrapper;
    try {
        Prog().FilePath = DictionaryPath();
        const QString path = Prog().FilePath;
        if (path.isEmpty()) return;
        if (!FileExists(path)) {
            Prog().MessageText = QStringLiteral("No Existe ese archivo");
            MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
            s.DicLoaded = false;
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) RaiseVbError(VbNumberForFileError(file.error(), path));
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes.size() < 3 + dicfile::HeadLength) RaiseSubscript();
        const std::int32_t size = (static_cast<unsigned char>(bytes[0]) * 256 + static_cast<unsigned char>(bytes[1])) *
                                      256 +
                                  static_cast<unsigned char>(bytes[2]);
        QByteArray stream = bytes.mid(3);
        QByteArray key = dicfile::HeadKey();
        const QByteArray head = ScrambleText(stream.left(dicfile::HeadLength), key, dicfile::HeadSeed());
        stream.replace(0, head.size(), head);
        // A stream that zlib refuses or that gives other than the announced size is corrupt:
        // a partial dictionary is never taken for a whole one.
        const std::int32_t result = zlibWrapper.DecompressByteArray(stream, size);
        if (result != Z_OK || stream.size() != size) {
            s.DicLoaded = false;
            ShowCorrupt();
            return;
        }
        if (stream.size() < 29) RaiseSubscript();
        s.DicSignature = BytesToText(stream.left(29));
        CheckDicSignature(s.DicSignature);
        if (!s.DicLoaded) return;
        PointerGuard pointer;
        SetHourglass();
        SplitBlocks(stream);
        s.DicLoaded = true;
    } catch (...) {
        ShowCaughtError(QString::fromUtf8(kLoadFailure), std::current_exception());
        SetDefaultPointer();
    }
}

int GetDicBlock()
{
    SpellState& s = Spell();
    s.DicBlockIndex = dicfile::BlockOf(ToCp1252(s.CurrentWord.left(5)));
    return s.DicBlockIndex;
}

bool BlockHoldsWord(const QByteArray& block, const QByteArray& word)
{
    // Positions are 1-based as the block's entries count them; at() never reads outside.
    const qsizetype length = block.size();
    const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
    const auto* w = reinterpret_cast<const unsigned char*>(word.constData());
    const qsizetype n = word.size();
    if (n < 2) return false;
    auto at = [&](qsizetype p) -> int { return p >= 1 && p <= length ? b[p - 1] : -1; };
    auto letter = [&](qsizetype depth) -> int { return depth >= 1 && depth <= n ? w[depth - 1] : -2; };
    qsizetype limit = length;
    qsizetype pos = 1;
    qsizetype depth = 2;
    for (;;) {
        // The first entry from pos that changes to the word's letter at this depth.
        qsizetype found = 0;
        for (qsizetype p = pos; p + 1 <= length; ++p) {
            if (b[p - 1] == depth && b[p] == letter(depth)) {
                found = p;
                break;
            }
        }
        if (found == 0 || found + 1 > limit) return false;
        pos = found + 1;
        for (;;) {
            if (depth == n) return pos == length || (at(pos + 1) >= 0 && at(pos + 1) < 26);
            ++pos;
            qsizetype next = 0;
            for (qsizetype q = pos; q <= length; ++q) {
                if (b[q - 1] == depth) {
                    next = q;
                    break;
                }
            }
            if (next == 0 || next > limit)
                next = limit;
            else
                limit = next;
            ++depth;
            if (at(pos) >= 0 && at(pos) == letter(depth)) continue;
            if (pos > next) return false;
            break;
        }
    }
}

void UseBlockIndexes(bool use) { g_useIndexes = use; }

std::int16_t SearchMainDic()
{
    SpellState& s = Spell();
    const QString& word = s.CurrentWord;
    s.WordLength = int(word.size());
    if (word.size() < 2) return spell::Found;
    if (Cp1252Code(word.at(0)) <= 90) return spell::NotFound;
    // The word's bytes, on the stack for every word the dictionary can hold.
    std::array<char, 64> buffer;
    if (word.size() > qsizetype(buffer.size())) {
        const QByteArray bytes = ToCp1252(word);
        s.DicBlockIndex = dicfile::BlockOf(bytes);
        return s.DicBlockIndex != 0 && BlockHoldsWord(s.DicBlocks[s.DicBlockIndex], bytes) ? spell::Found
                                                                                           : spell::NotFound;
    }
    for (qsizetype i = 0; i < word.size(); ++i) {
        const int code = Cp1252Code(word[i]);
        buffer[size_t(i)] = static_cast<char>(code < 0 ? '?' : code);
    }
    const std::string_view bytes(buffer.data(), size_t(word.size()));
    s.DicBlockIndex = dicfile::BlockOf(bytes);
    if (s.DicBlockIndex == 0) return spell::NotFound;
    if (g_useIndexes) {
        const BlockWordIndex& index = indexOf(s.DicBlockIndex);
        if (index.wellFormed)
            return indexHolds(index, s.DicBlocks[s.DicBlockIndex], bytes.substr(1)) ? spell::Found : spell::NotFound;
    }
    const QByteArray copy(bytes.data(), qsizetype(bytes.size()));
    return BlockHoldsWord(s.DicBlocks[s.DicBlockIndex], copy) ? spell::Found : spell::NotFound;
}

void LoadDictionaries()
{
    SpellState& s = Spell();
    if (!s.DicLoaded) {
        SetApproxPairs();
        LoadMainDictionary();
        if (!s.DicLoaded) return;
    }
    if (s.AuxDicLoaded) return;
    if (FindOnDisk(AppFolder() + QStringLiteral("personal.dic")).isEmpty()) MakeFilePersonalDic();
    LoadAuxDic();
}
