// The settings store writes its file only for a change, and once for a batch of changes.
#include "platform/sys/settingsbackend.h"
#include "support/testmain.h"

#include <QSettings>
#include <QTest>

class SettingsWritesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. A value left by an earlier one could equal the value being saved, and
    // the write that the test counts would not happen.
    void init() { QSettings().clear(); }

    void onlyAChangeWritesTheFile()
    {
        // The counter is not reset between tests, so only the difference from this start means
        // anything.
        const int start = settings::WriteCount();
        settings::Save(QStringLiteral("BackUp"), QStringLiteral("DirectPrint"), QStringLiteral("True"));
        QCOMPARE(settings::WriteCount() - start, 1);
        settings::Save(QStringLiteral("BackUp"), QStringLiteral("DirectPrint"), QStringLiteral("True"));
        // The pair equals the stored one and "Missing" has no stored value, so neither is a change
        // and the count stays at 1.
        settings::SaveMany(QStringLiteral("BackUp"), {{QStringLiteral("DirectPrint"), QStringLiteral("True")}},
                           {QStringLiteral("Missing")});
        QCOMPARE(settings::WriteCount() - start, 1);
        settings::SaveMany(QStringLiteral("BackUp"), {{QStringLiteral("DirectPrint"), QStringLiteral("False")}});
        QCOMPARE(settings::WriteCount() - start, 2);
        settings::Delete(QStringLiteral("BackUp"), QStringLiteral("DirectPrint"));
        QCOMPARE(settings::WriteCount() - start, 3);
        QCOMPARE(settings::Get(QStringLiteral("BackUp"), QStringLiteral("DirectPrint"), QStringLiteral("-")),
                 QStringLiteral("-"));
    }

    void aBatchWritesOnceWhenItEnds()
    {
        const int start = settings::WriteCount();
        {
            // Batches nest: finishing the inner one writes nothing while the outer is open, so
            // three saves in two sections add up to one write.
            settings::WriteBatch outer;
            settings::Save(QStringLiteral("Report"), QStringLiteral("ReportName"), QStringLiteral("True"));
            {
                settings::WriteBatch inner;
                settings::Save(QStringLiteral("Report"), QStringLiteral("ReportSex"), QStringLiteral("False"));
                inner.finish();
            }
            settings::Save(QStringLiteral("HistFont"), QStringLiteral("Name"), QStringLiteral("Arial"));
            // Read back within the batch as written, before the file has them.
            QCOMPARE(settings::Get(QStringLiteral("Report"), QStringLiteral("ReportSex")), QStringLiteral("False"));
            QCOMPARE(settings::WriteCount() - start, 0);
            outer.finish();
        }
        QCOMPARE(settings::WriteCount() - start, 1);
        // A separate QSettings looks the values up under "section/name", without going through the
        // store's own Get.
        QSettings file;
        QCOMPARE(file.value(QStringLiteral("Report/ReportName")).toString(), QStringLiteral("True"));
        QCOMPARE(file.value(QStringLiteral("HistFont/Name")).toString(), QStringLiteral("Arial"));
        // The same values again: no write.
        {
            // Ends by going out of scope, with no finish(). Since its value is already stored,
            // that causes no write either.
            settings::WriteBatch again;
            settings::Save(QStringLiteral("Report"), QStringLiteral("ReportName"), QStringLiteral("True"));
        }
        QCOMPARE(settings::WriteCount() - start, 1);
    }
};

MIRVO_TEST_CLASS(SettingsWritesTest)
#include "tst_settingsbackend.moc"
