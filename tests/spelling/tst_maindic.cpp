// The main dictionary: the block index, the writer and the lookup on hand-made blocks, and the
// loader's answers to missing, damaged and partial files.
#include "spellfixture.h"
#include "support/answeringboxes.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "access/scramble.h"
#include "core/globals.h"

#include <QRandomGenerator>
#include <zlib.h>

using namespace spelltest;

namespace {
// Texts expected from the loader: the first when the contents do not decode or carry the wrong
// signature, the second when a file or its body is too short or ends early.
const char* const kCorrupt = "El diccionario PRINCIPAL está corrupto, reinstale la aplicación.";
const char* const kLoadError = "Error no. 9 en Existe un error al abrir diccionario principal.*";

// Several words differ by an ending or an accent from the misses listed in roundTrip (casas and
// casass, café and cafe). A word added here must not be one of those misses, or that test fails.
const QStringList kWords = {
    QStringLiteral("abra"),      QStringLiteral("abrazo"),  QStringLiteral("abrir"),    QStringLiteral("avión"),
    QStringLiteral("avutarda"),  QStringLiteral("ayer"),    QStringLiteral("cafetera"), QStringLiteral("café"),
    QStringLiteral("casa"),      QStringLiteral("casas"),   QStringLiteral("cabo"),     QStringLiteral("ñandú"),
    QStringLiteral("úlcera"),    QStringLiteral("desazón"), QStringLiteral("kilo"),     QStringLiteral("zapato"),
    QStringLiteral("zapatería"), QStringLiteral("corazón"), QStringLiteral("perro"),    QStringLiteral("perros"),
};

// Undoes the file's wrapping, so tests can damage the plain body and wrap it again. The three
// header bytes are dropped, the first 256 bytes of the stream are unscrambled, and the whole is
// then inflated.
QByteArray bodyOf(const QByteArray& file)
{
    QByteArray stream = file.mid(3);
    QByteArray key = dicfile::HeadKey();
    stream.replace(0, 256, ScrambleText(stream.left(256), key, dicfile::HeadSeed()));
    // On entry uncompress takes length as the room available, 1,048,576 bytes here, and on return
    // it holds the size really written, to which the body is then cut.
    uLongf length = 1 << 20;
    QByteArray body(int(length), '\0');
    uncompress(reinterpret_cast<Bytef*>(body.data()), &length, reinterpret_cast<const Bytef*>(stream.constData()),
               uLong(stream.size()));
    body.resize(int(length));
    return body;
}

QByteArray goodFile() { return dicfile::WriteDictionary(Bytes(kWords)).file; }
} // namespace

// Tests that load a dictionary put a file in the program folder, or choose one through a dialog,
// then look at the shared Spell() state. Expected messages and dialogs are queued before the load
// that raises them. Blocks are numbered from 1 to 306, and 0 stands for no block.
class TstMainDic : public spelltest::SpellTest {
    Q_OBJECT
private slots:
    void blockIndex_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("block");
        QTest::newRow("first of a") << "aaa" << 1;
        QTest::newRow("abra: equal to a boundary stays below") << "abra" << 2;
        // Sorts after "abra" yet shares its block, while "abrir" moves on to the next: the letters
        // after the compared prefix do not count.
        QTest::newRow("abrazo") << "abrazo" << 2;
        QTest::newRow("abrir") << "abrir" << 3;
        QTest::newRow("avión") << "avión" << 37;
        QTest::newRow("avutarda") << "avutarda" << 38;
        QTest::newRow("ayer") << "ayer" << 38;
        QTest::newRow("cafe is below café") << "cafetera" << 47;
        QTest::newRow("casa") << "casa" << 52;
        QTest::newRow("d takes five letters") << "desazón" << 84;
        // A word shorter than the prefix length of its initial is compared whole, so "de" falls in
        // 77, well before "desazón" in 84.
        QTest::newRow("short word is its own prefix") << "de" << 77;
        QTest::newRow("k single block") << "kilo" << 185;
        QTest::newRow("z first block") << "zapato" << 299;
        QTest::newRow("z second block") << "zorro" << 300;
        // Accented initials come after z, whose blocks here are 299 and 300, and not beside their
        // plain letters.
        QTest::newRow("ñ") << "ñandú" << 304;
        QTest::newRow("ú last") << "úlcera" << 306;
        // Initials outside a to z and á, é, í, ñ, ó, ú get block 0. Lookups do not fold case, so
        // "Casa" is not sought as "casa".
        QTest::newRow("capital has none") << "Casa" << 0;
        QTest::newRow("ü has none") << "üe" << 0;
        QTest::newRow("ç has none") << "çà" << 0;
        QTest::newRow("digit has none") << "1a" << 0;
    }
    void blockIndex()
    {
        QFETCH(QString, word);
        QFETCH(int, block);
        // GetDicBlock takes its word from the shared state, and leaves its answer there as well as
        // returning it; both must agree.
        Spell().CurrentWord = word;
        QCOMPARE(GetDicBlock(), block);
        QCOMPARE(Spell().DicBlockIndex, block);
    }

    void blockRangesCoverEveryBlockOnce()
    {
        // The initials stand in the order of their Windows-1252 bytes, which is also the order of
        // their blocks.
        const QString initials = QStringLiteral("abcdefghijklmnopqrstuvwxyzáéíñóú");
        int next = 1;
        for (QChar c : initials) {
            // The cast matters for the accented letters: á is byte 0xE1, which would turn negative
            // where char is signed.
            const auto [first, count] = dicfile::BlockRange(static_cast<unsigned char>(ToCp1252(QString(c)).at(0)));
            // Each range must start where the previous one ended, so a gap or an overlap fails at
            // the letter that causes it. Ending at 307 means that exactly 306 blocks were handed
            // out.
            QCOMPARE(first, next);
            next += count;
        }
        QCOMPARE(next, 307);
    }

    // Blocks written by hand: cabo, casa, casas; and one ending in casi, caso.
    void handMadeBlocks_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        // An entry is a byte giving the position, counted from 1, where its letters go in the
        // previous word, then those letters. The shared first letter is not stored: 2 "abo" gives
        // c+abo, 3 "sa" gives ca+sa, 5 "s" gives casa+s. The literals are split because a and b
        // are hex digits and would be swallowed by the \x02 escape.
        const QByteArray casas("\x02"
                               "abo"
                               "\x03"
                               "sa"
                               "\x05"
                               "s");
        QTest::newRow("casa") << casas << "casa" << true;
        QTest::newRow("casas") << casas << "casas" << true;
        QTest::newRow("cabo") << casas << "cabo" << true;
        // Matching every letter sought is not enough: the entry must end there too. "cas" agrees
        // with the start of "casa", but another letter follows.
        QTest::newRow("cas") << casas << "cas" << false;
        QTest::newRow("casar") << casas << "casar" << false;
        QTest::newRow("casass") << casas << "casass" << false;
        QTest::newRow("cab") << casas << "cab" << false;
        // Here the last entry replaces a letter instead of adding one: 4 "o" keeps "cas" from
        // "casi" and gives "caso". The block then ends, so the next two misses are decided at its
        // edge.
        const QByteArray casos("\x02"
                               "abo"
                               "\x03"
                               "si"
                               "\x04"
                               "o");
        QTest::newRow("casi") << casos << "casi" << true;
        QTest::newRow("caso") << casos << "caso" << true;
        QTest::newRow("cas at the end") << casos << "cas" << false;
        QTest::newRow("casos beyond the end") << casos << "casos" << false;
        QTest::newRow("empty block") << QByteArray() << "casa" << false;
        // The first entry spells "cas" and the second stops after its position byte. The lookup
        // must answer no without taking letters from beyond the block.
        QTest::newRow("truncated entry") << QByteArray("\x02"
                                                       "as"
                                                       "\x03")
                                         << "casa" << false;
        QTest::newRow("depth byte last") << QByteArray("\x02") << "ca" << false;
    }
    void handMadeBlocks()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, word);
        QFETCH(bool, found);
        QCOMPARE(BlockHoldsWord(block, ToCp1252(word)), found);
    }

    void writerFrontCodesTheBlocks()
    {
        QCOMPARE(dicfile::EncodeBlock(Bytes({"cabo", "casa", "casas"})), QByteArray("\x02"
                                                                                    "abo"
                                                                                    "\x03"
                                                                                    "sa"
                                                                                    "\x05"
                                                                                    "s"));
        const QByteArray body = bodyOf(goodFile());
        // The signature fills bytes 0 to 28 of the body.
        QCOMPARE(body.left(29), dicfile::Signature());
    }

    void roundTrip()
    {
        LoadInstalled(kWords);
        for (const QString& word : kWords)
            QVERIFY2(Known(word), qPrintable(word));
        // Near misses: beginnings of stored words, stored words with letters added, and stored
        // words without their accent.
        const QStringList absent = {"abr",
                                    "abras",
                                    "abri",
                                    "avion",
                                    "cafe",
                                    "cas",
                                    "casass",
                                    "perr",
                                    "perrosa",
                                    "ñand",
                                    "úlceras",
                                    "desazon",
                                    "kil",
                                    "zapat",
                                    "corazon",
                                    "b"
                                    "a"};
        for (const QString& word : absent)
            QVERIFY2(!Known(word), qPrintable(word));
        // One letter counts as found; capitals and signs first never are.
        QVERIFY(Known(QStringLiteral("y")));
        QVERIFY(!Known(QStringLiteral("Casa")));
        QVERIFY(!Known(QStringLiteral("üe")));
        Spell().CurrentWord = QStringLiteral("zapatería");
        SearchMainDic();
        // Nine counts letters; in UTF-8 the í would make it ten bytes. The search leaves the
        // length and the block number in the shared state.
        QCOMPARE(Spell().WordLength, 9);
        QCOMPARE(Spell().DicBlockIndex, 299);
    }

    // goodFile builds the file afresh at each call, so tests that compare or damage it rely on the
    // writer giving the same bytes for the same words.
    void sameBytesTwice() { QCOMPARE(goodFile(), goodFile()); }

    void shortListIsPaddedToTheScrambledHead()
    {
        const dicfile::Written written = dicfile::WriteDictionary(Bytes({"casa"}));
        // 259 is the 3 header bytes plus the 256 scrambled ones. The loader turns down anything
        // shorter, so even a one-word dictionary must reach that size.
        QVERIFY(written.file.size() >= 259);
        LoadInstalled({"casa"});
        QVERIFY(Known(QStringLiteral("casa")));
    }

    void oversizedBlockIsRefused()
    {
        // 3,000 words of 25 letters that share little: block 185 (k) passes 65,535 bytes.
        const QStringList words = RandomWords(7, 3000, QStringLiteral("k"), 25);
        // All the words meet in one block because k has only one. An entry costs 26 bytes less the
        // letters shared with the word before, so 3,000 entries pass 65,535 when they average
        // about 21.9 bytes, that is, when neighbours share four letters or fewer on average.
        const dicfile::Written written = dicfile::WriteDictionary(Bytes(words));
        // A refused list yields no bytes at all, only the error text naming the block.
        QVERIFY(written.file.isEmpty());
        QVERIFY2(written.error.startsWith(QStringLiteral("block 185 holds ")), qPrintable(written.error));
        QVERIFY(written.error.contains(QStringLiteral("over the limit of 65535")));
    }

    void missingFileAsksAndCancelIsSilent()
    {
        QString title;
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            // Kept for checking after the load: had no dialog opened, the title would still be
            // empty.
            title = r.title;
            return false;
        });
        LoadDictionaries();
        QCOMPARE(title, QStringLiteral("¿En dónde está el diccionario principal?"));
        QVERIFY(!Spell().DicLoaded);
        // Asked again at the next check; a chosen file that is gone is announced.
        mirvotest::boxes().expectFileDialog([](FileDialogRequest& r) {
            r.fileName = AppFolder() + QStringLiteral("otro.cmp");
            return true;
        });
        // Choosing a name and then not finding the file does raise a message, unlike cancelling.
        mirvotest::boxes().expectMessage(QStringLiteral("No Existe ese archivo"));
        LoadDictionaries();
        QVERIFY(!Spell().DicLoaded);
    }

    void chosenFileLoads()
    {
        // The subfolder keeps the file out of the program folder, where the loader would find it
        // without asking.
        const QString elsewhere = AppFolder() + QStringLiteral("sub");
        QDir().mkpath(elsewhere);
        WriteFile(elsewhere + QStringLiteral("/mio.cmp"), goodFile());
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            r.fileName = elsewhere + QStringLiteral("/mio.cmp");
            return true;
        });
        LoadDictionaries();
        QVERIFY(Spell().DicLoaded);
        QVERIFY(Known(QStringLiteral("ayer")));
    }

    void fileNameCaseIsIgnored()
    {
        // Other tests write this name in capitals. On a file system that tells case apart, opening
        // only that spelling would miss this file and bring up the dialog, which is not expected
        // here.
        WriteFile(AppFolder() + QStringLiteral("Dicciona.cmp"), goodFile());
        LoadDictionaries();
        QVERIFY(Spell().DicLoaded);
    }

    // Damaged files: each gives its message and leaves nothing loaded.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const QByteArray good = goodFile();
        QByteArray body = bodyOf(good);
        // Wrapping the altered body again leaves the signature as the only thing wrong, so the
        // refusal cannot come from the header or the zlib stream.
        QByteArray wrongSignature = body;
        wrongSignature[3] = 'C';
        QTest::newRow("wrong signature") << dicfile::WrapBody(wrongSignature) << kCorrupt;
        // One byte below the smallest accepted size.
        QTest::newRow("under 259 bytes") << good.left(258) << kLoadError;
        QByteArray badStream = good;
        // Starts beyond the scrambled head, which ends at byte 258, so the damage falls on the
        // zlib stream itself. XOR with a nonzero value changes each byte it touches.
        for (int i = 300; i < badStream.size(); i += 7)
            badStream[i] = char(badStream[i] ^ 0x5A);
        QTest::newRow("bad zlib stream") << badStream << kCorrupt;
        QTest::newRow("truncated stream") << good.left(good.size() - 40) << kCorrupt;
        QByteArray tooSmall = good;
        // The header holds the size with its highest byte first: lowering byte 2 takes one off,
        // while 0xFF in byte 0 makes it enormous.
        tooSmall[2] = char(tooSmall[2] - 1);
        QTest::newRow("header size one too small") << tooSmall << kCorrupt;
        QByteArray huge = good;
        huge[0] = char(0xFF);
        QTest::newRow("header size huge") << huge << kCorrupt;
        // Ten bytes cannot hold even the 29-byte signature, and this is answered with the load
        // error and not with the corruption message.
        QTest::newRow("empty body") << dicfile::WrapBody(QByteArray(10, 'x')) << kLoadError;
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        WriteFile(AppFolder() + QStringLiteral("DICCIONA.CMP"), file);
        mirvotest::boxes().expectMessage(message);
        LoadDictionaries();
        QVERIFY(!Spell().DicLoaded);
        // Nothing pending means that the expected message was really shown.
        QVERIFY(mirvotest::boxes().pending().isEmpty());
    }

    void bytes29And30AreNotRead()
    {
        QByteArray body = bodyOf(goodFile());
        // These two bytes lie between the signature and the first block record, which starts at
        // byte 31. Any values there must leave the load and the lookups unchanged.
        body[29] = char(0xA7);
        body[30] = char(0x13);
        WriteFile(AppFolder() + QStringLiteral("DICCIONA.CMP"), dicfile::WrapBody(body));
        LoadDictionaries();
        QVERIFY(Spell().DicLoaded);
        QVERIFY(Known(QStringLiteral("casas")));
    }

    // A well-formed body that ends inside the records: the error, the blocks read so far.
    void bodyEndingBeforeTheLastBlock()
    {
        // Block 1 holds enough words of random letters for the stream to pass its scrambled head.
        const QStringList filler = RandomWords(11, 100, QStringLiteral("aa"), 22);
        // The list counts from 0 and the blocks from 1, so blocks[1] is block 2, where "abra"
        // belongs, and blocks[51] is block 52, that of "casa".
        QList<QByteArray> blocks(306);
        blocks[0] = dicfile::EncodeBlock(Bytes(filler));
        blocks[1] = dicfile::EncodeBlock(Bytes({"abra"}));
        blocks[51] = dicfile::EncodeBlock(Bytes({"casa"}));
        const QByteArray body = dicfile::BodyOfBlocks(blocks);
        // Keeps the 31 leading bytes and 60 whole records. Each record is a two-byte length
        // followed by its block, and only three of those 60 blocks hold anything, hence 2 * 60
        // plus three sizes.
        const qsizetype cut = 31 + 2 * 60 + blocks[0].size() + blocks[1].size() + blocks[51].size();
        WriteFile(AppFolder() + QStringLiteral("DICCIONA.CMP"), dicfile::WrapBody(body.left(cut)));
        mirvotest::boxes().expectMessage(QString::fromUtf8(kLoadError));
        LoadMainDictionary();
        // Unlike the damaged files above, this one reports its error and still counts as loaded,
        // so the words of the blocks already read can be looked up.
        QVERIFY(Spell().DicLoaded);
        QVERIFY(Known(QStringLiteral("abra")));
        QVERIFY(Known(QStringLiteral("casa")));
        QVERIFY(Known(filler.last()));
        QVERIFY(Spell().DicBlocks[200].isEmpty());
    }

    // Damaged generated files never crash or hang (MIRVO_FUZZ_ROUNDS for a long run): a load either succeeds or leaves
    // DicLoaded False, and every lookup afterwards stays inside the blocks.
    void fuzzedFiles()
    {
        mirvotest::boxes().allowBeeps();
        const QByteArray good = goodFile();
        const QByteArray body = bodyOf(good);
        // A fixed seed gives the same damaged files on every run, so a failing round can be
        // repeated.
        QRandomGenerator random(20240611);
        for (int round = 0, rounds = FuzzRounds(300); round < rounds; ++round) {
            QByteArray file;
            switch (round % 3) {
            case 0: { // flipped bytes of the body, wrapped well
                QByteArray b = body;
                // One to seven bytes change, all from byte 31 on. The signature stays whole, so
                // the damage reaches the block records instead of being stopped at the signature
                // check.
                for (int k = 0; k < 1 + round % 7; ++k)
                    b[31 + random.bounded(int(b.size()) - 31)] = char(random.bounded(256));
                file = dicfile::WrapBody(b);
                break;
            }
            case 1: // cut body
                // The length drawn is at least one byte short of the full body, and may be 0.
                file = dicfile::WrapBody(body.left(random.bounded(int(body.size()))));
                break;
            default: { // flipped or resized file
                file = good;
                file[random.bounded(int(file.size()))] = char(random.bounded(256));
                // Of the rounds that come here (2, 5, 8, 11...), the odd ones are also cut,
                // possibly to nothing.
                if (round % 2) file.resize(random.bounded(int(file.size())));
            }
            }
            // Without this, blocks loaded in the previous round could answer this round's lookups.
            ResetSpellState();
            WriteFile(AppFolder() + QStringLiteral("DICCIONA.CMP"), file);
            {
                mirvotest::AnsweringBoxes quiet;
                LoadMainDictionary();
            }
            // Damaged or not, the indexes answer as the walk of the blocks as stored.
            for (const QString& word : kWords + QStringList{"cas", "casass", "zz", "ñañañañañ"}) {
                // The same word is looked up by both routes, whether or not the load succeeded.
                // The indexes are switched on again before the comparison, which leaves the test
                // when it fails, so the walking mode does not carry over into later tests.
                UseBlockIndexes(false);
                const bool walked = Known(word);
                UseBlockIndexes(true);
                QCOMPARE(Known(word), walked);
            }
        }
    }
};

MIRVO_TEST_CLASS(TstMainDic)
#include "tst_maindic.moc"
