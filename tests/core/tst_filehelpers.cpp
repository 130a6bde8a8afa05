/*
 * Checks the file helpers against real files and folders made in a program folder that is set up
 * for each test. A test creates what it needs, calls the helper and then reads the result from its
 * return value or from the shared program state, where FilePath, OverwriteOK and LastAnswer are
 * kept. Message boxes are scripted: an expected text and its answer must be registered before the
 * call that shows the box.
 */
#include "core/filehelpers.h"
#include "core/globals.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "support/answeringboxes.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// Creates the file or empties an existing one, then writes the content; the file closes when the
// function ends. Its folder must exist already. A failed open marks the test as failed but returns
// only from this function.
void touch(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

class FileHelpersTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    void init()
    {
        ProgramTest::init();
        // Read after the base class's init, which sets up the folder for this test.
        m_home = AppFolder();
    }

    void documentsFolderIsTheSeam()
    {
        QCOMPARE(GetMyDocumentsPath(), qEnvironmentVariable("MIRVO_DOCUMENTS"));
        qputenv("MIRVO_DOCUMENTS", "/tmp/otra/");
        // The slash at the end of the variable's value is dropped.
        QCOMPARE(GetMyDocumentsPath(), QStringLiteral("/tmp/otra"));
        // The variable belongs to the whole process and would outlast this test, so the program
        // folder is set up anew.
        mirvotest::freshProgramFolder();
    }

    void systemDirIsAStandIn() { QCOMPARE(GetSystemDir(), QStringLiteral("/usr/bin")); }

    void changeExt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The rule behind these rows: trim the outer spaces, then replace everything from the last
        // dot of the file name, or append when there is none. A dot in a folder name does not
        // count, so "/mi.carpeta/personal" only gains the extension.
        QTest::newRow("replaces, trims") << "  /datos/personal.txt "
                                         << "/datos/personal.DIC";
        QTest::newRow("dot in a folder") << "/mi.carpeta/personal"
                                         << "/mi.carpeta/personal.DIC";
        QTest::newRow("trailing dot") << "/datos/personal."
                                      << "/datos/personal.DIC";
        QTest::newRow("only an extension") << ".dic"
                                           << ".DIC";
        QTest::newRow("bare name") << "personal"
                                   << "personal.DIC";
        QTest::newRow("last dot counts") << "a.b.txt"
                                         << "a.b.DIC";
    }
    void changeExt()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ChangeExt(name, QStringLiteral(".DIC")), expected);
    }

    void pathPart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The result is what stands before the last slash, without the slash, so a file in the
        // root gives an empty text and not "/".
        QTest::newRow("root file") << "/personal.dic"
                                   << "";
        QTest::newRow("folder") << "/datos/sub/personal.dic"
                                << "/datos/sub";
        QTest::newRow("bare name, no message") << "personal.dic"
                                               << "";
    }
    void pathPart()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(Path(name), expected);
    }

    void emptyPathShowsMessage()
    {
        // Only an empty name brings up this message; a bare file name also gives an empty path,
        // but silently.
        mirvotest::boxes().expectMessage(QStringLiteral("Error nombre de archivo vacío."));
        QCOMPARE(Path(QString()), QString());
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::OKOnly | vb::Exclamation));
    }

    void extractFilenameGivesDiskSpelling()
    {
        touch(m_home + "Personal.DIC");
        Prog().FilePath = QStringLiteral("antes");
        // The lookup ignores case, yet returns the name as it is spelled on disk and stores the
        // full path in FilePath.
        QCOMPARE(Extract_Filename(m_home + "personal.dic"), QStringLiteral("Personal.DIC"));
        QCOMPARE(Prog().FilePath, m_home + "Personal.DIC");
        // Set again so that the failed lookup below can be seen to leave FilePath alone.
        Prog().FilePath = QStringLiteral("antes");
        QCOMPARE(Extract_Filename(m_home + "falta.dic"), QString());
        QCOMPARE(Prog().FilePath, QStringLiteral("antes"));
    }

    void findOnDisk()
    {
        touch(m_home + "MIRVODAT.ldb");
        touch(m_home + ".oculto");
        QDir(m_home).mkdir("Imagenes");
        // A match ignores case and gives the full path in the disk's spelling. The later lines
        // mark the limits: "*" works as a wildcard, while hidden files, folders and "[" sets do
        // not match.
        QCOMPARE(FindOnDisk(m_home + "mirvodat.LDB"), m_home + "MIRVODAT.ldb");
        QCOMPARE(FindOnDisk("mirvodat.ldb"), m_home + "MIRVODAT.ldb"); // bare name: program folder
        QCOMPARE(FindOnDisk(m_home + "*.ldb"), m_home + "MIRVODAT.ldb");
        QCOMPARE(FindOnDisk(m_home + ".oculto"), QString());        // hidden
        QCOMPARE(FindOnDisk(m_home + "imagenes"), QString());       // folders do not count
        QCOMPARE(FindOnDisk(m_home + "[M]IRVODAT.ldb"), QString()); // "[" is no wildcard
        QCOMPARE(FindOnDisk(m_home + "falta/x.ldb"), QString());
    }

    void existence()
    {
        touch(m_home + "a.txt");
        QDir(m_home).mkdir("carpeta");
        QVERIFY(FileExists(m_home + "a.txt"));
        // A name without a folder is looked up in the program folder.
        QVERIFY(FileExists("a.txt"));
        QVERIFY(!FileExists(m_home + "carpeta"));
        QVERIFY(!FileExists(QString()));
        QVERIFY(!FileExists(m_home + "nada"));
        QVERIFY(DirExists(m_home + "carpeta"));
        QVERIFY(!DirExists(m_home + "a.txt"));
        QVERIFY(!DirExists(QString()));
    }

    void subfolderExistsIsExactAndRestoresPointer()
    {
        QDir(m_home).mkdir("Imagenes");
        touch(m_home + "Fotos");
        QVERIFY(SubfolderExists("Imagenes", m_home));
        // Unlike the file lookups, this one is case-sensitive.
        QVERIFY(!SubfolderExists("imagenes", m_home));
        QVERIFY(!SubfolderExists("Fotos", m_home)); // a file of that name is no folder
        QVERIFY(!HourglassShown());
        // Stays false if nothing is thrown or the error has another number, so only PathNotFound
        // passes.
        bool raised = false;
        try {
            SubfolderExists("Imagenes", m_home + "falta/");
        } catch (const VbError& e) {
            raised = e.number() == vberr::PathNotFound;
        }
        QVERIFY(raised);
        // The pointer must also be put back when the function is left by an error.
        QVERIFY(!HourglassShown());
    }

    void existFilenameAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("Yes") << int(vb::Yes) << true;
        QTest::newRow("No") << int(vb::No) << false;
    }
    void existFilenameAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, overwrite);
        touch(m_home + "PERSONAL.DIC");
        // The second argument is the answer the scripted box gives to the question.
        mirvotest::boxes().expectMessage(
            QStringLiteral(
                "El nombre de ese archivo ya existe en este disco.\r\n ¿Desea Grabarlo con este mismo nombre?"),
            answer);
        ExistFilename(m_home + "PERSONAL.DIC");
        // The outcome is read from the program state: Yes permits overwriting, No forbids it, and
        // the answer itself is kept as well.
        QCOMPARE(Prog().OverwriteOK, overwrite);
        QCOMPARE(Prog().LastAnswer, answer);
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::YesNo | vb::Question));
    }

    void existFilenameOfMissingOrFolderAsksNothing()
    {
        QDir(m_home).mkdir("carpeta");
        // Starts as false so that the next check proves the call set it. A folder of that name
        // does not count as an existing file, so no question is asked.
        Prog().OverwriteOK = false;
        ExistFilename(m_home + "carpeta");
        QVERIFY(Prog().OverwriteOK);
        ExistFilename(m_home + "nuevo.dic");
        QVERIFY(Prog().OverwriteOK);
    }

    void existFilenameThatFailsNeverOverwrites()
    {
        // The question itself fails (no box can be shown): the failure is reported and the file
        // is not to be overwritten.
        touch(m_home + "PERSONAL.DIC");
        // Declared outside the block because the host, and its list of texts with it, is gone when
        // the block ends.
        QStringList shown;
        {
            mirvotest::AnsweringBoxes host([&](const MessageBoxRequest& request) {
                // The current text is already in the list when this runs, so a size of 1 means the
                // first box. That one, the question, raises the error; the box reporting the error
                // comes second and gets OK.
                if (host.texts.size() == 1 && request.style == (vb::YesNo | vb::Question))
                    RaiseVbError(vberr::OutOfMemory);
                return int(vb::OK);
            });
            ExistFilename(m_home + "PERSONAL.DIC");
            shown = host.texts;
        }
        QVERIFY(!Prog().OverwriteOK);
        // The question that failed, then the report of the failure. Error 7 in its text is the
        // OutOfMemory raised above.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[1].startsWith(QStringLiteral("Error no. 7 en modFile/ExistFilename() .\r\n")));
    }

    void clearReadOnly()
    {
        touch(m_home + "MIRVODAT.MDB");
        // Takes the owner's write permission away, which is what ClearReadOnly has to give back.
        QFile::setPermissions(m_home + "MIRVODAT.MDB", QFileDevice::ReadOwner);
        ClearReadOnly(m_home + "MIRVODAT.MDB");
        QVERIFY(QFileInfo(m_home + "MIRVODAT.MDB").permissions() & QFileDevice::WriteOwner);
        // Folders and missing files are left alone, silently.
        QDir(m_home).mkdir("carpeta");
        QFile::setPermissions(m_home + "carpeta", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ClearReadOnly(m_home + "carpeta");
        QVERIFY(!(QFileInfo(m_home + "carpeta").permissions() & QFileDevice::WriteOwner));
        // The test restores the write permission itself, since ClearReadOnly rightly left the
        // folder without it.
        QFile::setPermissions(m_home + "carpeta",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // No message is registered for these calls, so a missing file and an empty name must both
        // pass without a box.
        ClearReadOnly(m_home + "falta.mdb");
        ClearReadOnly(QString());
    }

    void imgFileExist()
    {
        touch(m_home + "12_01.JPG");
        // Found although the extension differs in case, and before any message is registered:
        // success shows no box.
        QVERIFY(IMGFileExist(m_home + "12_01.jpg"));
        mirvotest::boxes().expectMessage(QStringLiteral("Existe un error al obtener el archivo de la imagen.\r\n"
                                                        "Verifique que el disco y carpeta de almacenamiento, \r\n"
                                                        "no tengan problemas."));
        // A missing image gives false and also tells the user with a critical message.
        QVERIFY(!IMGFileExist(m_home + "12_02.jpg"));
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::OKOnly | vb::Critical));
    }

private:
    // Ends with a slash, as the tests append file names to it directly.
    QString m_home;
};

MIRVO_TEST_CLASS(FileHelpersTest)
#include "tst_filehelpers.moc"
