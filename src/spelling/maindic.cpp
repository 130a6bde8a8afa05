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
#include <zlib.h>

namespace {
const char* const kLoadFailure =
    "Existe un error al abrir diccionario principal. Reinstale la aplicación para corregirlo.";

void ShowCorrupt()
{
    Prog().MessageText = QStringLiteral("El diccionario PRINCIPAL está corrupto, reinstale la aplicación.");
    MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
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
        SetHourglass();
        SplitBlocks(stream);
        s.DicLoaded = true;
        SetDefaultPointer();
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

std::int16_t SearchMainDic()
{
    SpellState& s = Spell();
    const QString& word = s.CurrentWord;
    s.WordLength = int(word.size());
    if (word.size() < 2) return spell::Found;
    if (Cp1252Code(word.at(0)) <= 90) return spell::NotFound;
    if (GetDicBlock() == 0) return spell::NotFound;
    return BlockHoldsWord(s.DicBlocks[s.DicBlockIndex], ToCp1252(word)) ? spell::Found : spell::NotFound;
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
