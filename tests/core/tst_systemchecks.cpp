#include "core/globals.h"
#include "core/options.h"
#include "core/systemchecks.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLocale>
#include <QTest>
#include <unistd.h>

class SystemChecksTest : public QObject {
    Q_OBJECT
private slots:
    void windowsVersionTestsAreFalse()
    {
        QVERIFY(!IsWinVista());
        QVERIFY(!IsWin7());
        QVERIFY(!IsWin8());
        QVERIFY(!IsVistaOrLater());
    }

    void adminAnswerIsText() { QCOMPARE(IsUserAdmin(), geteuid() == 0 ? QStringLiteral("Si") : QStringLiteral("No")); }

    void shortDateIsTheProgramsOwn()
    {
        QCOMPARE(GetShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(GetLocaleString(0, LocaleShortDate), QStringLiteral("dd/MM/yyyy"));
    }

    void fixShortDateChangesAndShowsNothing_data()
    {
        QTest::addColumn<bool>("datePanelError");
        QTest::newRow("check on") << false;
        QTest::newRow("check off") << true;
    }
    void fixShortDateChangesAndShowsNothing()
    {
        QFETCH(bool, datePanelError);
        Prog().DatePanelError = datePanelError;
        FixShortDate(); // a box would fail the test: the scripted host expects none
        QVERIFY(mirvotest::boxes().shown().isEmpty());
        QCOMPARE(GetShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
    }

    void languageAndCountryOfTheProgramLocale()
    {
        // The test main makes Spanish of Spain the default locale, as the program does.
        FillCountryLanguage();
        QCOMPARE(Prog().LanguageName, QStringLiteral("Español de España"));
        QCOMPARE(Prog().CountryName, QStringLiteral("España"));
        QVERIFY(Prog().LanguageName.left(7).toUpper() == QStringLiteral("ESPAÑOL"));
        QCOMPARE(GetLocaleString(0, 99), QString());
    }
};

MIRVO_TEST_CLASS(SystemChecksTest)
#include "tst_systemchecks.moc"
