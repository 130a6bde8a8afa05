/*
 * Tests how the master password and the user records are encoded, stored, read back and removed.
 * The tests put values into the settings sections "MK" and "2U", directly or through the login
 * functions, call the function under test, and then check the settings, Prog().MasterKey or the
 * message boxes shown. The base class resets the program and the write hook around each test
 * function, so no test relies on what another one stored. Functions ending in _data supply the
 * rows with which Qt Test runs the function of the same name, once per row.
 */
#include "access/credentials.h"
#include "core/globals.h"
#include "loginhelpers.h"
#include "platform/sys/settingsbackend.h"
#include "platform/sys/vberror.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QSettings>
#include <QTest>

namespace {
const QString kBadMaster = QStringLiteral("Existe un error grave en la contraseña maestra \r\nque la ha desactivado, "
                                          "deberá volver a escribirla.");
// "ABCDEFGH" as stored by the login key and seed (computed apart, see tst_scramble.cpp).
const QString kStoredABCDEFGH = QStringLiteral("251@238@007@177@160@233@109@251@");
} // namespace

class CredentialsTest : public logintest::LoginTest {
    Q_OBJECT
private slots:
    // Stored credentials depend on the key and the seed, so a change to either would make values
    // already saved unreadable. The pinned values make such a change show up here.
    void alphabetAndKey()
    {
        QCOMPARE(login::PasswordAlphabet.size(), 76);
        QCOMPARE(login::LoginSeed(), 6.625f);
        QCOMPARE(login::LoginKeyText(), QStringLiteral("Marzipo"));
    }

    void masterKeyReadsThePinnedValue()
    {
        // A fixed literal is stored instead of the output of EncodeCredential, so an encoder and
        // decoder that changed together would still be caught.
        settings::Save("MK", "MPW", kStoredABCDEFGH);
        login::GetMainKey();
        QCOMPARE(Prog().MasterKey, QStringLiteral("ABCDEFGH"));
    }

    // Both a missing value and the text "Not Used" mean that there is no master password, which is
    // an ordinary state and not an error.
    void noMasterKey_data()
    {
        QTest::addColumn<bool>("storeNotUsed");
        QTest::newRow("missing") << false;
        QTest::newRow("Not Used") << true;
    }
    void noMasterKey()
    {
        QFETCH(bool, storeNotUsed);
        if (storeNotUsed) settings::Save("MK", "MPW", "Not Used");
        settings::Save("2U", "User 0", login::EncodeCredential("Ana-ABCDEFGH*1"));
        // A value left in memory shows that GetMainKey clears the key when it finds none, and
        // doesn't merely leave it alone.
        Prog().MasterKey = "leftover";
        login::GetMainKey();
        QCOMPARE(Prog().MasterKey, QString());
        QVERIFY(settings::SectionExists("2U")); // nothing deleted
        // The section exists afterwards only in the row that stored it: reading neither creates
        // nor deletes it.
        QCOMPARE(settings::SectionExists("MK"), storeNotUsed);
    }

    // A master key is accepted only with exactly 8 characters, all from the password alphabet. The
    // first two rows are correctly encoded and fail by length alone.
    void unreadableMasterKeyRemovesTheCredentials_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("7 characters") << login::EncodeCredential("ABCDEFG");
        QTest::newRow("9 characters") << login::EncodeCredential("ABCDEFGHI");
        // Eight groups have the shape of a stored 8-character key, so this row fails because of
        // the codes and not the length.
        QTest::newRow("no group is a code") << QStringLiteral("300@300@300@300@300@300@300@300@");
        // A changed digit: 8 characters, one of which no one can type in a password box.
        QTest::newRow("8 characters, one outside the alphabet") << login::EncodeCredential("ABCD-FGH");
    }
    void unreadableMasterKeyRemovesTheCredentials()
    {
        QFETCH(QString, stored);
        settings::Save("MK", "MPW", stored);
        settings::Save("2U", "User 0", login::EncodeCredential("Ana-ABCDEFGH*1"));
        // The expected message is registered before the call, since GetMainKey shows the box while
        // it runs.
        mirvotest::boxes().expectMessage(kBadMaster, vb::OK);
        login::GetMainKey();
        QCOMPARE(Prog().MasterKey, QString());
        QVERIFY(!settings::SectionExists("MK"));
        QVERIFY(!settings::SectionExists("2U"));
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
        QCOMPARE(mirvotest::boxes().shown().first().style, int(vb::Critical));
        // The next start is an ordinary start without passwords.
        login::GetMainKey();
        // The first call removed the section, so the second takes the path of a missing key and
        // the count of boxes stays at 1.
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
    }

    void saveMainKey()
    {
        Prog().MasterKey = "ABCDEFGH";
        login::SaveMainKey();
        QCOMPARE(settings::Get("MK", "MPW"), kStoredABCDEFGH);
        // Saving encodes the key for the store and leaves the one in memory as it was.
        QCOMPARE(Prog().MasterKey, QStringLiteral("ABCDEFGH"));
        Prog().MasterKey = "ñÑáÉ0912";
        login::SaveMainKey();
        // Each character is stored as three digits and "@", so 8 characters take 8 * 4 = 32,
        // accented ones included.
        QCOMPARE(settings::Get("MK", "MPW").size(), 32);
        // Emptied before reading, so that the comparison below can succeed only with the value
        // from the store.
        Prog().MasterKey.clear();
        login::GetMainKey();
        QCOMPARE(Prog().MasterKey, QStringLiteral("ñÑáÉ0912"));
        Prog().MasterKey.clear();
        login::SaveMainKey();
        // An empty key is written as the marker that noMasterKey reads back as no password.
        QCOMPARE(settings::Get("MK", "MPW"), QStringLiteral("Not Used"));
    }

    // Reading the users starts at "User 0". When that value is missing or empty the list is empty,
    // even though "User 1" and "User 2" hold records.
    void usersNeedUserZero()
    {
        settings::Save("2U", "User 1", login::EncodeCredential("Ana-ABCDEFGH*1"));
        settings::Save("2U", "User 2", login::EncodeCredential("Bob-ABCDEFGH*2"));
        QVERIFY(login::StoredUserValues().isEmpty());
        settings::Save("2U", "User 0", "");
        QVERIFY(login::StoredUserValues().isEmpty());
    }

    void usersInStoredOrder()
    {
        // Written out of order, so that no backend order happens to be right.
        QStringList expected;
        // The numbers go past 9 because an order by text would put "User 10" before "User 2".
        for (int i : {10, 2, 0, 11, 1, 9, 3, 4, 5, 6, 7, 8})
            settings::Save("2U", QStringLiteral("User %1").arg(i), QStringLiteral("v%1").arg(i));
        for (int i = 0; i <= 11; ++i)
            expected << QStringLiteral("v%1").arg(i);
        QCOMPARE(login::StoredUserValues(), expected);
    }

    // A record is name, "-", password, "*", level. In these rows only the level "1" gives full
    // access; a missing level doesn't.
    void splitRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("full");
        QTest::newRow("full access") << "Ana-ABCDEFGH*1"
                                     << "Ana"
                                     << "ABCDEFGH"
                                     << "1" << true;
        QTest::newRow("partial access") << "Ana-ABCDEFGH*2"
                                        << "Ana"
                                        << "ABCDEFGH"
                                        << "2" << false;
        QTest::newRow("no level") << "Ana-ABCDEFGH*"
                                  << "Ana"
                                  << "ABCDEFGH"
                                  << "" << false;
        QTest::newRow("empty password") << "Ana-*1"
                                        << "Ana"
                                        << ""
                                        << "1" << true;
        // The first "-" ends the name and the first "*" ends the password, so "Ana-AB*CD-EF*1"
        // leaves "CD-EF*1" as the level, which is not "1".
        QTest::newRow("split at the first signs") << "Ana-AB*CD-EF*1"
                                                  << "Ana"
                                                  << "AB"
                                                  << "CD-EF*1" << false;
    }
    void splitRecord()
    {
        QFETCH(QString, record);
        const login::UserRecord parts = login::SplitUserRecord(record);
        QTEST(parts.name, "name");
        QTEST(parts.password, "password");
        QTEST(parts.level, "level");
        QTEST(parts.fullAccess(), "full");
    }

    // A record needs both separators, the dash before the star; otherwise splitting raises VbError
    // and returns no partial record.
    void unsplittableRecords_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("no dash") << "AnaABCDEFGH*1";
        QTest::newRow("star before dash") << "Ana*ABCDEFGH-1";
        QTest::newRow("no star") << "Ana-ABCDEFGH1";
    }
    void unsplittableRecords()
    {
        QFETCH(QString, record);
        QVERIFY_THROWS_EXCEPTION(VbError, login::SplitUserRecord(record));
    }

    // A dash or star in a name would be taken for a separator when the record is split.
    // UserNameProblem returns an empty text for a name that fits.
    void namesTheRecordCannotHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "Ana María Núñez" << false;
        QTest::newRow("dash") << "Ana-María" << true;
        QTest::newRow("star") << "Ana*" << true;
        QTest::newRow("outside the code page") << QStringLiteral("Ana \u4e2d") << true;
        // The euro sign is in Windows-1252 although its Unicode value is far above 255, so a plain
        // check of the value would wrongly refuse it.
        QTest::newRow("euro sign fits") << QStringLiteral("Caja \u20ac") << false;
    }
    void namesTheRecordCannotHold()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QCOMPARE(!login::UserNameProblem(name).isEmpty(), refused);
    }

    void rewriteRemovesLeftovers()
    {
        login::WriteUserSection({"Ana-AAAAAAAA*1", "Bob-BBBBBBBB*2", "Eva-CCCCCCCC*2"});
        // A key that the numbering "User 0", "User 1" doesn't produce, so deleting by counted
        // index would miss it.
        settings::Save("2U", "User 01", "stray");
        login::WriteUserSection({"Bob-BBBBBBBB*2"});
        const auto pairs = settings::GetAll("2U");
        QCOMPARE(pairs.size(), 1);
        // Bob was the second user and is now the first: records are numbered again from 0 at each
        // write.
        QCOMPARE(pairs.first().first, QStringLiteral("User 0"));
        QCOMPARE(login::DecodeCredential(pairs.first().second), QStringLiteral("Bob-BBBBBBBB*2"));
        login::WriteUserSection({});
        QVERIFY(!settings::SectionExists("2U"));
        login::WriteUserSection({}); // a missing section is no error
    }

    // A rewrite that fails halfway must leave the earlier list complete, since the records hold
    // the users' passwords.
    void failedRewriteLosesNoUser()
    {
        login::WriteUserSection({"Ana-AAAAAAAA*1", "Bob-BBBBBBBB*2", "Eva-CCCCCCCC*2"});
        // Ana removed, Kim added; the store fails on the second key.
        login::SetCredentialWriteHookForTests([](const QString&, const QString& key) {
            // With the failure at "User 1", a rewrite in place could already have put Bob over Ana
            // in "User 0". The hook stays set until the base class's cleanup.
            if (key == QLatin1String("User 1")) RaiseVbError(vberr::PathFileAccessError);
        });
        QVERIFY_THROWS_EXCEPTION(VbError,
                                 login::WriteUserSection({"Bob-BBBBBBBB*2", "Eva-CCCCCCCC*2", "Kim-DDDDDDDD*1"}));
        // The stored list is the one it was.
        QStringList records;
        for (const QString& value : login::StoredUserValues())
            records << login::DecodeCredential(value);
        // Both the records and their order must match the first write, with no trace of Kim.
        QCOMPARE(records, (QStringList{"Ana-AAAAAAAA*1", "Bob-BBBBBBBB*2", "Eva-CCCCCCCC*2"}));
    }

    void removeAllCredentials()
    {
        settings::Save("MK", "MPW", kStoredABCDEFGH);
        settings::Save("2U", "User 0", "x");
        // An unrelated section, to show that the removal is limited to the two credential
        // sections.
        settings::Save("Report", "Name", "True");
        login::RemoveAllCredentials(true);
        QVERIFY(!settings::SectionExists("MK"));
        QVERIFY(!settings::SectionExists("2U"));
        QVERIFY(settings::SectionExists("Report"));
        login::RemoveAllCredentials(false); // nothing left to delete: no error
    }
};
MIRVO_TEST_CLASS(CredentialsTest)
#include "tst_credentials.moc"
