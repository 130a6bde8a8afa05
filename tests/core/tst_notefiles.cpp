/*
 * Tests how the program picks, loads and saves note files, with real files in a program folder and
 * a Documents folder supplied by the test environment. FileSelecter() takes its settings from
 * Prog().FileDialogParams and answers through FilePath and CancelFlag, while a handler given to
 * mirvotest::boxes() plays the user. OpenFile() and SaveFileAs() move rich text between a box and
 * a file; OpenTextFile() fills WorkText, and SaveTextFile() writes a control's plain text. Bare
 * names mean the program folder, whatever folder was chosen last.
 */
#include "core/globals.h"
#include "core/notefiles.h"
#include "core/showerror.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/rtfreader.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

namespace {
// Writes the bytes unchanged, with no line-end conversion. The file is flushed and closed when f
// goes out of scope, so it is complete once the call returns. A failed QVERIFY returns from this
// helper only, and the calling test runs on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// A small valid document in code page 1252: \'f3 is ó and \'ed is í. Only the first line is bold.
// The last \par ends the second paragraph and adds no empty line to the text that the tests
// expect.
const QByteArray kTemplate = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                             "\\b Motivo de consulta:\\b0\\par Exploraci\\'f3n f\\'edsica:\\par}";
} // namespace

// Covers the file dialog. Its handlers receive the request that the dialog would get, may write
// the chosen path into fileName, and return true for OK or false for Cancel.
class FileSelecterTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    // Runs before each test function. The base init() has to come first, because the folders read
    // here belong to the environment of the test. The current directory is noted last, for the
    // check in cleanup().
    void init()
    {
        ProgramTest::init();
        m_home = AppFolder();
        m_docs = qEnvironmentVariable("MIRVO_DOCUMENTS");
        QDir(m_home).mkpath(QStringLiteral("plantillas"));
        WriteFile(m_home + "plantillas/formato.rtf", kTemplate);
        m_cwd = QDir::currentPath();
    }
    // Whatever folder a test picked, the process must still be in the directory it started in.
    void cleanup()
    {
        ProgramTest::cleanup();
        QCOMPARE(QDir::currentPath(), m_cwd);
    }

    // The dialog gets the parameter block; an existing file comes back as spelled on disk.
    void choosesAnExistingFile()
    {
        // A reference to the shared block, so it shows both what goes into the dialog and what
        // FileSelecter() writes back.
        FileDialogParamsBlock& params = Prog().FileDialogParams;
        params.FileDialogTitle = QStringLiteral("Abrir formato");
        params.FileDialogFilter = QStringLiteral("Texto enriquecido (*.rtf)|*.rtf|Todos los archivos (*.*)|*.*");
        params.FileDialogFilterIndex = 2;
        params.FileDialogFileName = QStringLiteral("formato.rtf");
        params.FileDialogDefaultExt = QStringLiteral("rtf");
        // Action 1 asks for an open dialog; newNameInSaveDialog() uses 2 for a save dialog.
        params.FileDialogAction = 1;
        const QString folder = m_home + "plantillas";
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            // QCOMPARE leaves the enclosing function with a plain return, which a handler
            // returning bool does not allow. The inner lambda returns nothing, and after a failed
            // check the dialog still gets its answer.
            [&] {
                QCOMPARE(r.action, FileDialogRequest::Open);
                QCOMPARE(r.title, QStringLiteral("Abrir formato"));
                QCOMPARE(r.filter, params.FileDialogFilter);
                QCOMPARE(r.filterIndex, 2);
                QCOMPARE(r.fileName, QStringLiteral("formato.rtf"));
                QCOMPARE(r.defaultExt, QStringLiteral("rtf"));
                QCOMPARE(QDir(r.initialDir), QDir(folder));
            }();
            // The name on disk is in small letters. FilePath and FileDialogFileName must take that
            // spelling and not the one returned here.
            r.fileName = folder + "/FORMATO.RTF";
            return true;
        });
        FileSelecter(folder);
        QVERIFY(!Prog().CancelFlag);
        QCOMPARE(Prog().FilePath, folder + "/formato.rtf");
        QCOMPARE(params.FileDialogFileName, QStringLiteral("formato.rtf"));
        QCOMPARE(params.FileDialogDir, folder);
    }

    // Cancel: FilePath empty, CancelFlag set, name and folder of the last choice kept.
    void cancel()
    {
        FileDialogParamsBlock& params = Prog().FileDialogParams;
        params.FileDialogFileName = QStringLiteral("anterior.rtf");
        params.FileDialogDir = QStringLiteral("/carpeta/anterior");
        // Filled beforehand, so that an empty FilePath afterwards shows that Cancel cleared it.
        Prog().FilePath = QStringLiteral("/carpeta/anterior/anterior.rtf");
        mirvotest::boxes().expectFileDialog([](FileDialogRequest&) { return false; });
        FileSelecter(m_home);
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(Prog().FilePath, QString());
        QCOMPARE(params.FileDialogFileName, QStringLiteral("anterior.rtf"));
        QCOMPARE(params.FileDialogDir, QStringLiteral("/carpeta/anterior"));
        // The next choice clears the flag.
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            r.fileName = m_home + "plantillas/formato.rtf";
            return true;
        });
        FileSelecter(m_home);
        QVERIFY(!Prog().CancelFlag);
    }

    // A folder that does not exist opens the dialog in the Documents folder.
    void missingInitialFolder()
    {
        // Takes the folder out of the handler, so that it can be compared once the dialog has been
        // cancelled.
        QString shown;
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            shown = r.initialDir;
            return false;
        });
        FileSelecter(m_home + "no existe");
        QCOMPARE(shown, m_docs);
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            shown = r.initialDir;
            return false;
        });
        // An empty folder name is treated like a missing folder.
        FileSelecter(QString());
        QCOMPARE(shown, m_docs);
    }

    // A new name in a save dialog: FilePath as chosen, no file name, the folder chosen.
    void newNameInSaveDialog()
    {
        Prog().FileDialogParams.FileDialogAction = 2;
        // An old name is put in first: it must be gone afterwards, since FileDialogFileName is
        // filled only for a file that exists. The new name is found in FilePath alone.
        Prog().FileDialogParams.FileDialogFileName = QStringLiteral("formato.rtf");
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            [&] { QCOMPARE(r.action, FileDialogRequest::Save); }();
            r.fileName = m_docs + "/nuevo.rtf";
            return true;
        });
        FileSelecter(m_home);
        QCOMPARE(Prog().FilePath, m_docs + "/nuevo.rtf");
        QCOMPARE(Prog().FileDialogParams.FileDialogFileName, QString());
        QCOMPARE(Prog().FileDialogParams.FileDialogDir, m_docs);
    }

    // A file picked in another folder changes nothing for bare names: they still mean the
    // program folder.
    void otherFolderLeavesBareNamesAlone()
    {
        // Two files share one name but not their content, so WorkText tells which of them was
        // opened.
        WriteFile(m_docs + "/Otros datos.txt", "de Documentos");
        WriteFile(m_home + "Otros datos.txt", "del programa");
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            r.fileName = m_docs + "/Otros datos.txt";
            return true;
        });
        FileSelecter(m_docs);
        QCOMPARE(Prog().FileDialogParams.FileDialogDir, m_docs);
        OpenTextFile(QStringLiteral("Otros datos.txt"));
        QCOMPARE(Prog().WorkText, QStringLiteral("del programa"));
    }

private:
    // The program folder, ending in a slash: names are joined to it directly.
    QString m_home;
    // The Documents folder, without a slash at the end, so paths below it need one.
    QString m_docs;
    // The current directory before the test.
    QString m_cwd;
};

// Covers loading and saving, for rich text boxes and for plain text.
class NoteFilesTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    void init()
    {
        ProgramTest::init();
        m_home = AppFolder();
        WriteFile(m_home + "formato.rtf", kTemplate);
    }
    // Applies to each test here, so a load or save that ends early, on an error or an empty name,
    // must not leave the hourglass on.
    void cleanup()
    {
        ProgramTest::cleanup();
        QVERIFY(!HourglassShown());
    }

    void openTemplate()
    {
        RichTextBox box;
        box.SetText(QStringLiteral("nota anterior"));
        // The file on disk is "formato.rtf". The name must be found without regard to case even
        // where the file system distinguishes it.
        OpenFile(&box, m_home + "Formato.RTF"); // letter case as the program names it
        QCOMPARE(box.Text(), u"Motivo de consulta:\r\nExploración física:"_qs);
        // The first six characters, "Motivo", lie inside the bold run of the template, so this
        // shows that formatting was loaded along with the text.
        box.SetSelStart(0);
        box.SetSelLength(6);
        QCOMPARE(box.SelBold(), std::optional<bool>(true));
        // A bare name is the program folder's.
        box.SetText(QString());
        // The box was emptied just before, so the text can only come from this second load.
        OpenFile(&box, QStringLiteral("formato.rtf"));
        QCOMPARE(box.Text(), u"Motivo de consulta:\r\nExploración física:"_qs);
    }

    // An empty name is ignored without a word, while a missing file or a folder gives a message.
    // In the first two cases the box is checked to keep its text. The hourglass is put up
    // beforehand, as if by a caller, and OpenFile() has to take it down although it loads nothing.
    void openNothing()
    {
        RichTextBox box;
        box.SetText(QStringLiteral("queda"));
        SetHourglass();
        OpenFile(&box, QString());
        QCOMPARE(box.Text(), QStringLiteral("queda"));
        mirvotest::boxes().expectMessage(QStringLiteral("Error el archivo no existe."));
        SetHourglass();
        OpenFile(&box, m_home + "no.rtf");
        QCOMPARE(box.Text(), QStringLiteral("queda"));
        QCOMPARE(Prog().MessageText, QStringLiteral("Error el archivo no existe."));
        QCOMPARE(mirvotest::boxes().shown().last().style, vb::OKOnly | vb::Exclamation);
        QCOMPARE(mirvotest::boxes().shown().last().title, QStringLiteral("Mirvo"));
        // A folder is no file.
        mirvotest::boxes().expectMessage(QStringLiteral("Error el archivo no existe."));
        QDir(m_home).mkpath(QStringLiteral("carpeta.rtf"));
        OpenFile(&box, m_home + "carpeta.rtf");
    }

    // A file that is not rich text is announced and shown as plain text.
    void openPlainText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QByteArray("Vacunaci\xf3n anual\r\nDesparasitar")
                              << u"Vacunación anual\r\nDesparasitar"_qs;
        QTest::newRow("html") << QByteArray("<html><b>x</b></html>") << "<html><b>x</b></html>";
        QTest::newRow("rtf without brace") << QByteArray("\\rtf1 a}") << "\\rtf1 a}";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void openPlainText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        WriteFile(m_home + "texto.rtf", bytes);
        RichTextBox box;
        const QString message = u"El formato del historial tiene un formato de texto enriquecido\r\n"
                                u"inválido, que no puede leerse con Mirvo.\r\n"
                                u"Se intentará leer como archivo de solo texto."_qs;
        mirvotest::boxes().expectMessage(message);
        OpenFile(&box, m_home + "texto.rtf");
        // Critical, where a missing file gives Exclamation.
        QCOMPARE(mirvotest::boxes().shown().last().style, vb::OKOnly | vb::Critical);
        QCOMPARE(box.Text(), text);
    }

    // Cut-off and damaged rich text loads what it holds, without a message.
    void openDamagedRtf()
    {
        MIRVO_SHARED_FOLDER(nastyFolder, QStringLiteral("rtf-samples/nasty"));
        const QDir nasty(nastyFolder);
        const QStringList files = nasty.entryList({QStringLiteral("*.rtf")}, QDir::Files);
        // With no samples the loop would not run and the test would pass without having tested
        // anything.
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            RichTextBox box;
            OpenFile(&box, nasty.filePath(name));
            QVERIFY(mirvotest::boxes().shown().isEmpty());
        }
    }

    void saveAndOpenAgain()
    {
        RichTextBox box;
        // The box takes its rich text as a QString, so the bytes of the template are converted
        // first.
        box.SetTextRTF(rtf::RtfBytesToString(kTemplate));
        // Puts the caret at the end, so the next line adds text instead of replacing some. The
        // accented letters must survive the trip through the file.
        box.SetSelStart(box.TextLength());
        box.SetSelText(u"\r\nDiagnóstico: ñ"_qs);
        SaveFileAs(&box, m_home + "copia.rtf");
        QVERIFY(ReadAll(m_home + "copia.rtf").startsWith("{\\rtf1"));
        RichTextBox again;
        OpenFile(&again, m_home + "copia.rtf");
        QCOMPARE(again.Text(), box.Text());
        // Replaces a file that is there.
        box.SetText(QStringLiteral("corto"));
        // The new text is shorter than the old content, so anything left over from the earlier
        // file would show on reading. The bare name must reach the same file as the full path
        // below.
        SaveFileAs(&box, QStringLiteral("copia.rtf"));
        OpenFile(&again, m_home + "copia.rtf");
        QCOMPARE(again.Text(), QStringLiteral("corto"));
    }

    // The number tells the causes apart: 52 when the target is itself a folder, 76 when the
    // folders on the way to it do not exist.
    void saveFailure()
    {
        RichTextBox box;
        box.SetText(QStringLiteral("x"));
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 52 en modFile/SaveFileAs() .*"));
        SaveFileAs(&box, m_home);
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 76 en modFile/SaveFileAs() .*"));
        SaveFileAs(&box, m_home + "no/hay/carpeta.rtf");
    }

    // The encoding is chosen for the file as a whole: UTF-8 if all of its bytes are valid as such,
    // otherwise Windows-1252. Line breaks come through as they are, and none is added at the end.
    void openTextFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("no final break") << QByteArray("uno\r\ndos") << "uno\r\ndos";
        QTest::newRow("final break kept") << QByteArray("uno\r\n") << "uno\r\n";
        // Byte 80 is € in Windows-1252 but a control character in Latin-1, so this row tells the
        // two apart.
        QTest::newRow("Windows-1252") << QByteArray("Ni\xf1o \x80") << u"Niño €"_qs;
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("UTF-8") << QByteArray("Vacunaci\xc3\xb3n\r\n") << u"Vacunación\r\n"_qs;
        // The leading mark EF BB BF is dropped from the text. The literal is split because the C
        // of "Chip" is a hexadecimal digit and would be read as part of the escape before it.
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xef\xbb\xbf\xc2\xbf" "Chip?") << u"¿Chip?"_qs;
        // The first two bytes would be ó in UTF-8, but the lone F3 at the end is invalid. The
        // whole file is then read as Windows-1252, which turns those two into Ã³.
        QTest::newRow("not UTF-8 after a valid start") << QByteArray("\xc3\xb3 y \xf3") << u"Ã³ y ó"_qs;
    }
    void openTextFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        WriteFile(m_home + "Otros datos.txt", bytes);
        // A value to be replaced: without it the empty file row could not show that WorkText was
        // set.
        Prog().WorkText = QStringLiteral("antes");
        QVERIFY(OpenTextFile(m_home + "otros DATOS.txt"));
        QCOMPARE(Prog().WorkText, text);
    }

    // An empty name does nothing and shows nothing; a missing file is reported and returns false.
    // WorkText keeps its value both times, so a caller cannot tell from it that the load failed.
    void openTextFileMissing()
    {
        Prog().WorkText = QStringLiteral("antes");
        OpenTextFile(QString());
        QCOMPARE(Prog().WorkText, QStringLiteral("antes"));
        mirvotest::boxes().expectMessage(QStringLiteral("Error el archivo no existe."));
        QVERIFY(!OpenTextFile(m_home + "Otros datos.txt"));
        QCOMPARE(Prog().WorkText, QStringLiteral("antes"));
    }

    // A file that is there but cannot be read is reported and leaves WorkText as it was.
    void openTextFileUnreadable()
    {
        // Reading this file always fails, even with every permission.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), m_home + "Otros datos.txt"));
        Prog().WorkText = QStringLiteral("antes");
        // The link can be opened, but its content starts at address 0 of the process, normally not
        // mapped. It is thus the read that fails, after the checks on existence and opening have
        // passed.
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 75 en modFile/OpenTextFile() *"));
        QVERIFY(!OpenTextFile(m_home + "Otros datos.txt"));
        QCOMPARE(Prog().WorkText, QStringLiteral("antes"));
    }

    // Saving ends the text with a line break, even for an empty box, and turns a bare line feed
    // into CR LF. A character that Windows-1252 lacks becomes a question mark.
    void saveTextFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty box") << "" << QByteArray("\r\n");
        QTest::newRow("lines") << u"Dueño: Ana\nTel. 555"_qs << QByteArray("Due\xf1o: Ana\r\nTel. 555\r\n");
        QTest::newRow("outside Windows-1252") << u"Ω"_qs << QByteArray("?\r\n");
    }
    // Saves under a bare name, checks the bytes in the program folder, then reads them back. The
    // last comparison decodes as Latin-1, which suits only rows without bytes 80 to 9F, where
    // Windows-1252 differs; a row with € would need another conversion.
    void saveTextFile()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QPlainTextEdit box;
        box.setPlainText(text);
        SaveTextFile(&box, QStringLiteral("Otros datos.txt"));
        QCOMPARE(ReadAll(m_home + "Otros datos.txt"), bytes);
        OpenTextFile(QStringLiteral("Otros datos.txt"));
        QCOMPARE(Prog().WorkText, QString::fromLatin1(bytes));
    }

    // A failed save is reported and leaves the file there as it was.
    void saveTextFileFailure()
    {
        QLineEdit box(QStringLiteral("x"));
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 52 en modFile/SaveTextFile() .*"));
        SaveTextFile(&box, m_home);
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 76 en modFile/SaveTextFile() .*"));
        SaveTextFile(&box, m_home + "no/hay/Otros datos.txt");
        WriteFile(m_home + "Otros datos.txt", "antes\r\n");
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 438 en modFile/SaveTextFile() .*"));
        // A plain QWidget has no text to save. The file must keep its old content, so the text has
        // to be obtained before that content is given up.
        QWidget notABox;
        SaveTextFile(&notABox, m_home + "Otros datos.txt");
        QCOMPARE(ReadAll(m_home + "Otros datos.txt"), QByteArray("antes\r\n"));
    }

private:
    QString m_home;
};

MIRVO_TEST_CLASS(FileSelecterTest)
MIRVO_TEST_CLASS(NoteFilesTest)
#include "tst_notefiles.moc"
