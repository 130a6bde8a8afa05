/*
 * Checks what the program says about the system it runs on. The Windows version questions are
 * answered with no and the short date has one set format, while the administrator answer and the
 * language names are compared with what the machine reports during the run.
 */
#include "core/globals.h"
#include "core/options.h"
#include "core/systemchecks.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLocale>
#include <QScopeGuard>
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

    // The expected text follows the effective user id, so the test holds for root and for an
    // ordinary user.
    void adminAnswerIsText() { QCOMPARE(IsUserAdmin(), geteuid() == 0 ? QStringLiteral("Si") : QStringLiteral("No")); }

    void shortDateIsTheProgramsOwn()
    {
        QCOMPARE(GetShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
        // The lookup by item must agree with the direct getter.
        QCOMPARE(GetLocaleString(0, LocaleShortDate), QStringLiteral("dd/MM/yyyy"));
    }

    void fixShortDateChangesAndShowsNothing_data()
    {
        QTest::addColumn<bool>("datePanelError");
        QTest::newRow("check on") << false;
        // True in DatePanelError is what switches the check off.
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

    // The names are the system's, not those of the locale the program runs under.
    void languageAndCountryOfTheSystem()
    {
        // Changes what QLocale() returns but not QLocale::system(), so names taken from the
        // default locale would show up as wrong on a system that is not Mexican.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
        // Runs even when a failed comparison returns early, so later tests get the Spanish default
        // back.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); });
        const QLocale system = QLocale::system();
        FillCountryLanguage();
        // A system locale without names (C, POSIX) says so.
        const auto named = [](const QString& name) { return name.isEmpty() ? QStringLiteral("sin definir") : name.toLower(); };
        QCOMPARE(Prog().LanguageName.toLower(), named(system.nativeLanguageName()));
        QCOMPARE(Prog().CountryName.toLower(), named(system.nativeTerritoryName()));
        // An item number without an answer gives an empty text, not an error.
        QCOMPARE(GetLocaleString(0, 99), QString());
    }
};

MIRVO_TEST_CLASS(SystemChecksTest)
#include "tst_systemchecks.moc"
