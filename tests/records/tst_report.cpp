// The clinical report: its identification lines by switch, the report view reached through the
// toolbar's Report key, "Todos", the check boxes, the report box's rules, printing into PDF,
// the clipboard copy and the document for the word processor.
#include "tst_notefixture.h"

#include "core/globals.h"
#include "core/filehelpers.h"
#include "core/options.h"
#include "platform/sys/clock.h"
#include "platform/sys/desktopopen.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/printer.h"
#include "platform/ui/richclipboard.h"
#include "platform/ui/richtextbox.h"
#include "reports/clinicalreport.h"
#include "support/faults.h"
#include "support/outputtext.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <optional>

using namespace notefixture;
using mirvotest::boldMarked;

namespace {
// Both test classes freeze the clock at this moment, so an age written into a report stays the
// same whenever the tests run: a birth date of 15/01/2020 gives "6a".
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
// Expected texts put a "*" before this line and leave the bold run open, because the title's bold
// can run straight on into the first bold label. The closing mark comes from whatever follows.
const QString kTitleLine = QStringLiteral("REPORTE DEL HISTORIAL CLÍNICO\r\n\r\n");

// Line breaks carry no bold of their own in the box: a bold mark next to one stands after it.
QString norm(QString s)
{
    // One pass is not enough, since a moved mark may land in front of the next break:
    // "a*\r\n\r\nb" becomes "a\r\n*\r\nb" and only then "a\r\n\r\n*b". Marks move only to the
    // right, so the loop ends.
    while (s.contains(QStringLiteral("*\r\n")))
        s.replace(QStringLiteral("*\r\n"), QStringLiteral("\r\n*"));
    // Two marks side by side close one bold run and open the next, or enclose nothing. Dropping
    // the pair joins them: "*a**b*" reads "*ab*".
    return s.replace(QStringLiteral("**"), QString());
}

// Writes runs as text with "*" around the bold ones. Neighbouring bold runs are merged, so a test
// does not depend on how the text was cut into runs. Unlike norm() it leaves marks beside line
// breaks where they are, so here it does matter whether a break belongs to the bold part.
QString marked(const QList<report::Run>& runs)
{
    QString out;
    for (const report::Run& r : runs)
        out += r.bold ? QLatin1Char('*') + r.text + QLatin1Char('*') : r.text;
    return out.replace(QStringLiteral("**"), QString());
}

// The note block as the report of the current note (or of all notes) writes it, bold marked.
QString noteBlock(const QString& date, const QString& time, const QString& body, const QString& dx,
                  const QString& tto, bool allNotes = false)
{
    return QStringLiteral("\r\n\r\n*Fecha de consulta:") + (allNotes ? QString() : QStringLiteral(" ")) +
           QStringLiteral("* ") + date + QStringLiteral(" a las ") + time +
           QStringLiteral(" hr.\r\n\r\n*Nota de consulta: \r\n*") + body + QStringLiteral("\r\n*Diagnóstico: \r\n*") +
           dx + QStringLiteral("\r\n\r\n*Tratamiento: \r\n*") + tto + QStringLiteral("\r\n");
}

// The checks on printed output read the PDF with the command-line tools pdfinfo, pdftotext,
// pdffonts and pdfimages, so these must be installed where the tests run.
QString run(const QString& program, const QStringList& args) { return mirvotest::runTool(program, args); }

QString pdfInfo(const QString& path, const QString& key)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // The colon is part of the match, so a key that merely begins another one does not hit: "Page"
    // does not find "Page size:". The value is what follows the colon, without the padding blanks.
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':'))) return line.mid(key.size() + 1).trimmed();
    return QString();
}

// Gives -1 when pdfinfo reports no page count, for instance because the PDF was never written. A
// loop up to this count then does nothing, and a comparison with an expected count fails.
int pdfPages(const QString& path)
{
    const QString pages = pdfInfo(path, QStringLiteral("Pages"));
    return pages.isEmpty() ? -1 : pages.toInt();
}

// The text lines of one printed page, blanks trimmed and empty lines left out.
QStringList pageLines(const QString& pdf, int page)
{
    QStringList lines;
    // The same number as first and last page limits the output to that page, and "-" sends the
    // text to standard output instead of a file.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                          QString::number(page), pdf, QStringLiteral("-")});
    // pdftotext ends a page with a form feed. It must not count as a line, or a blank page would
    // look as if it had text.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().remove(QChar(0x0c)).isEmpty()) lines << line.trimmed();
    return lines;
}

// The lines the box shows for the paragraph holding `text`, as its layout broke them.
QStringList boxLines(QTextDocument* doc, const QString& text)
{
    // The first match decides the paragraph. The text has to occur in the document: without a
    // match the block is invalid and has no layout to read.
    const QTextBlock block = doc->find(text).block();
    doc->documentLayout()->blockBoundingRect(block); // lays the paragraph out
    QStringList lines;
    // A layout line holds only a start and a length within the paragraph, so its words are cut out
    // of the block's text. Trimming drops the blank left at a wrapped line's end, which makes the
    // result comparable with pageLines().
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
        const QTextLine line = block.layout()->lineAt(i);
        lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
    }
    return lines;
}
} // namespace

// Tests the identification lines without window or database: report::IdentificationRuns gets a set
// of switches and a function that looks up the pet's fields, and the runs it returns are compared
// as marked text.
class ReportTextTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row, so no row depends on a clock left over from
    // another one.
    void init() { SetClockForTests(kNow); }

    // A row names the switches that are on, the pet's fields and the text expected, with bold
    // parts between "*".
    void identificationLinesFollowTheSwitches_data()
    {
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QVariantMap>("pet");
        QTest::addColumn<QString>("expected");
        const QVariantMap luna{{"Mascotas", "Luna"},  {"Sexo", "M"},          {"BirthDate", QDate(2020, 1, 15)},
                               {"Especie", "Felino"}, {"Raza", "Siamés"},     {"Color", "Blanco"},
                               {"Peso", "4 kg"},     {"Propietario", "Ana"}, {"Domicilio", "Sol 3"},
                               {"Tel", "555"},       {"Notas", "Vacunada"}};
        // The same fields as Luna's, each holding an invalid QVariant, which stands for a database
        // Null.
        QVariantMap nulls;
        for (const QString& f : luna.keys())
            nulls.insert(f, QVariant());
        // Works on a copy, so the other rows still get Luna's own "M".
        const auto withSex = [&](const QVariant& sex) {
            QVariantMap p = luna;
            p.insert("Sexo", sex);
            return p;
        };
        // The birth date owns a line break that is written even when its switch is off. It is then
        // plain text, which is why other rows show "\r\n*\r\nEspecie:" with the mark between two
        // breaks. With the switch on, the break is part of the bold label instead.
        QTest::newRow("all off: the birth date's line break alone") << QStringList() << luna << "\r\n";
        QTest::newRow("name, sex, age, species")
            << QStringList{"ReportName", "ReportSex", "ReportEdad", "ReportEspecie"} << luna
            << "*Nombre de mascota: *Luna     *\r\nSexo: *Macho     *Edad: *6a\r\n*\r\nEspecie: *Felino";
        QTest::newRow("birth date on") << QStringList{"ReportName", "ReportBirthDate"} << luna
                                       << "*Nombre de mascota: *Luna     *\r\nFecha de nacimiento: *15/01/2020   ";
        QTest::newRow("sex H") << QStringList{"ReportSex"} << withSex("H") << "*\r\nSexo: *Hembra     \r\n";
        // The codes are matched by exact case: "M" becomes "Macho" and "H" becomes "Hembra", but
        // "m" is written as stored.
        QTest::newRow("sex m unchanged") << QStringList{"ReportSex"} << withSex("m") << "*\r\nSexo: *m     \r\n";
        QTest::newRow("sex empty") << QStringList{"ReportSex"} << withSex("") << "*\r\nSexo: *     \r\n";
        QTest::newRow("sex Null") << QStringList{"ReportSex"} << withSex(QVariant()) << "*\r\nSexo: *     \r\n";
        // A Null age or date adds neither a value nor the blanks that follow one, so nothing plain
        // separates the two labels and they merge into one bold run.
        QTest::newRow("age and birth date Null") << QStringList{"ReportEdad", "ReportBirthDate"} << nulls
                                                 << "*Edad: \r\nFecha de nacimiento: *";
        // Of these lines only name and sex keep their five padding blanks without a value. From
        // "Edad:" on, the labels form a single bold run.
        QTest::newRow("every line, all Null")
            << QStringList{"ReportName", "ReportSex", "ReportEdad", "ReportBirthDate", "ReportEspecie", "ReportRaza",
                           "ReportColor", "ReportPeso", "ReportPropietario", "ReportDom", "ReportTel", "ReportDatos"}
            << nulls
            << "*Nombre de mascota: *     *\r\nSexo: *     *Edad: \r\nFecha de nacimiento: \r\nEspecie: \r\nRaza: "
               "\r\nColor: \r\nPeso: \r\nPropietario: \r\nDomicilio: \r\nTeléfonos: \r\nOtros datos: *";
        QTest::newRow("the last lines")
            << QStringList{"ReportRaza", "ReportColor", "ReportPeso", "ReportPropietario", "ReportDom", "ReportTel",
                           "ReportDatos"}
            << luna
            << "\r\n*\r\nRaza: *Siamés*\r\nColor: *Blanco*\r\nPeso: *4 kg*\r\nPropietario: *Ana*\r\nDomicilio: "
               "*Sol 3*\r\nTeléfonos: *555*\r\nOtros datos: *Vacunada";
    }
    void identificationLinesFollowTheSwitches()
    {
        QFETCH(QStringList, on);
        QFETCH(QVariantMap, pet);
        QFETCH(QString, expected);
        // A fresh state, separate from the program's own. The rows rely on its switches starting
        // as off, because only those listed are set below.
        ProgramState options;
        // Maps a switch's name to its member, so that the data rows can list switches as plain
        // strings.
        const QMap<QString, bool ProgramState::*> switches{
            {"ReportName", &ProgramState::ReportName},     {"ReportSex", &ProgramState::ReportSex},
            {"ReportEdad", &ProgramState::ReportEdad},     {"ReportBirthDate", &ProgramState::ReportBirthDate},
            {"ReportEspecie", &ProgramState::ReportEspecie}, {"ReportRaza", &ProgramState::ReportRaza},
            {"ReportColor", &ProgramState::ReportColor},   {"ReportPeso", &ProgramState::ReportPeso},
            {"ReportPropietario", &ProgramState::ReportPropietario}, {"ReportDom", &ProgramState::ReportDom},
            {"ReportTel", &ProgramState::ReportTel},       {"ReportDatos", &ProgramState::ReportDatos}};
        // A name missing from the map would give a null member pointer, which must not be
        // dereferenced. A new switch used in a row therefore needs its entry above.
        for (const QString& name : on)
            options.*switches.value(name) = true;
        // The report code sees the pet only through this lookup. A field that is not in the map
        // comes back as an invalid QVariant, just like a Null.
        const auto runs = report::IdentificationRuns(options, [&](const QString& f) { return pet.value(f); });
        QCOMPARE(marked(runs), expected);
    }
};

// Drives the real main window over a small database made for the test. Most tests go through
// startWith() and pressReport(), then read the report box, the PDF, the clipboard or the written
// document. Message boxes and printer dialogs have to be announced before the action that raises
// them. The temporary folder is shared by all tests of the class, so init() removes the last PDF.
class ReportViewTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    QTemporaryDir m_tmp;

    // Luna (pet 1) with two notes, Toby (pet 2) with none.
    void startWith(const QVariant& lastBody = QStringLiteral("Tos"))
    {
        // A note's values are its number, the pet's number, date, time, body, diagnosis and
        // treatment. Note 2 is the one on view once the notes are open, so tests of the current
        // note expect "02/03/2026", "D2" and "T2".
        makeDatabases({"Luna", "Toby"},
                      {{1, 1, QDate(2026, 3, 1), "10:00", "Cojera", "D1", "T1"},
                       {2, 1, QDate(2026, 3, 2), "9:05", "Tos", "D2", "T2"}});
        {
            // The extra fields are written straight into the database file, and it is closed again
            // before startProgram(), so the program starts on the finished data.
            dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + "MIRVODAT.MDB");
            db->Execute("UPDATE Identificacion SET Sexo = 'M', Especie = 'Felino' WHERE IDPac = 1");
            // The body is passed as a parameter, so a Null QVariant can be stored as Null and rich
            // text needs no quoting inside the SQL.
            db->Execute("UPDATE Historias SET Historia = ? WHERE IDHistoria = 2", 0, {lastBody});
            db->Close();
            CloseAllDAO();
        }
        QVERIFY(startProgram());
        openNotes();
    }

    // Works only from another view: the Report key is disabled while the report is in front, so a
    // second call needs openNotes() first. Group 4 is the report's panel.
    void pressReport()
    {
        QVERIFY(Inside(w).toolbarButton("Report")->isEnabled());
        w->Toolbar_ButtonClick("Report");
        QCOMPARE(Inside(w).frontGroup(), 4);
    }

    // The report box as marked text. Compare it with a text that went through norm(), since the
    // box does not keep a bold mark next to a line break.
    QString reportText() const { return boldMarked(Inside(w)->txtHistoriaRP->document()); }

    // Luna's report on view, with her name (startWith, then the Report key).
    void showNamedReport(const QVariant& lastBody = QStringLiteral("Tos"))
    {
        startWith(lastBody);
        // Set before the key is pressed, so the very first build has the name line and its check
        // box comes up ticked.
        Prog().ReportName = true;
        pressReport();
    }

    QString m_opened; // the file the desktop was last asked to open
    // The desktop opens every file, noting it in m_opened.
    void noteOpenedFile()
    {
        // Returning true tells the program that the document was opened. The function holds this
        // test object, and cleanup() replaces it with one that does not.
        SetDesktopOpener([this](const QUrl& url) {
            m_opened = url.toLocalFile();
            return true;
        });
    }
    // The text of a written document, bold runs marked, lines ending in "\n".
    static QString writtenText(const QString& path)
    {
        // Loading the file into a fresh box checks what was really saved, not what the program
        // still has in memory.
        RichTextBox written;
        written.LoadFile(path);
        return boldMarked(written.document()).replace("\r\n", "\n");
    }

private slots:
    void init()
    {
        // The fixture sets itself up first; the clock, the printer route and the empty m_opened
        // are then laid on top of it.
        MainWindowFixture::init();
        m_opened.clear();
        SetClockForTests(kNow);
        SetPrinterRouteForTests(PrinterRoute::Pdf, m_tmp.filePath("report.pdf"));
        // Without this a PDF left by an earlier test would pass for a new one. The cancelled
        // dialog's test depends on the file being absent.
        QFile::remove(m_tmp.filePath("report.pdf"));
    }
    void cleanup()
    {
        // The window goes first, then the printer route and the opener return to neutral settings,
        // so that nothing points into this class's folder or object afterwards.
        MainWindowFixture::cleanup();
        SetPrinterRouteForTests(PrinterRoute::Absent);
        SetDesktopOpener([](const QUrl&) { return true; });
    }

    // The Report key reports the note on view; its rich text loses its own final paragraph
    // end, a Null note leaves its line empty.
    void theReportKeyReportsTheCurrentNote_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain") << QVariant("Tos") << "Tos";
        QTest::newRow("rich text ending in a paragraph")
            << QVariant("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Tos\\par seca\\par }") << "Tos\r\nseca";
        QTest::newRow("Null") << QVariant() << "";
    }
    void theReportKeyReportsTheCurrentNote()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, body);
        showNamedReport(stored);
        QVERIFY(Inside(w)->chkName->isChecked());
        QVERIFY(!Inside(w)->chkSex->isChecked());
        // The name label follows the title without a mark between them because both are bold.
        // After "Luna" come the five padding blanks and the break of the birth date, whose switch
        // is off.
        QCOMPARE(reportText(), norm("*" + kTitleLine + "Nombre de mascota: *Luna     \r\n" +
                                        noteBlock("02/03/2026", "9:05", body, "D2", "T2")));
        // After a build the caret stands at the top, the building flag is down and the Report key
        // is disabled, since its view is already in front.
        QCOMPARE(Inside(w)->txtHistoriaRP->SelStart(), 0);
        QVERIFY(!Inside(w)->BuildingReport);
        QVERIFY(!Inside(w).toolbarButton("Report")->isEnabled());
    }

    void titleAndBodyLooks()
    {
        startWith();
        pressReport();
        QTextCursor c(Inside(w)->txtHistoriaRP->document());
        // A cursor's charFormat() describes the character before it, so position 1 reads the
        // title's first letter. For the same reason the labels below are read at their index plus
        // one.
        c.setPosition(1);
        QCOMPARE(c.charFormat().fontFamilies().toStringList().value(0), QString("Times New Roman"));
        QCOMPARE(c.charFormat().fontPointSize(), 14.0);
        QCOMPARE(c.charFormat().foreground().color(), QColor(0, 0, 255));
        QCOMPARE(c.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        const int label = Inside(w)->txtHistoriaRP->document()->toPlainText().indexOf("Fecha de consulta");
        c.setPosition(label + 1);
        QCOMPARE(c.charFormat().fontFamilies().toStringList().value(0), QString("Arial"));
        QCOMPARE(c.charFormat().fontPointSize(), 12.0);
        QVERIFY(c.charFormat().fontUnderline());
        QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::black));
        const int dx = Inside(w)->txtHistoriaRP->document()->toPlainText().indexOf("Diagnóstico");
        c.setPosition(dx + 1);
        QCOMPARE(c.charFormat().fontPointSize(), 11.0);
        QVERIFY(!c.charFormat().fontUnderline());
    }

    // "Todos": every note of the pet in date order; the notes view stays on the note it
    // showed, so the next report of the current note still works.
    void allNotesAndBackToTheCurrentNote()
    {
        startWith();
        pressReport();
        QTest::mouseClick(Inside(w)->cmdRpAllHist, Qt::LeftButton);
        QVERIFY(Inside(w)->AllHistReport);
        // With all switches off, the header is the title and the birth date's break, which is
        // plain: hence the mark that closes the bold before "\r\n".
        const QString all = "*" + kTitleLine + "*\r\n" + noteBlock("01/03/2026", "10:00", "Cojera", "D1", "T1", true) +
                            noteBlock("02/03/2026", "9:05", "Tos", "D2", "T2", true);
        QCOMPARE(reportText(), norm(all));
        // A switch rebuilds the report of the kind on view.
        QTest::mouseClick(Inside(w)->chkEspecie, Qt::LeftButton);
        QVERIFY(Prog().ReportEspecie);
        QVERIFY(reportText().startsWith(norm("*" + kTitleLine + "*\r\n*\r\nEspecie: *Felino\r\n\r\n*Fecha de consulta:* ")));
        QCOMPARE(reportText().count("Fecha de consulta:*"), 2);
        // The notes view is back on the note it showed, its boxes showing it.
        QCOMPARE(Inside(w)->datHist->Recordset()->Value("IDHistoria").toInt(), 2);
        QCOMPARE(Inside(w)->txtHistory->Text(), QString("Tos"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QString("D2"));
        // The Report key is disabled on the report view, so the way to a report of the current
        // note leads through the notes.
        openNotes();
        pressReport();
        QVERIFY(reportText().endsWith(norm(noteBlock("02/03/2026", "9:05", "Tos", "D2", "T2"))));
    }

    void aGreyedBoxCountsAsOn()
    {
        startWith();
        pressReport();
        // Set in code, because the test needs the third state itself. The option has to follow any
        // state other than unchecked.
        Inside(w)->chkName->setCheckState(Qt::PartiallyChecked);
        QVERIFY(Prog().ReportName);
        QVERIFY(reportText().contains("Nombre de mascota: *Luna"));
        Inside(w)->chkName->setCheckState(Qt::Unchecked);
        QVERIFY(!Prog().ReportName);
        QVERIFY(!reportText().contains("Nombre de mascota"));
    }

    // A pet without notes: "Todos" stops after the header with its error; the switches then
    // still rebuild the report.
    void theSwitchesRebuildAfterAFailedBuild()
    {
        startWith();
        pressReport();
        Inside(w)->datID->Recordset()->MoveNext(); // Toby, no notes
        // 3021 is DAO's "No current record". The message must be announced before the click that
        // raises it.
        mirvotest::boxes().expectMessage("Error no. 3021 en frmHistoria/SetAllHistReport.*");
        QTest::mouseClick(Inside(w)->cmdRpAllHist, Qt::LeftButton);
        // The flag has to come down on the failing path too; the click on the name box below
        // relies on another build being started.
        QVERIFY(!Inside(w)->BuildingReport);
        QCOMPARE(reportText(), norm("*" + kTitleLine + "*\r\n"));
        mirvotest::boxes().expectMessage("Error no. 3021 en frmHistoria/SetAllHistReport.*");
        QTest::mouseClick(Inside(w)->chkName, Qt::LeftButton);
        QCOMPARE(reportText(), norm("*" + kTitleLine + "Nombre de mascota: *Toby     \r\n"));
    }

    void theReportBoxRules()
    {
        startWith();
        pressReport();
        for (QAction* a : {Inside(w)->mnuEditSearch, Inside(w)->mnuEditNextSearch, Inside(w)->mnuToolsFonts,
                           Inside(w)->mnuToolsHistFont})
            QVERIFY(a->isEnabled());
        // The search and font commands belong to the text box: they go grey as soon as the focus
        // moves to one of the report's keys and come back with it.
        Inside(w)->cmdRpAllHist->setFocus(Qt::TabFocusReason);
        for (QAction* a : {Inside(w)->mnuEditSearch, Inside(w)->mnuEditNextSearch, Inside(w)->mnuToolsFonts,
                           Inside(w)->mnuToolsHistFont})
            QVERIFY(!a->isEnabled());
        Inside(w)->txtHistoriaRP->setFocus(Qt::TabFocusReason);
        QVERIFY(Inside(w)->mnuToolsFonts->isEnabled());
        QCOMPARE(Inside(w)->txtHistoriaRP->palette().color(QPalette::Base),
                 Inside(w)->txtHistory->palette().color(QPalette::Base));

        // A count of exactly one catches a paste that is lost as well as one that is carried out
        // twice.
        QApplication::clipboard()->setText("XYZ");
        QTest::keyClick(Inside(w)->txtHistoriaRP, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Inside(w)->txtHistoriaRP->Text().count("XYZ"), 1);

        QTest::mouseClick(Inside(w)->txtHistoriaRP->viewport(), Qt::RightButton);
        // The menu may open only after events have been processed, so the check is repeated until
        // it shows or the time runs out.
        QTRY_VERIFY(Inside(w)->mnuRtfBox->isVisible());
        Inside(w)->mnuRtfBox->close();
        QVERIFY(Inside(w)->txtHistoriaRP->hasFocus());
    }

    // Tab goes round the report box and the three keys of the report alone; Ctrl+Tab types a
    // tab into the report.
    void tabGoesRoundTheReportPanel()
    {
        startWith();
        pressReport();
        // The cycle below is listed from the widget that has the focus, so the report box must
        // already have it when the view opens.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(w)->txtHistoriaRP));
        QCOMPARE(mirvotest::tabCycle(),
                 (QStringList{"txtHistoriaRP", "cmdRpAllHist", "cmdPrintRp", "cmdReportCopy"}));
        Inside(w)->txtHistoriaRP->setFocus();
        // With the caret at the very start, the typed tab has to be the first character of the
        // text.
        Inside(w)->txtHistoriaRP->moveCursor(QTextCursor::Start);
        QTest::keyClick(Inside(w)->txtHistoriaRP, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(Inside(w)->txtHistoriaRP->hasFocus());
        QVERIFY(Inside(w)->txtHistoriaRP->toPlainText().startsWith("\t"));
    }

    // "Imprimir" prints the report into the PDF file: the text in order, one page for a short
    // report, no dialog with DirectPrint, the report's faces.
    void printingAShortReport()
    {
        showNamedReport();
        // No printer dialog is announced in this test, because with this option on the program is
        // to print without asking.
        Prog().DirectPrint = true;
        QTest::mouseClick(Inside(w)->cmdPrintRp, Qt::LeftButton);
        QVERIFY(Inside(w)->cmdPrintRp->isEnabled());
        const QString pdf = m_tmp.filePath("report.pdf");
        QCOMPARE(pdfPages(pdf), 1);
        const QString text = run("pdftotext", {pdf, "-"});
        // Each search starts where the last piece ended, so the pieces must be there in this
        // order, not merely somewhere on the page.
        int at = 0;
        for (const QString& piece : {"REPORTE DEL HISTORIAL CLÍNICO", "Nombre de mascota: Luna", "Fecha de consulta:",
                                     "02/03/2026 a las 9:05 hr.", "Nota de consulta:", "Tos", "Diagnóstico:", "D2",
                                     "Tratamiento:", "T2"}) {
            const int found = text.indexOf(piece, at);
            QVERIFY2(found >= 0, qPrintable(piece));
            at = found + piece.size();
        }
        const QString fonts = run("pdffonts", {pdf});
        // The report asks for Times New Roman in its title and Arial in its body. The test expects
        // the Liberation faces in their place, so those fonts must be installed on the test
        // machine.
        QVERIFY2(fonts.contains("LiberationSerif-Bold"), qPrintable(fonts));
        QVERIFY2(fonts.contains("LiberationSans"), qPrintable(fonts));
    }

    void printingThroughTheDialogOrNot_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled: nothing printed, nothing said") << false;
    }
    void printingThroughTheDialogOrNot()
    {
        QFETCH(bool, accept);
        startWith();
        pressReport();
        // DirectPrint is left alone here, so the program asks first. The function's return value
        // is the user's answer.
        mirvotest::boxes().expectPrinterDialog([&](PrinterDialogRequest&) { return accept; });
        QTest::mouseClick(Inside(w)->cmdPrintRp, Qt::LeftButton);
        QVERIFY(Inside(w)->cmdPrintRp->isEnabled());
        // init() deleted the file, so it exists exactly when the dialog was accepted.
        QCOMPARE(QFile::exists(m_tmp.filePath("report.pdf")), accept);
    }

    // A long report goes on as many pages as it needs, none of them blank; an empty box prints
    // one page. Page breaks lose and repeat nothing: every line is printed once, in order, and
    // each page but the last is filled, so the count pdfinfo gives is the one the text needs.
    void printingALongAndAnEmptyReport()
    {
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("Línea %1 de la nota de consulta").arg(i);
        startWith(lines.join("\r\n"));
        pressReport();
        Prog().DirectPrint = true;
        QTest::mouseClick(Inside(w)->cmdPrintRp, Qt::LeftButton);
        const QString pdf = m_tmp.filePath("report.pdf");
        const int pages = pdfPages(pdf);
        // A rough range first; the exact number is settled by the checks below on blank pages,
        // repeated lines and page filling.
        QVERIFY2(pages >= 3 && pages <= 5, qPrintable(QString::number(pages)));
        QList<int> printed, perPage;
        for (int page = 1; page <= pages; ++page) {
            const QStringList onPage = pageLines(pdf, page);
            QVERIFY(!onPage.isEmpty());
            perPage << int(onPage.size());
            // Takes the second word as the number: "Línea 37 de la nota de consulta" gives 37.
            // Header and label lines count towards the page but not towards this list.
            for (const QString& line : onPage)
                if (line.startsWith("Línea ")) printed << line.section(' ', 1, 1).toInt();
        }
        QList<int> expected;
        for (int i = 1; i <= 150; ++i)
            expected << i;
        // Comparing whole lists shows a line lost at a page break, one printed twice and one out
        // of order.
        QCOMPARE(printed, expected);
        const int fullest = *std::max_element(perPage.begin(), perPage.end());
        // The last page is left out because it may be short. The others need nine tenths of the
        // fullest page's lines: with 50 on the fullest, at least 45.
        for (int page = 0; page + 1 < pages; ++page)
            QVERIFY2(perPage[page] >= fullest * 9 / 10,
                     qPrintable(QString("page %1: %2 of %3 lines").arg(page + 1).arg(perPage[page]).arg(fullest)));
        const QString all = run("pdftotext", {pdf, "-"});
        QVERIFY(all.contains("Línea 150 de la nota"));
        QVERIFY(all.indexOf("Línea 150 de la nota") < all.indexOf("Tratamiento:"));

        // Emptying the box directly gives a print without text. It goes to the same PDF path, so
        // the page count now read is that of the new print.
        Inside(w)->txtHistoriaRP->SetText(QString());
        QTest::mouseClick(Inside(w)->cmdPrintRp, Qt::LeftButton);
        QCOMPARE(pdfPages(pdf), 1);
    }

    // The printed report breaks a long paragraph exactly where the report box breaks it: the box
    // is laid out at the printer's line width.
    void printedLinesBreakAsTheBoxDoes()
    {
        QStringList words;
        // Numbered words make each line different, so two lists of lines agree only if the breaks
        // fall at the same words.
        for (int i = 1; i <= 160; ++i)
            words << QStringLiteral("palabra%1").arg(i);
        const QString paragraph = words.join(' ');
        startWith(paragraph);
        pressReport();
        // The blank after the number keeps the search from stopping at "palabra10".
        const QStringList inBox = boxLines(Inside(w)->txtHistoriaRP->document(), "palabra1 ");
        // A paragraph that hardly wraps would prove little about where lines break.
        QVERIFY(inBox.size() > 5);
        Prog().DirectPrint = true;
        QTest::mouseClick(Inside(w)->cmdPrintRp, Qt::LeftButton);
        QStringList printed;
        // Collects the paragraph across pages, since a page break may fall inside it. The prefix
        // leaves out the title and the labels.
        for (int page = 1; page <= pdfPages(m_tmp.filePath("report.pdf")); ++page)
            for (const QString& line : pageLines(m_tmp.filePath("report.pdf"), page))
                if (line.startsWith("palabra")) printed << line;
        QCOMPARE(printed, inBox);
    }

    // A picture larger than the page is printed whole on one page, scaled to the text area
    // (A4 less one-inch margins), its proportions kept.
    void anOversizedPicturePrintsScaledOnOnePage()
    {
        startWith();
        pressReport();
        // At 1:3 the picture is slimmer than A4's text area of about 6.27 by 9.69 inches, so the
        // height decides the scale and the width comes to about 3.23 inches.
        QImage picture(3000, 9000, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QTextCursor end(Inside(w)->txtHistoriaRP->document());
        end.movePosition(QTextCursor::End);
        end.insertImage(picture);
        Prog().DirectPrint = true;
        QTest::mouseClick(Inside(w)->cmdPrintRp, Qt::LeftButton);
        const QString pdf = m_tmp.filePath("report.pdf");
        // The note's text fills part of the first page, and the picture, which needs nearly a
        // whole page, moves to the second.
        QCOMPARE(pdfPages(pdf), 2);
        // "page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio"
        const QStringList images = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(images.size(), 1);
        const QStringList cols = images.first().simplified().split(' ');
        QCOMPARE(cols.at(0), QString("2"));
        // Pixels divided by pixels per inch give the printed size in inches. "object ID" fills two
        // columns, which puts x-ppi at index 12 and y-ppi at 13.
        const double widthInches = cols.at(3).toDouble() / cols.at(12).toDouble();
        const double heightInches = cols.at(4).toDouble() / cols.at(13).toDouble();
        const double a4TextHeight = 297 / 25.4 - 2;
        // 297 mm are 11.69 inches, less two for the margins 9.69. Accepted heights run from about
        // 8.72 to 9.74, the small excess allowing for rounding in the listed resolution.
        QVERIFY2(heightInches <= a4TextHeight + 0.05 && heightInches >= a4TextHeight * 0.9,
                 qPrintable(QString::number(heightInches)));
        QVERIFY2(qAbs(widthInches * 3 - heightInches) < 0.05, qPrintable(QString::number(widthInches)));
    }

    // "Copiar": the report's rich text on the clipboard, read back with its bold labels.
    void copyPutsTheReportOnTheClipboard()
    {
        showNamedReport();
        mirvotest::boxes().expectMessage(
            "El Reporte se encuentra en el PORTAPAPELES, y puede pegarlo en su procesador de palabras.Active su "
            "procesador de palabras. Al estar activado su procesador de palabras use las teclas [Control] [v], o "
            "elija [pegar] en el menú [Edición]");
        QTest::mouseClick(Inside(w)->cmdReportCopy, Qt::LeftButton);
        RichTextBox pasted;
        // The copy is read from the clipboard into a fresh box, so both sides of the comparison
        // pass through the same reader and norm() is not needed.
        pasted.SetTextRTF(richclipboard::GetRtf());
        QCOMPARE(boldMarked(pasted.document()), reportText());
    }

    // "MS Word": the report on view typed into a new document (RTF here, read back paragraph by
    // paragraph), after the template's content when there is one.
    void theReportForTheWordProcessor_data()
    {
        QTest::addColumn<bool>("allNotes");
        QTest::addColumn<bool>("withTemplate");
        QTest::addColumn<QString>("expected");
        const QString header = "\n\n*Nombre de mascota: *Luna     \n\n\n";
        QTest::newRow("current note") << false << false
                                      << header + "\n*Fecha de consulta: * 02/03/2026 a las 9:05 hr.\n\n*Nota de "
                                                  "consulta: \n*Tos\n\n\n*Diagnóstico: \n*D2\n\n*Tratamiento: "
                                                  "\n*T2\n\n";
        QTest::newRow("all notes, after the template")
            << true << true
            << "Membrete\n" + header +
                   "\n*Fecha de consulta:* 01/03/2026 a las 10:00 hr.\n*Nota de consulta: \n\n*Cojera\n\n*Diagnóstico: "
                   "\n*D1\n\n*Tratamiento: \n*T1\n\n\n*Fecha de consulta:* 02/03/2026 a las 9:05 hr.\n*Nota de "
                   "consulta: \n\n*Tos\n\n*Diagnóstico: \n*D2\n\n*Tratamiento: \n*T2\n\n";
    }
    void theReportForTheWordProcessor()
    {
        QFETCH(bool, allNotes);
        QFETCH(bool, withTemplate);
        QFETCH(QString, expected);
        // Asks for RTF because writtenText() reads the result back through the rich text box.
        SaveSetting("Report", "DocumentFormat", "RTF");
        if (withTemplate) {
            // The template is looked for in the program's folder under this name. Its "Membrete"
            // must come out ahead of the report.
            QFile t(AppFolder() + "Reporte.rtf");
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("{\\rtf1 Membrete\\par}");
        }
        noteOpenedFile();
        showNamedReport();
        if (allNotes) QTest::mouseClick(Inside(w)->cmdRpAllHist, Qt::LeftButton);
        QTest::mouseClick(Inside(w)->cmdReportToWord, Qt::LeftButton);
        QVERIFY(!m_opened.isEmpty());
        QCOMPARE(writtenText(m_opened), expected);
        QCOMPARE(Inside(w)->txtHistoriaRP->SelStart(), 0);
    }

    // A failed transfer shows its message: a pet without notes after its header has been typed
    // (the document holds the header alone), a Documents folder that cannot be written (none).
    void aFailedTransferShowsItsMessage_data()
    {
        // An empty document column means that none may be written or opened at all.
        QTest::addColumn<bool>("readOnlyDocuments");
        QTest::addColumn<QString>("document");
        QTest::newRow("pet without notes") << false << "\n\n*Nombre de mascota: *Toby     \n\n\n";
        QTest::newRow("Documents folder read-only") << true << "";
    }
    // No program opens the document: it was written whole, and the user is told where.
    void aReportNoProgramOpensIsSaidSaved()
    {
        // The one test in which the desktop refuses the file. Returning false leads the program to
        // tell the user the path instead.
        SetDesktopOpener([](const QUrl&) { return false; });
        showNamedReport();
        mirvotest::boxes().expectMessage("El documento se guardó como:\r\n*");
        QTest::mouseClick(Inside(w)->cmdReportToWord, Qt::LeftButton);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // The message is a sentence, a line break and the path, so the part after the first break
        // is the file to look for.
        const QString path = mirvotest::boxes().shown().last().text.section(QStringLiteral("\r\n"), 1, 1);
        QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("Reporte")) && QFile::exists(path), qPrintable(path));
    }

    void aFailedTransferShowsItsMessage()
    {
        QFETCH(bool, readOnlyDocuments);
        QFETCH(QString, document);
        SaveSetting("Report", "DocumentFormat", "RTF");
        noteOpenedFile();
        showNamedReport();
        const QString outputFolder = GetMyDocumentsPath() + "/Mirvo";
        // The folder is made beforehand so that it can be write-protected, and so that its being
        // empty afterwards shows that no partial file was left.
        QVERIFY(QDir().mkpath(outputFolder));
        // Declared outside the branch so that the protection lasts through the transfer below
        // instead of ending with the if block.
        std::optional<faults::ReadOnlyFolder> readOnly;
        if (readOnlyDocuments) {
            readOnly.emplace(outputFolder);
            QVERIFY(readOnly->ok());
        } else {
            Inside(w)->datID->Recordset()->MoveNext(); // Toby, no notes
            mirvotest::boxes().expectMessage("Error no. 3021 en frmHistoria/SetAllHistReport.*");
            QTest::mouseClick(Inside(w)->cmdRpAllHist, Qt::LeftButton);
        }
        mirvotest::boxes().expectMessage("Existe un error y no es posible traspasar los datos \r\ndel informe a Word. "
                                         "Proceda a copiar y pegar \r\nlos datos en forma manual. Clic en botón copiar.");
        QTest::mouseClick(Inside(w)->cmdReportToWord, Qt::LeftButton);
        QCOMPARE(Inside(w)->txtHistoriaRP->SelStart(), 0);
        if (document.isEmpty()) {
            QVERIFY(m_opened.isEmpty());
            QVERIFY(QDir(outputFolder).isEmpty());
            return;
        }
        QVERIFY(!m_opened.isEmpty());
        QCOMPARE(writtenText(m_opened), document);
    }

    // Notes whose stored date or time reads as none (older files, other tools) are reported
    // after the others, their stored text shown: in the box, on paper and in the document.
    void oddlyDatedNotesAreReportedLast_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("report box") << "box";
        QTest::newRow("printed") << "printed";
        QTest::newRow("document") << "document";
    }
    void oddlyDatedNotesAreReportedLast()
    {
        QFETCH(QString, output);
        SaveSetting("Report", "DocumentFormat", "RTF");
        noteOpenedFile();
        makeOddlyDatedNotes();
        QVERIFY(startProgram());
        w->Toolbar_ButtonClick("Hist");
        pressReport();
        QTest::mouseClick(Inside(w)->cmdRpAllHist, Qt::LeftButton);
        // The box is the default source; the other two rows replace this text with what was
        // printed or saved.
        QString text = Inside(w)->txtHistoriaRP->document()->toPlainText();
        if (output == "printed") {
            Prog().DirectPrint = true;
            QTest::mouseClick(Inside(w)->cmdPrintRp, Qt::LeftButton);
            text = run("pdftotext", {m_tmp.filePath("report.pdf"), "-"});
        } else if (output == "document") {
            QTest::mouseClick(Inside(w)->cmdReportToWord, Qt::LeftButton);
            QVERIFY(!m_opened.isEmpty());
            RichTextBox written;
            written.LoadFile(m_opened);
            text = written.document()->toPlainText();
        }
        QStringList dates;
        // Splits at either line-break character and at U+2029, the paragraph separator, whatever
        // the source used. simplified() then evens out blanks, so a missing date or time leaves
        // just one between the words.
        for (const QString& line : text.split(QRegularExpression("[\\r\\n\\x{2029}]")))
            if (line.contains(" a las ")) dates << line.simplified();
        // The first two notes have a readable date and time and stand in order. The other six
        // follow as stored, among them a note without a date, one without a time, "99:99", "1O:3O"
        // with letters O, and 31 February.
        QCOMPARE(dates, (QStringList{"Fecha de consulta: 28/02/2026 a las 9:05 hr.",
                                     "Fecha de consulta: 02/03/2026 a las 10:00 hr.",
                                     "Fecha de consulta: a las 09:00 hr.",
                                     "Fecha de consulta: 02/03/2026 a las 11:00 hr.",
                                     "Fecha de consulta: 01/03/2026 a las hr.",
                                     "Fecha de consulta: 01/03/2026 a las 99:99 hr.",
                                     "Fecha de consulta: 03/03/2026 a las 1O:3O hr.",
                                     "Fecha de consulta: 31/02/2026 a las 08:00 hr."}));
    }

    void noPrinterShowsItsMessageAndStillReports()
    {
        startWith();
        // Taken away after the program has started, so the first message belongs to opening the
        // report. The report itself must still be complete.
        SetPrinterRouteForTests(PrinterRoute::Absent);
        mirvotest::boxes().expectMessage(" Hay un error que proviene de la impresora. Es posible que no tenga una "
                                         "instalada. \r\nNo hay ninguna impresora instalada.");
        pressReport();
        QCOMPARE(reportText(), norm("*" + kTitleLine + "*\r\n" + noteBlock("02/03/2026", "9:05", "Tos", "D2", "T2")));
        // Printed without the setup dialog: said in plain words.
        Prog().DirectPrint = true;
        mirvotest::boxes().expectMessage("Error al imprimir. Revise su impresora.\r\nNo hay ninguna impresora instalada.");
        QTest::mouseClick(Inside(w)->cmdPrintRp, Qt::LeftButton);
        // Nothing pending means that both announced messages really appeared, the one on opening
        // and the one on printing.
        QVERIFY(mirvotest::boxes().pending().isEmpty());
    }
};

// The test classes are declared in a source file, so moc's output, tst_report.moc, has to be
// included here, after their declarations.
MIRVO_TEST_CLASS(ReportTextTest)
MIRVO_TEST_CLASS(ReportViewTest)
#include "tst_report.moc"
