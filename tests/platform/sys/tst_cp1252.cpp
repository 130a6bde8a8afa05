/*
 * Converts between bytes and Unicode text in code page 1252, whole strings and single characters,
 * in both directions. Text with no code is checked for its replacement and the failure flag.
 */
#include "platform/sys/cp1252.h"
#include "support/testmain.h"

#include <QTest>

class Cp1252Test : public QObject {
    Q_OBJECT
private slots:
    void allCodesRoundTrip()
    {
        QByteArray all;
        // An int counter, because an unsigned char would wrap after 255 and never end the loop.
        for (int c = 0; c < 256; ++c)
            all.append(char(c));
        bool ok = false;
        QCOMPARE(ToCp1252(FromCp1252(all), &ok), all);
        QVERIFY(ok);
    }
    void knownCharacters_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("unicode");
        QTest::newRow("euro") << 0x80 << 0x20AC;
        // Undefined codes keep their own number, so they survive the round trip.
        QTest::newRow("undefined 81") << 0x81 << 0x81;
        QTest::newRow("undefined 9D") << 0x9D << 0x9D;
        QTest::newRow("n tilde") << 0xF1 << 0xF1;
        QTest::newRow("OE") << 0x8C << 0x152;
        QTest::newRow("y diaeresis") << 0x9F << 0x178;
    }
    void knownCharacters()
    {
        QFETCH(int, code);
        QFETCH(int, unicode);
        QCOMPARE(int(Cp1252Char(static_cast<unsigned char>(code)).unicode()), unicode);
        QCOMPARE(Cp1252Code(QChar(char16_t(unicode))), code);
    }
    void outsideTheCodePage()
    {
        // Starts true, so only the call can make it false.
        bool ok = true;
        QCOMPARE(ToCp1252(QStringLiteral("a\u4e2d"), &ok), QByteArray("a?"));
        QVERIFY(!ok);
    }
};
MIRVO_TEST_CLASS(Cp1252Test)
#include "tst_cp1252.moc"
