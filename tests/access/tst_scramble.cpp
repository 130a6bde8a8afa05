// The scrambling must reproduce VB's generator exactly, or passwords stored by earlier
// installations could not be read. The pinned values below were computed apart from this
// program, from the generator's published definition, with this short Python script:
//
//   import struct
//   M = 0xFFFFFF; state = 0x50000
//   def step(x): return (x * 0x43FD43FD + 0xC39EC3) & M
//   def rnd(n=1.0):
//       global state
//       if n != 0:
//           v = state
//           if n < 0:
//               b = struct.unpack('<I', struct.pack('<f', n))[0]; v = (b + (b >> 24)) & M
//           state = step(v)
//       return state / 2**24
//   def randomize(d):
//       global state
//       h = struct.unpack('<Q', struct.pack('<d', d))[0] >> 32
//       state = (state & 0xFF) | ((((h & 0xFFFF) ^ (h >> 16)) << 8) & 0xFFFF00)
//   def scramble(data, key, seed):
//       rnd(-seed); randomize(seed)
//       for i, c in enumerate(key, 1):
//           for _ in range(c * i): rnd()
//       m = int(rnd() * 256); out = []
//       for b in data:
//           out.append(b ^ m); key = key[-1:] + key[:-1]
//           for _ in range(key[0]): rnd()
//           m = int(rnd() * 256)
//       return bytes(out), key
//
// Rnd(-1) = 0.224007 and a first Rnd of 0.7055475 from the start state are VB's well-known values.
#include "access/scramble.h"
#include "access/vbrandom.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/vberror.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

namespace {
const float kLoginSeed = 6.625f; // bit pattern 0x40D40000

QByteArray allCodes()
{
    QByteArray bytes;
    for (int c = 0; c < 256; ++c)
        bytes.append(char(c));
    return bytes;
}

QByteArray rotatedRight(const QByteArray& key, int places)
{
    QByteArray k = key;
    for (int i = 0; i < places; ++i)
        k = k.right(1) + k.left(k.size() - 1);
    return k;
}
} // namespace

class ScrambleTest : public QObject {
    Q_OBJECT
private slots:
    void generatorMatchesVb()
    {
        vb::SetRndState(0x50000);
        QCOMPARE(vb::Rnd(), float(0xB49EC3) / 16777216.0f);      // 0.7055475
        QCOMPARE(vb::Rnd(-1.0f), float(0x395886) / 16777216.0f); // 0.224007
        QCOMPARE(vb::RndState(), 0x395886u);
        QCOMPARE(vb::Rnd(0.0f), float(0x395886) / 16777216.0f); // repeats, does not draw
        QCOMPARE(vb::RndState(), 0x395886u);
        vb::SetRndState(0x123456);
        vb::Randomize(6.625);
        QCOMPARE(vb::RndState(), 0xC01A56u); // only the middle 16 bits change
    }

    void pinnedVectors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<float>("seed");
        QTest::addColumn<QByteArray>("scrambled");
        QTest::addColumn<QByteArray>("keyAfter");
        QTest::newRow("8-letter password") << QByteArray("ABCDEFGH") << QByteArray("Marzipo") << kLoginSeed
                                           << QByteArray::fromHex("fbee07b1a0e96dfb") << QByteArray("oMarzip");
        QTest::newRow("user record") << QByteArray("Ana-ABCDEFGH*1") << QByteArray("Marzipo") << kLoginSeed
                                     << QByteArray::fromHex("fbc225d8a4ed69f7b2a350bdb177") << QByteArray("Marzipo");
        QTest::newRow("codes 0-15") << allCodes().left(16) << QByteArray("Marzipo") << kLoginSeed
                                    << QByteArray::fromHex("baad46f6e1aa2cb4ffec1dfe974b68b0") << QByteArray("poMarzi");
        QTest::newRow("other key and seed")
            << QByteArray("xyz") << QByteArray("Ab") << 1.5f << QByteArray::fromHex("eac7c0") << QByteArray("bA");
    }
    void pinnedVectors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        QFETCH(float, seed);
        QFETCH(QByteArray, scrambled);
        QFETCH(QByteArray, keyAfter);
        vb::SetRndState(0x50000);
        QCOMPARE(ScrambleText(text, key, seed).toHex(), scrambled.toHex());
        QCOMPARE(key, keyAfter);
        // The masks do not depend on the generator's state before the call.
        vb::SetRndState(0xABCDEF);
        QByteArray freshKey = rotatedRight(keyAfter, int(keyAfter.size() - text.size() % keyAfter.size()));
        QCOMPARE(ScrambleText(text, freshKey, seed).toHex(), scrambled.toHex());
    }

    void textInterfaceGivesTheSameCodes()
    {
        QString key = QStringLiteral("Marzipo");
        const QString scrambled = ScrambleText(QStringLiteral("ABCDEFGH"), key, kLoginSeed);
        QCOMPARE(ToCp1252(scrambled).toHex(), QByteArray("fbee07b1a0e96dfb"));
        QCOMPARE(key, QStringLiteral("oMarzip"));
        // Password letters outside ASCII take their Windows-1252 codes.
        QString key2 = QStringLiteral("Marzipo");
        const QString accented = ScrambleText(QStringLiteral("ñ"), key2, kLoginSeed);
        QCOMPARE(Cp1252Code(accented[0]), 0xF1 ^ 0xBA); // first mask of the login key is 0xBA
    }

    void roundTripsEveryCode()
    {
        const QByteArray text = allCodes();
        const QByteArray key = "Key of nineteen ch."; // 19 characters
        QCOMPARE(key.size(), 19);
        QByteArray k1 = key;
        const QByteArray once = ScrambleText(text, k1, kLoginSeed);
        QCOMPARE(once.size(), 256);
        QVERIFY(once != text);
        QCOMPARE(k1, rotatedRight(key, 256 % 19)); // 9 places
        QByteArray k2 = key;
        QCOMPARE(ScrambleText(once, k2, kLoginSeed), text);

        // Through texts too: every code survives the conversion to a character and back.
        QString skey = FromCp1252(key);
        const QString stext = FromCp1252(text);
        const QString sonce = ScrambleText(stext, skey, kLoginSeed);
        QString skey2 = FromCp1252(key);
        QCOMPARE(ScrambleText(sonce, skey2, kLoginSeed), stext);
        QCOMPARE(ToCp1252(sonce), once);
    }

    void sameMasksForTextsOfTheSameLength()
    {
        QByteArray k1 = "Marzipo", k2 = "Marzipo";
        const QByteArray a = "Ana-1234", b = "zzzzzzzz";
        const QByteArray sa = ScrambleText(a, k1, kLoginSeed);
        const QByteArray sb = ScrambleText(b, k2, kLoginSeed);
        for (int i = 0; i < a.size(); ++i)
            QCOMPARE(char(sa[i] ^ sb[i]), char(a[i] ^ b[i]));
    }

    void leavesTheGeneratorInAStateOfItsArguments()
    {
        QByteArray k1 = "Marzipo";
        vb::SetRndState(0x111111);
        ScrambleText("ABCDEFGH", k1, kLoginSeed);
        const auto after1 = vb::RndState();
        QByteArray k2 = "Marzipo";
        vb::SetRndState(0x222222);
        ScrambleText("12345678", k2, kLoginSeed);
        QCOMPARE(vb::RndState(), after1);
    }

    void emptyTextAndEmptyKey()
    {
        QByteArray key = "Marzipo";
        QCOMPARE(ScrambleText(QByteArray(), key, kLoginSeed), QByteArray());
        QCOMPARE(key, QByteArray("Marzipo")); // not rotated
        QByteArray none;
        QCOMPARE(ScrambleText(QByteArray(), none, kLoginSeed), QByteArray());
        // A non-empty text cannot be scrambled without a key: the failure is shown, no result.
        mirvotest::boxes().expectMessage(VbErrorText(vberr::InvalidProcedureCall), vb::OK);
        QCOMPARE(ScrambleText(QByteArray("abc"), none, kLoginSeed), QByteArray());
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
        QCOMPARE(mirvotest::boxes().shown().last().title, QStringLiteral("Mirvo"));
    }

    void digitEncode()
    {
        QCOMPARE(DigitEncode(QStringLiteral("abc")), QStringLiteral("097@098@099@"));
        QCOMPARE(DigitEncode(QString()), QString());
        QCOMPARE(DigitEncode(FromCp1252(QByteArray("\x00\xff\x80", 3))), QStringLiteral("000@255@128@"));
        QCOMPARE(DigitEncode(QStringLiteral("ñ")), QStringLiteral("241@"));
    }

    void digitDecode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("three groups") << "097@098@099@"
                                      << "abc";
        QTest::newRow("last group without @") << "097@098@099"
                                              << "ab";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no @ at all") << "Not Used"
                                     << "Not Used";
        QTest::newRow("letter group reads 0") << "a@" << QString(QChar(0));
        QTest::newRow("@ opening a group") << "065@@066@" << QStringLiteral("A") + QChar(0);
        QTest::newRow("text after the last @") << "065@xyz"
                                               << "A";
        QTest::newRow("blanks inside a group") << " 6 5@"
                                               << "A";
        QTest::newRow("hex group") << "&H41@"
                                   << "A";
        QTest::newRow("exponent") << "1e2@"
                                  << "d";
        QTest::newRow("half rounds to even, up") << "65.5@"
                                                 << "B";
        QTest::newRow("half rounds to even, down") << "66.5@"
                                                   << "B";
        QTest::newRow("code 128 is the euro") << "128@" << QString(QChar(0x20AC));
        QTest::newRow("code 255") << "255@" << QString(QChar(0xFF));
    }
    void digitDecode()
    {
        QFETCH(QString, stored);
        QFETCH(QString, decoded);
        QCOMPARE(DigitDecode(stored), decoded);
    }

    void digitDecodeRefusesNonCodes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("300") << "300@";
        QTest::newRow("256 after a good group") << "065@256@";
        QTest::newRow("negative") << "-1@";
        QTest::newRow("rounds to 256") << "255.6@";
    }
    void digitDecodeRefusesNonCodes()
    {
        QFETCH(QString, stored);
        try {
            DigitDecode(stored);
            QFAIL("no error");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), int(vberr::InvalidProcedureCall));
        }
    }

    void encodeDecodeEveryCode()
    {
        const QString all = FromCp1252(allCodes());
        const QString stored = DigitEncode(all);
        QCOMPARE(stored.size(), 256 * 4);
        QCOMPARE(DigitDecode(stored), all);
    }
};
MIRVO_TEST_CLASS(ScrambleTest)
#include "tst_scramble.moc"
