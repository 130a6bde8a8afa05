// The prescription's outputs from the drug window: the preview with its fonts and bold
// appointment, the printout read back from PDF, the clipboard copy and the document for the
// word processor.
#include "pharmacy/frmfarmacos.h"

#include "core/globals.h"
#include "core/options.h"
#include "core/filehelpers.h"
#include "core/windowutils.h"
#include "pharmacy/drugfixture.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/sys/desktopopen.h"
#include "platform/sys/vberror.h"
#include "platform/sys/vbtimer.h"
#include "platform/sys/appfolder.h"
#include "platform/ui/boxes.h"
#include "platform/ui/printer.h"
#include "platform/ui/richtextbox.h"
#include "support/drugwindowaccess.h"
#include "support/testenv.h"
#include "support/outputtext.h"
#include "core/documents.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {
// Text() of the rich text box separates lines with these two characters, so preview() turns them
// into a single \n before comparing with layouts written that way.
const QString kCrLf = QStringLiteral("\r\n");

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

QString run(const QString& program, const QStringList& args) { return mirvotest::runTool(program, args); }

using mirvotest::PdfWord;
using mirvotest::pdfWords;

} // namespace

using mirvotest::boldMarked;

// Qt Test calls init() and cleanup() around each data row, while m_tmp lives as long as the test
// object. The PDF path is therefore the same for all rows, and a printout has to be removed before
// the next row starts.
class RecipeOutputsTest : public drugfixture::DrugWindowFixture {
    Q_OBJECT

    QTemporaryDir m_tmp;

    void open(const QString& pet, const QString& recipe, const QString& next,
              const std::function<void(FrmFarmacos*)>& step)
    {
        // The prescription reaches the window through this shared state, so the three fields are
        // set before the window opens. The step then runs with the window open. A QCOMPARE or
        // QVERIFY that fails inside a step returns from the lambda alone, and the code after
        // open() in the test still runs.
        ProgramState& p = Prog();
        p.CurrentPetName = pet;
        p.RecipeTreatmentText = recipe;
        p.RecipeNextAppointment = next;
        drugfixture::openDrugWindow(step, 10);
    }

    QString pdfPath() const { return m_tmp.filePath(QStringLiteral("receta.pdf")); }

private slots:
    void init()
    {
        // Qt Test finds init() by name and calls this one, so the fixture's own preparation has to
        // be called from here, ahead of the settings that build on it.
        DrugWindowFixture::init();
        // The fixed day is what puts "05/sep/2024" in the expected headers of the preview, the
        // printout, the clipboard copy and the document.
        SetClockForTests(QDateTime(QDate(2024, 9, 5), QTime(9, 30)));
        drugfixture::makeDrugCatalogue({});
        // Several rows check QFile::exists(pdfPath()) to tell whether something was printed. A PDF
        // left from an earlier row would make a refused or cancelled print look like a successful
        // one.
        QFile::remove(pdfPath());
        SetPrinterRouteForTests(PrinterRoute::Pdf, pdfPath());
        // With direct printing on, the print buttons go ahead without the printer dialog.
        // printerDialog() turns it off again to get the dialog.
        Prog().DirectPrint = true;
    }

    void cleanup()
    {
        // The route is global state. Resetting it here also undoes the Absent route that
        // failingPrinterIsReported() sets, even when that test stops at a failed check.
        SetPrinterRouteForTests(PrinterRoute::System);
        DrugWindowFixture::cleanup();
    }

    // Header and body in their fonts, the appointment line bold from its label to the end.
    void preview_data()
    {
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("bodyLines"); // after the header, "|" between lines
        QTest::addColumn<QString>("boldFrom");  // null: nothing bold in the body
        // Sixteen blanks are the body's left margin. They stand before the line after the
        // prescription's text too, so the expected strings hold margins with nothing behind them.
        const QString m = QString(16, ' ');
        // Read with "|" as a line break, the row gives the text, a line holding just the margin,
        // two empty lines, and then the margin with the appointment. Bold starts at the label,
        // after the margin.
        QTest::newRow("appointment due") << "Amoxicilina 500 mg"
                                         << "24/12/2025 10:30 hr"
                                         << m + "Amoxicilina 500 mg|" + m + "|||" + m +
                                                "Próxima cita: 24/12/2025 10:30 hr"
                                         << "Próxima cita:";
        // Without an appointment the body ends after the margin-only line. The null QString,
        // unlike an empty one, makes preview() skip the bold check.
        QTest::newRow("no appointment") << "Amoxicilina 500 mg"
                                        << "" << m + "Amoxicilina 500 mg|" + m + "|" << QString();
        // Bold follows the label wherever it stands and in whatever case: here the prescription's
        // own text contains it, there is no appointment, and the part from "PRÓXIMA CITA:" on is
        // still bold.
        QTest::newRow("the words in the text") << "Traer en la PRÓXIMA CITA: análisis"
                                               << "" << m + "Traer en la PRÓXIMA CITA: análisis|" + m + "|"
                                               << "PRÓXIMA CITA:";
    }
    void preview()
    {
        QFETCH(QString, recipe);
        QFETCH(QString, next);
        QFETCH(QString, bodyLines);
        QFETCH(QString, boldFrom);
        open("Firulais", recipe, next, [&](FrmFarmacos* f) {
            click(Inside(f)->cmdPreview);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraVistaPrevia);
            RichTextBox* box = Inside(f)->rtfRecipePreview;
            // The header is four line breaks, a margin of 35 blanks, the name, 46 blanks and the
            // date. The blanks are literal characters, so a change in the header's margin or
            // spacing shows up here as a text difference.
            const QString header =
                QString(4, '\n') + QString(35, ' ') + "Firulais" + QString(46, ' ') + "05/sep/2024\n\n";
            QCOMPARE(box->Text().replace(kCrLf, "\n"), header + "\n" + bodyLines.replace('|', '\n'));
            // The preview opens with the caret at the top and nothing selected, although filling
            // and formatting it may have moved the selection.
            QCOMPARE(box->SelStart(), 0);
            QCOMPARE(box->SelLength(), 0);

            // find() leaves its cursor at the end of the match, and charFormat() describes the
            // character before the cursor, so this returns the format of the last matched
            // character. Text that is not found gives a default format, which the font checks then
            // reject.
            const auto formatAt = [&](const QString& text) {
                QTextCursor c = box->document()->find(text);
                return c.charFormat();
            };
            const QTextCharFormat name = formatAt("Firulais");
            QCOMPARE(name.font().family(), QStringLiteral("Times New Roman"));
            QCOMPARE(name.font().pointSize(), 10);
            QVERIFY(name.font().bold());
            // No colour of its own is set on the name, which leaves it to the box's ordinary text
            // colour.
            QVERIFY(!name.hasProperty(QTextFormat::ForegroundBrush));
            // The first five characters ("Amoxi" or "Traer") are enough to find the body, and in
            // the third row they lie before the bold label, so the plain weight is expected in all
            // rows.
            const QTextCharFormat body = formatAt(recipe.left(5));
            QCOMPARE(body.font().family(), QStringLiteral("Courier New"));
            QCOMPARE(body.font().bold(), false);
            if (!boldFrom.isNull()) {
                // Text() and the selection calls count positions alike, a line break being two
                // characters, so an index found in the text can be used as a selection start
                // directly.
                const int from = int(box->Text().indexOf(boldFrom));
                box->SetSelStart(from);
                box->SetSelLength(box->TextLength() - from);
                QCOMPARE(box->SelBold(), std::optional<bool>(true));
                // The single character before the label has to be plain. Together with the check
                // above this fixes the exact place where bold begins, instead of merely showing
                // that the label is within a bold stretch.
                box->SetSelStart(from - 1);
                box->SetSelLength(1);
                QCOMPARE(box->SelBold(), std::optional<bool>(false));
            }
            click(Inside(f)->cmdExitPreview);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraRecipe);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(f)->txtRecipe));
        });
    }

    // Read back from the PDF: the date ends the header line after the name, the body stands 16
    // characters of the fixed-pitch font in, the appointment line is bold and printed only when due.
    void printout_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("includeDate");
        QTest::addColumn<bool>("appointmentPrinted");
        QTest::newRow("due") << "24/12/2025 10:30 hr" << 1 << true;
        // The appointment is handed in here as well; the setting alone keeps it off the paper.
        QTest::newRow("switched off") << "24/12/2025 10:30 hr" << 0 << false;
        QTest::newRow("none") << "" << 1 << false;
    }
    void printout()
    {
        QFETCH(QString, next);
        QFETCH(int, includeDate);
        QFETCH(bool, appointmentPrinted);
        // Stored before the window opens, so the option is in place by the time the prescription
        // is loaded and printed.
        SaveSetting("RecipeText", "RecipeIncludeDate", QString::number(includeDate));
        open("Firulais", "Amoxicilina 500 mg\r\nUna tableta cada ocho horas", next, [&](FrmFarmacos* f) {
            click(Inside(f)->cmdPrintRecipe);
            QVERIFY(Inside(f)->cmdPrintRecipe->isEnabled());
        });
        const QList<PdfWord> words = pdfWords(pdfPath());
        QStringList texts;
        for (const PdfWord& w : words)
            texts << w.text;
        // The positions in this list are used below: 0 is the name, 1 the date, 2 to 9 the
        // prescription. When the appointment is printed, "Próxima" becomes word 10.
        QStringList expected{"Firulais", "05/sep/2024", "Amoxicilina", "500",  "mg",
                             "Una",      "tableta",     "cada",        "ocho", "horas"};
        if (appointmentPrinted)
            expected << "Próxima"
                     << "cita:"
                     << "24/12/2025"
                     << "10:30"
                     << "hr";
        QCOMPARE(texts, expected);
        // The same top for name and date means one printed line; the distance in the next check
        // shows that the blanks between them were kept.
        QCOMPARE(words.at(1).top, words.at(0).top);
        QVERIFY(words.at(1).left > words.at(0).left + 100);
        // "Amoxicilina" has 11 letters, and with the blank after it the next word starts 12
        // characters further on. Dividing the distance by 12 gives the width of one fixed-pitch
        // character, without assuming a font size.
        const double charWidth = (words.at(3).left - words.at(2).left) / 12;
        // Words are measured from the edge of the paper, so the page's own offset is brought to
        // the same unit and taken off before comparing with 16 characters.
        const double leftEdge = Printer().page().offsetX / 20.0;
        QVERIFY(qAbs(words.at(2).left - leftEdge - 16 * charWidth) < 0.5);
        QVERIFY(words.at(2).top > words.at(0).top);
        const QString fonts = run("pdffonts", {pdfPath()});
        QVERIFY(fonts.contains("LiberationSerif-Bold"));
        // The blank at the end of the pattern matters: it matches the plain face in the pdffonts
        // table and not "LiberationMono-Bold", which is checked separately on the next line.
        QVERIFY(fonts.contains(QRegularExpression("LiberationMono ")));
        QCOMPARE(fonts.contains("LiberationMono-Bold"), appointmentPrinted);
        // Word 10 exists just in the row with a printed appointment, hence the condition. It has
        // to start at the same left margin as the prescription's first word.
        if (appointmentPrinted) QVERIFY(qAbs(words.at(10).left - words.at(2).left) < 0.5);
    }

    // What is printed is the prescription: a pet named with three letters or fewer prints (it
    // was refused as "nothing to print"); a prescription without text prints nothing, and the
    // other outputs still work.
    void onlyAnEmptyPrescriptionIsNotPrinted_data()
    {
        QTest::addColumn<QString>("pet");
        QTest::addColumn<QString>("recipe");
        QTest::newRow("Rex, Amoxicilina") << "Rex" << "Amoxicilina";
        QTest::newRow("Lu, Amoxicilina") << "Lu" << "Amoxicilina";
        QTest::newRow("Firulais, nothing") << "Firulais" << "";
        QTest::newRow("Firulais, blanks") << "Firulais" << "  \r\n  ";
    }
    void onlyAnEmptyPrescriptionIsNotPrinted()
    {
        QFETCH(QString, pet);
        QFETCH(QString, recipe);
        // trimmed() removes line breaks as well as blanks, so "  \r\n  " counts as empty, just
        // like "".
        const bool printed = !recipe.trimmed().isEmpty();
        QString opened;
        // Takes the place of the desktop: it keeps the path of the document it is asked to open
        // and reports success, so no real program starts.
        SetDesktopOpener([&](const QUrl& url) {
            opened = url.toLocalFile();
            return true;
        });
        open(pet, recipe, "", [&](FrmFarmacos* f) {
            // Announced before the click, because the box comes up while the click is being
            // handled.
            if (!printed) mirvotest::boxes().expectMessage("No hay nada que imprimir.");
            click(Inside(f)->cmdPrintRecipe);
            QVERIFY(Inside(f)->cmdPrintRecipe->isEnabled());
            QCOMPARE(QFile::exists(pdfPath()), printed);
            click(Inside(f)->cmdPreview);
            QVERIFY(Inside(f)->rtfRecipePreview->Text().contains(pet));
            mirvotest::boxes().expectMessage("La Receta se encuentra en el PORTAPAPELES*");
            click(Inside(f)->cmdRecipeCopy);
            click(Inside(f)->cmdRecipeToWord);
            QVERIFY(!opened.isEmpty());
        });
        // The refusal to print is the first box shown, ahead of the clipboard message, so first()
        // is the one that has to carry the critical style. No PDF exists in these rows, and the
        // test ends before reading one.
        if (!printed) {
            QCOMPARE(mirvotest::boxes().shown().first().style, int(vb::Critical));
            return;
        }
        QStringList texts;
        for (const PdfWord& word : pdfWords(pdfPath()))
            texts << word.text;
        // mid(0, 1) gives an empty list when the PDF has no words, so the comparison fails with a
        // readable message where first() would abort the run.
        QCOMPARE(texts.mid(0, 1), QStringList{pet});
        QVERIFY(texts.contains(recipe));
    }

    void printerDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled, silently") << false;
    }
    void printerDialog()
    {
        QFETCH(bool, accept);
        Prog().DirectPrint = false;
        open("Firulais", "Amoxicilina", "", [&](FrmFarmacos* f) {
            // The value returned stands for the user's choice: true accepts the dialog and false
            // cancels it. No message is announced for the cancelled row.
            mirvotest::boxes().expectPrinterDialog([&](PrinterDialogRequest&) { return accept; });
            click(Inside(f)->cmdPrint2);
            QVERIFY(Inside(f)->cmdPrintRecipe->isEnabled());
        });
        QCOMPARE(QFile::exists(pdfPath()), accept);
    }

    void failingPrinterIsReported()
    {
        SetPrinterRouteForTests(PrinterRoute::Absent);
        open("Firulais", "Amoxicilina", "", [&](FrmFarmacos* f) {
            // The box joins a general line with the reason given by the printer layer. The button
            // has to be usable again afterwards, so the user can retry.
            mirvotest::boxes().expectMessage("Error al imprimir. Revise su impresora.\r\n"
                                             "No hay ninguna impresora instalada.");
            click(Inside(f)->cmdPrintRecipe);
            QVERIFY(Inside(f)->cmdPrintRecipe->isEnabled());
        });
    }

    void clipboardCopy()
    {
        open("Firulais", "Amoxicilina\r\nReposo", "", [&](FrmFarmacos* f) {
            mirvotest::boxes().expectMessage(
                "La Receta se encuentra en el PORTAPAPELES, y puede pegarla en su procesador de palabras. Active su "
                "procesador de palabras. Al estar activado su procesador de palabras use las teclas [Control] [v], o "
                "elija [pegar] en el menú [Edición]");
            click(Inside(f)->cmdRecipeCopy);
        });
        // The clipboard text has its own layout, with blanks between name and date and no left
        // margin. The appointment label is written even when there is no appointment, with nothing
        // after it.
        QCOMPARE(Clipboard::GetText(), QStringLiteral("Nombre: Firulais          Fecha: 05/sep/2024\r\n\r\n\r\n"
                                                      "Amoxicilina\r\nReposo\r\n\r\nPróxima Cita: "));
        QCOMPARE(mirvotest::boxes().shown().first().style, int(vb::Information));
    }

    // A clipboard held by another program: reported, and no message that the copy is there.
    void clipboardThatCannotBeWritten()
    {
        // The hook raises the error at the moment of writing, as a clipboard that cannot be opened
        // would. It is global, so it is taken out again after the window has closed.
        Clipboard::SetWriteHookForTests([](const QString&) { RaiseVbError(521, "No se puede abrir el Portapapeles"); });
        open("Firulais", "Amoxicilina", "", [&](FrmFarmacos* f) {
            mirvotest::boxes().expectMessage("Error no. 521 en frmFarmacos/cmdRecipeCopy_Click.*");
            click(Inside(f)->cmdRecipeCopy);
        });
        Clipboard::SetWriteHookForTests({});
        // One box in all: the error is reported and the "it is in the clipboard" message does not
        // follow it.
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
    }

    // The document: the letterhead's content first (the file left as it was), the labels bold.
    void documentForTheWordProcessor_data()
    {
        QTest::addColumn<QString>("letterhead"); // file name in the program folder, or empty
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("start");
        QTest::newRow("no letterhead") << "" << QByteArray() << "";
        QTest::newRow("letterhead, name in other case")
            << "RECETA.RTF" << QByteArray("{\\rtf1 Dr. Vet\\par}") << "Dr. Vet\r\n";
        // The file is present in the program folder, yet nothing of it is expected at the start of
        // the document.
        QTest::newRow("binary Receta.doc ignored") << "Receta.doc" << QByteArray("\xD0\xCF\x11\xE0 binario") << "";
    }
    void documentForTheWordProcessor()
    {
        QFETCH(QString, letterhead);
        QFETCH(QByteArray, content);
        QFETCH(QString, start);
        // RTF is chosen so that the result can be loaded back into a RichTextBox and compared.
        SaveSetting("Report", "DocumentFormat", "RTF");
        if (!letterhead.isEmpty()) {
            // The file object closes at the end of this block, which puts the content on disk
            // before the window looks for the letterhead.
            QFile t(AppFolder() + letterhead);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(content);
        }
        QString opened;
        SetDesktopOpener([&](const QUrl& url) {
            opened = url.toLocalFile();
            return true;
        });
        open("Firulais", "Amoxicilina\r\nReposo", "24/12/2025 10:30 hr",
             [&](FrmFarmacos* f) { click(Inside(f)->cmdRecipeToWord); });
        QVERIFY(QFileInfo(opened).fileName().startsWith("Receta Firulais "));
        RichTextBox written;
        written.LoadFile(opened);
        // boldMarked() sets asterisks around bold stretches, so text and weight are compared in
        // one string: the labels are bold, the values after them plain, and the letterhead's text
        // comes first.
        QCOMPARE(boldMarked(written.document()),
                 start + "*Nombre: *Firulais     *Fecha: *05/sep/2024\r\n\r\nAmoxicilina\r\nReposo\r\n\r\n"
                         "*Próxima cita:*24/12/2025 10:30 hr\r\n\r\n");
        if (!letterhead.isEmpty()) {
            QFile t(AppFolder() + letterhead);
            QVERIFY(t.open(QIODevice::ReadOnly));
            QCOMPARE(t.readAll(), content);
        }
    }

    // No program opens the document: it was written whole, and the user is told where (it was
    // "no es posible traspasar los datos").
    void aDocumentNoProgramOpensIsSaidSaved()
    {
        SetDesktopOpener([](const QUrl&) { return false; });
        open("Firulais", "Amoxicilina", "", [&](FrmFarmacos* f) {
            mirvotest::boxes().expectMessage("El documento se guardó como:\r\n*");
            click(Inside(f)->cmdRecipeToWord);
        });
        const RecordedBox& told = mirvotest::boxes().shown().last();
        // The message's second line is the path: section 0 is the "se guardó como" line, and
        // everything from section 2 on is the advice compared below.
        const QString path = told.text.section(QStringLiteral("\r\n"), 1, 1);
        // No document format is saved in this test, and the file comes out as .odt.
        QVERIFY2(path.endsWith(QStringLiteral(".odt")) && QFile::exists(path), qPrintable(told.text));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("Receta Firulais")));
        QCOMPARE(told.text.section(QStringLiteral("\r\n"), 2), DocumentNotOpenedText(path).section("\r\n", 2));
    }

    void documentThatCannotBeWritten()
    {
        // A file where the output folder should be.
        QFile blocker(GetMyDocumentsPath() + "/Mirvo");
        // Opening for writing creates the file, and a folder of the same name can then no longer
        // be made, so the export fails at its output folder.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The opener would succeed, so the message can come from the failed writing alone.
        SetDesktopOpener([](const QUrl&) { return true; });
        open("Firulais", "Amoxicilina", "", [&](FrmFarmacos* f) {
            mirvotest::boxes().expectMessage("Existe un error y no es posible traspasar los datos \r\nde la receta a "
                                             "Word. Proceda a copiar y pegar \r\nlos datos en forma manual. Clic en "
                                             "botón copiar.");
            click(Inside(f)->cmdRecipeToWord);
        });
    }
};

MIRVO_TEST_CLASS(RecipeOutputsTest)
#include "tst_recipeoutputs.moc"
