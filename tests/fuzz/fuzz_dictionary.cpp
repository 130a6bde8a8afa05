// Fuzz target: any file read as DICCIONA.CMP must load or be refused, and a loaded one must
// answer every lookup the same through its block indexes as by walking its blocks.
#include "fuzzsupport.h"
#include "spelling/dicblocks.h"
#include "spelling/maindic.h"
#include "spelling/spellstate.h"

namespace {
const QList<QByteArray> Words{"casa", "perro", "gato", "veterinario", "vacuna", "\xe1rbol", "ni\xf1o", "zzzz",
                              "desparasitaci\xf3n", "e", "ab", "abc", "abdomen"};

fuzz::Seeds seeds()
{
    fuzz::Seeds seeds{dicfile::WriteDictionary(Words).file, dicfile::WriteDictionary({"casa", "casas", "caso"}).file};
    QList<QByteArray> blocks(dicfile::BlockOf(QByteArray("perro")));
    blocks.last() = QByteArray("\x02" "erro\x05s\x03ta", 10); // entries out of order
    seeds << dicfile::WrapBody(dicfile::BodyOfBlocks(blocks)) << dicfile::WrapBody(QByteArray(40, 'x'));
    return seeds;
}

QString textOf(const QByteArray& word) { return BytesToText(word); }

// The word's answer through the indexes and by the walk.
std::pair<int, int> lookUp(const QString& word)
{
    Spell().CurrentWord = word;
    UseBlockIndexes(true);
    const int indexed = SearchMainDic();
    UseBlockIndexes(false);
    const int walked = SearchMainDic();
    return {indexed, walked};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SetUp(argc, argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::BytesOf(data, size);
    fuzz::WriteProgramFile(QStringLiteral("DICCIONA.CMP"), bytes);
    Spell() = SpellState();
    LoadMainDictionary();
    if (!Spell().DicLoaded) return 0;
    QList<QByteArray> words = Words;
    // Words of the loaded blocks themselves: pieces of the input.
    for (qsizetype at = 0; at + 2 < bytes.size() && words.size() < 40; at += 1 + bytes.size() / 16)
        words << bytes.mid(at, 2 + (uchar(bytes[at]) % 12));
    for (const QByteArray& word : words) {
        const auto [indexed, walked] = lookUp(textOf(word));
        if (indexed != walked) fuzz::Fail("the block index and the walk disagree");
    }
    return 0;
}
