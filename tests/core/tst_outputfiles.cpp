/*
 * Checks how output files get their names, how a document is written and handed to the desktop,
 * and how a template is found in the program's folder. The tests run with a pinned clock and an
 * opener that records URLs, so a name can be compared as a whole string and no real application
 * starts. NewOutputFilePath is checked on its own first. WriteOutputDocument is then judged by the
 * file on disk, the recorded URLs and the error number that reaches its caller.
 */
#include "core/documents.h"
#include "core/filehelpers.h"
#include "core/options.h"
#include "core/outputfiles.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clock.h"
#include "platform/sys/desktopopen.h"
#include "platform/sys/vberror.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/vberrors.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

// Leaving the helper closes the file, so the bytes are on disk when the caller goes on. A failed
// open marks the test as failed but returns from this helper alone.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class OutputFilesTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    QString m_folder; // the Documents folder's "Mirvo"
    // URLs in the order the opener received them. Qt Test runs all test functions on one object,
    // so init has to empty the list.
    QList<QUrl> m_opened;
    // The opener's reply. The lambda reads it at call time, so a test may change it after init.
    bool m_openerWorks = true;

private slots:
    void init()
    {
        // This slot takes the place of the base class's init, so the base set-up is called
        // explicitly, before the Documents path is read.
        FreshFolderTest::init();
        m_folder = GetMyDocumentsPath() + "/Mirvo";
        // Names carry this moment as "2026-12-12 10.31.05". Since the clock stands still, two
        // names asked for in one test fall in the same second.
        SetClockForTests(QDateTime(QDate(2026, 12, 12), QTime(10, 31, 5)));
        m_opened.clear();
        m_openerWorks = true;
        SetDesktopOpener([this](const QUrl& url) {
            m_opened.append(url);
            return m_openerWorks;
        });
    }
    void cleanup()
    {
        // The installed lambda captures this object, so it is removed after each test and cannot
        // outlive it.
        SetDesktopOpener(nullptr);
        FreshFolderTest::cleanup();
    }

    void nameFromLabelAndClockInACreatedFolder()
    {
        // Without this check the isDir test at the end could pass on a folder left from before.
        QVERIFY(!QFileInfo::exists(m_folder));
        QCOMPARE(NewOutputFilePath("Reporte", "odt"), m_folder + "/Reporte 2026-12-12 10.31.05.odt");
        QVERIFY(QFileInfo(m_folder).isDir());
    }

    void aSecondOutputInTheSameSecondKeepsTheFirst()
    {
        // Each name is turned into a file before the next is asked for: with the plain name and
        // "(2)" both on disk, the third call gives "(3)".
        const QString first = NewOutputFilePath("Reporte", "rtf");
        WriteFile(first, "uno");
        const QString second = NewOutputFilePath("Reporte", "rtf");
        QCOMPARE(second, m_folder + "/Reporte 2026-12-12 10.31.05 (2).rtf");
        WriteFile(second, "dos");
        QCOMPARE(NewOutputFilePath("Reporte", "rtf"), m_folder + "/Reporte 2026-12-12 10.31.05 (3).rtf");
    }

    void labelsNamingOtherFoldersLandInside_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("slash") << "Receta Max/Luna" << "Receta Max_Luna 2026-12-12 10.31.05.odt";
        QTest::newRow("dots") << ".." << "_ 2026-12-12 10.31.05.odt";
        // Each separator becomes one underscore and the dots stay, since ".._.._etc_passwd" is a
        // single file name. A label that is just ".." becomes "_" instead.
        QTest::newRow("climbing") << "../../etc/passwd" << ".._.._etc_passwd 2026-12-12 10.31.05.odt";
        QTest::newRow("colon and backslash") << "C:\\Receta" << "C__Receta 2026-12-12 10.31.05.odt";
    }
    void labelsNamingOtherFoldersLandInside()
    {
        QFETCH(QString, label);
        QFETCH(QString, fileName);
        const QString path = NewOutputFilePath(label, "odt");
        QCOMPARE(path, m_folder + "/" + fileName);
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_folder).absoluteFilePath());
    }

    void aFolderThatCannotBeMadeRaises()
    {
        // A plain file on the folder's path makes creating the folder fail whatever rights the
        // tests run with.
        WriteFile(m_folder, "a file where the folder should be");
        QCOMPARE(mirvotest::VbErrorNumberOf([] { NewOutputFilePath("Reporte", "odt"); }), vberr::PathNotFound);
        QCOMPARE(mirvotest::VbErrorNumberOf([] { WriteOutputDocument("Reporte", [](WordDocument& w) { w.typeText("x"); }); }),
                 vberr::PathNotFound);
        QVERIFY(m_opened.isEmpty());
    }

    void theDocumentIsWrittenInTheChosenFormatAndOpened_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("head");
        // An odt file is a zip package and so starts with "PK"; an RTF file starts with its own
        // marker. The first bytes therefore show the real format, not just the extension.
        QTest::newRow("default") << QString() << "Reporte 2026-12-12 10.31.05.odt" << QByteArray("PK");
        QTest::newRow("RTF") << "RTF" << "Reporte 2026-12-12 10.31.05.rtf" << QByteArray("{\\rtf1");
        QTest::newRow("rtf, any case") << "rtf" << "Reporte 2026-12-12 10.31.05.rtf" << QByteArray("{\\rtf1");
        QTest::newRow("other text") << "DOC" << "Reporte 2026-12-12 10.31.05.odt" << QByteArray("PK");
    }
    void theDocumentIsWrittenInTheChosenFormatAndOpened()
    {
        QFETCH(QString, setting);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, head);
        // The default row stores nothing at all, so it covers a missing setting rather than an
        // empty one.
        if (!setting.isEmpty()) SaveSetting("Report", "DocumentFormat", setting);
        const QString path = WriteOutputDocument("Reporte", [](WordDocument& w) { w.typeText("Firulais"); });
        QCOMPARE(path, m_folder + "/" + fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(head));
        // Comparing the whole list also proves that the file was opened exactly once.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    // What was typed before a failure is written and opened; the failure goes on to the caller.
    void aFailureWhileTypingKeepsWhatWasTyped()
    {
        // RTF leaves this plain text readable in the raw bytes, where the contains check below
        // looks for it. In an odt it would sit inside a zip package.
        SaveSetting("Report", "DocumentFormat", "RTF");
        const int number = mirvotest::VbErrorNumberOf([] {
            WriteOutputDocument("Reporte", [](WordDocument& w) {
                w.typeText("Nombre: Firulais");
                RaiseVbError(vberr::ObjectVariableNotSet);
            });
        });
        QCOMPARE(number, vberr::ObjectVariableNotSet);
        // Stops the test here when nothing was opened; first() must not be called on an empty
        // list.
        QCOMPARE(m_opened.size(), 1);
        QFile file(m_opened.first().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Nombre: Firulais"));
    }

    void aFailureBeforeAnythingWasTypedLeavesNoFile()
    {
        QCOMPARE(mirvotest::VbErrorNumberOf([] {
                     WriteOutputDocument("Reporte", [](WordDocument&) { RaiseVbError(vberr::FileNotFound); });
                 }),
                 vberr::FileNotFound);
        QVERIFY(m_opened.isEmpty());
        // entryList is also empty for a missing folder, so this does not say whether the folder
        // was made.
        QVERIFY(QDir(m_folder).entryList(QDir::Files).isEmpty());
    }

    void anOpeningThatFailsRaisesWithTheFileWritten()
    {
        // The refusal comes after the file is written: the caller gets an error and no path, yet
        // the document stays in the folder.
        m_openerWorks = false;
        QString path;
        const int number = mirvotest::VbErrorNumberOf([&] { path = WriteOutputDocument("Reporte", [](WordDocument& w) { w.typeText("x"); }); });
        QCOMPARE(number, vberr::InvalidProcedureCall);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{"Reporte 2026-12-12 10.31.05.odt"});
    }

    void theProgramFolderTemplateIsFoundIgnoringCase()
    {
        WordDocument document;
        QVERIFY(!OpenProgramTemplate(document, "Reporte.rtf"));
        QVERIFY(document.document()->isEmpty());
        // The case differs from the name asked for, so on a case-sensitive file system a plain
        // open would miss it.
        WriteFile(AppFolder() + "REPORTE.RTF", "{\\rtf1 Membrete\\par}");
        QVERIFY(OpenProgramTemplate(document, "Reporte.rtf"));
        QCOMPARE(document.document()->firstBlock().text(), QString("Membrete"));
        // A new document is needed because the first already holds the template's text. The file
        // below has the exact name asked for, so the refusal comes from its content.
        WordDocument other;
        WriteFile(AppFolder() + "Receta.rtf", QByteArray("\xD0\xCF\x11\xE0", 4)); // a binary file counts as none
        QVERIFY(!OpenProgramTemplate(other, "Receta.rtf"));
        QVERIFY(other.document()->isEmpty());
    }
};

MIRVO_TEST_CLASS(OutputFilesTest)
#include "tst_outputfiles.moc"
