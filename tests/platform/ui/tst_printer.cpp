/*
 * Prints through the one `Printer()` object into PDF files and reads those files back with the
 * `pdftotext` and `pdffonts` programs, so what is checked is the finished page and not the calls.
 * Before a test, `init` deletes the last PDF and points the printer route at its path; the test
 * then sets paper or font, prints, and ends the job with `endDoc` before it reads the file.
 * `ReadPdf` turns the tool's output into pages and words measured in points, which are compared
 * with twips or with font metrics. The route is shared by both classes, so each puts the system
 * route back when it is done.
 */
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/printer.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/vberrors.h"
#include "support/testmain.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One word as `pdftotext` splits the text, at spaces, so "día:" keeps its colon. `page` counts
// from 1; 0 is left for a word that was not found.
struct Word {
    QString text;
    int page = 0;
    double left = 0, top = 0, right = 0, bottom = 0; // points from the page's top left
};

// The pages and words of one file in the order the tool lists them, which lets a test compare the
// whole sequence of printed lines.
struct PdfText {
    QList<QSizeF> pages; // in points
    QList<Word> words;
    // Gives the first exact match. A word that is not there comes back with the text "<missing
    // ...>" and zeros for its place, so a failed comparison of the text names the word that was
    // looked for.
    Word find(const QString& text) const
    {
        for (const Word& w : words)
            if (w.text == text) return w;
        return Word{QStringLiteral("<missing %1>").arg(text)};
    }
};

// Waits up to 30 seconds and gives standard output only. A program that cannot be started gives an
// empty string, which a caller sees as no pages or no fonts.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

PdfText ReadPdf(const QString& path)
{
    PdfText out;
    // `-bbox` makes the tool write each page and word with its coordinates, and the final "-"
    // sends that to standard output instead of a file.
    const QString html = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // One expression with two alternatives keeps pages and words in file order: captures 1 and 2
    // are a page's size, 3 to 6 a word's edges and 7 its text.
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" "
                       "xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Capture 1 is filled for a page tag only. The page is appended before its words are met,
        // so `pages.size()` is already the 1-based page number of every word that follows.
        if (!m.captured(1).isEmpty()) {
            out.pages.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
            continue;
        }
        out.words.append({m.captured(7), int(out.pages.size()), m.captured(3).toDouble(), m.captured(4).toDouble(),
                          m.captured(5).toDouble(), m.captured(6).toDouble()});
    }
    return out;
}


// A request that differs from a default one in its paper alone.
PrinterDialogRequest PaperRequest(QPageSize::PageSizeId paper)
{
    PrinterDialogRequest request;
    request.paperSize = QPageSize(paper);
    return request;
}
} // namespace

// Paper, margins, the print dialog and the life of a job, with the output routed to a PDF file, to
// a file chosen in the dialog, or nowhere.
class PrinterLayerTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_pdf;

private slots:
    void init()
    {
        // This `init` takes the place of the base class's, so that one has to be called from here.
        FreshFolderTest::init();
        m_pdf = m_dir.filePath("job.pdf");
        // Without this, a file left by the previous test could pass for this test's output, and
        // the checks that no file exists would fail.
        QFile::remove(m_pdf);
        SetPrinterRouteForTests(PrinterRoute::Pdf, m_pdf);
    }
    void cleanupTestCase() { SetPrinterRouteForTests(PrinterRoute::System); }

    // Text drawn to the corners of the margins' rectangle lies one inch from every edge.
    void marginsAreDistancesFromThePapersEdge_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QSize>("twips");
        // A twip is 1/1440 inch. A4 is 210 mm wide: 210 / 25.4 * 1440 = 11905.5, rounded to 11906.
        // Letter is 8.5 * 1440 = 12240 by 11 * 1440 = 15840.
        QTest::newRow("A4") << int(QPageSize::A4) << QSize(11906, 16838);
        QTest::newRow("Letter") << int(QPageSize::Letter) << QSize(12240, 15840);
    }
    void marginsAreDistancesFromThePapersEdge()
    {
        QFETCH(int, paper);
        QFETCH(QSize, twips);
        VbPrinter& printer = Printer();
        printer.applySetup(PaperRequest(QPageSize::PageSizeId(paper)));
        const PageTwips page = printer.page();
        QCOMPARE(QSize(page.paperWidth, page.paperHeight), twips);
        QCOMPARE(QSize(page.printableWidth, page.printableHeight), twips); // a PDF file reaches every edge

        // 1440 twips are one inch, the 72 points looked for in the file below.
        printer.setPageMarginsTwips(1440, 1440, 1440, 1440);
        QPainter& painter = printer.painter();
        // The device's size is that of the area inside the margins, and its origin is that area's
        // corner; margins counted twice or not at all would move both words.
        const QRectF body(0, 0, printer.device().width(), printer.device().height());
        painter.setFont(QFont("Arial", 12));
        painter.drawText(body, Qt::AlignLeft | Qt::AlignTop, "Arriba");
        painter.drawText(body, Qt::AlignRight | Qt::AlignBottom, "Abajo");
        printer.endDoc();

        const PdfText pdf = ReadPdf(m_pdf);
        QCOMPARE(pdf.pages.size(), 1);
        // There are 20 twips to a point. A4 comes back as 595 points, 595 * 20 = 11900, which is 6
        // twips off; the tolerance is just under one point.
        QVERIFY(qAbs(pdf.pages[0].width() * 20 - twips.width()) < 20); // the file's page box is in whole points
        const Word top = pdf.find("Arriba");
        const Word bottom = pdf.find("Abajo");
        // The limits are uneven on purpose: half a point outside the margin for rounding, and a
        // little more inside it for the space between a word's box and the edge of the text.
        QVERIFY2(top.left >= 72 - 0.5 && top.left < 72 + 2, qPrintable(top.text + " " + QString::number(top.left)));
        QVERIFY(top.top >= 72 - 0.5 && top.top < 72 + 4);
        // Right and bottom edges are measured from the far side of the page, so the page size read
        // from the file takes part in the check.
        QVERIFY2(pdf.pages[0].width() - bottom.right >= 72 - 0.5 && pdf.pages[0].width() - bottom.right < 72 + 2,
                 qPrintable(QString::number(bottom.right)));
        QVERIFY(pdf.pages[0].height() - bottom.bottom >= 72 - 0.5 && pdf.pages[0].height() - bottom.bottom < 72 + 6);
    }

    // The dialog's PDF file and paper reach the job; the file serves that one job only.
    void theDialogsFileAndPaperReachTheJob()
    {
        // With no printer present, the file named in the dialog is the only place the job can go.
        SetPrinterRouteForTests(PrinterRoute::Absent);
        const QString chosen = m_dir.filePath("elegido.pdf");
        // The handler stands in for the user: it fills in the request and returns true to accept
        // it, where false means cancel.
        mirvotest::boxes().expectPrinterDialog([&](PrinterDialogRequest& request) {
            request.outputFile = chosen;
            request.paperSize = QPageSize(QPageSize::Letter);
            return true;
        });
        PrinterDialogRequest request = Printer().setupRequest();
        QVERIFY(ShowPrinterDialog(request, true));
        Printer().applySetup(request);
        // No `startJob` is needed first; printing opens the job by itself.
        Printer().print("Mirvo");
        Printer().endDoc();
        const PdfText pdf = ReadPdf(chosen);
        QCOMPARE(pdf.find("Mirvo").text, QString("Mirvo"));
        // Letter is 8.5 * 72 = 612 points wide. `value(0)` gives an invalid size when no page was
        // read, so the comparison fails instead of reading past the list.
        QCOMPARE(qRound(pdf.pages.value(0).width()), 612);

        // The file was used up by the job that `endDoc` closed, so the next print finds no
        // printer. The paper is kept, as the line below shows.
        QCOMPARE(mirvotest::VbErrorNumberOf([] { Printer().print("otra vez"); }), vberr::NoPrinter);
        QCOMPARE(Printer().setupRequest().paperSize, QPageSize(QPageSize::Letter));
    }

    // Cancelling is reported as an error and not as a false result when the second argument is
    // true, and it leaves no job open.
    void aCancelledDialogRaises32755()
    {
        mirvotest::boxes().expectPrinterDialog([](PrinterDialogRequest&) { return false; });
        PrinterDialogRequest request = Printer().setupRequest();
        QCOMPARE(mirvotest::VbErrorNumberOf([&] { ShowPrinterDialog(request, true); }), vberr::CancelError);
        QVERIFY(!Printer().jobRunning());
    }

    // Asking for the page, starting a job and printing each raise the same error, and the failed
    // attempts must not leave a job marked as running.
    void withoutAPrinterJobsAndThePageRaise482()
    {
        SetPrinterRouteForTests(PrinterRoute::Absent);
        QString description;
        QCOMPARE(mirvotest::VbErrorNumberOf([] { Printer().page(); }, &description), vberr::NoPrinter);
        QCOMPARE(description, QString("No hay ninguna impresora instalada."));
        QCOMPARE(mirvotest::VbErrorNumberOf([] { Printer().startJob(); }), vberr::NoPrinter);
        QCOMPARE(mirvotest::VbErrorNumberOf([] { Printer().print("x"); }), vberr::NoPrinter);
        QVERIFY(!Printer().jobRunning());
    }

    // The job is killed on its second page, so neither the finished page nor the open one may
    // reach the file. An `endDoc` after that finds no job and creates no file.
    void anAbortedJobPrintsNothing()
    {
        Printer().print("Borrador");
        Printer().newPage();
        Printer().print("Borrador");
        Printer().killDoc();
        QVERIFY(!QFile::exists(m_pdf));
        QVERIFY(!Printer().jobRunning());
        Printer().endDoc(); // nothing left to send
        QVERIFY(!QFile::exists(m_pdf));
    }
};

// The line-by-line side of the printer: columns, line ends, page breaks and fonts.
class LinePrinterTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_pdf;

    // The current font's line height and average width in points, as the job measures them.
    static QPair<double, double> MetricsInPoints()
    {
        // Metrics taken for the printer device are in its own dots. Dividing by dots per point,
        // 600 / 72 = 8.33 at 600 dpi for instance, gives the unit of the PDF's coordinates.
        QPrinter& device = Printer().device();
        const QFontMetricsF metrics(Printer().font(), &device);
        const double perPoint = device.resolution() / 72.0;
        return {metrics.lineSpacing() / perPoint, metrics.averageCharWidth() / perPoint};
    }

private slots:
    void init()
    {
        FreshFolderTest::init();
        m_pdf = m_dir.filePath("lines.pdf");
        QFile::remove(m_pdf);
        SetPrinterRouteForTests(PrinterRoute::Pdf, m_pdf);
    }
    void cleanupTestCase() { SetPrinterRouteForTests(PrinterRoute::System); }

    void columnsLinesAndLineEnds()
    {
        VbPrinter& printer = Printer();
        printer.setFont("Courier New", 12, true);
        const auto [lineHeight, averageWidth] = MetricsInPoints();
        // The second argument is a column counted from 1, in average character widths: column 12
        // starts 11 * 7.2 = 79.2 points from the left.
        printer.print("Mirvo", 12);
        // False as the third argument keeps the line open, so the date printed next lands on the
        // same line, after the trailing space.
        printer.print("Las citas del día: ", 12, false);
        printer.print("12/12/2026");
        printer.print("Uno\r\nDos");
        // Printing nothing still ends a line, which is why "Tres" lies two line heights below
        // "Dos".
        printer.print();
        printer.print("Tres");
        printer.endDoc();

        const PdfText pdf = ReadPdf(m_pdf);
        const Word mirvo = pdf.find("Mirvo");
        QVERIFY2(qAbs(mirvo.left - 11 * averageWidth) < 0.5, qPrintable(QString::number(mirvo.left)));
        QVERIFY(qAbs(averageWidth - 7.2) < 0.1); // Courier New's metrics: 0.6 em
        QVERIFY(mirvo.top < lineHeight);
        const Word dia = pdf.find("día:");
        const Word date = pdf.find("12/12/2026");
        QCOMPARE(date.top, dia.top);
        // One space separates the two words, so the gap is more than zero and less than one and a
        // half characters.
        QVERIFY(date.left > dia.right && date.left < dia.right + averageWidth * 1.5);
        QVERIFY(qAbs(dia.top - mirvo.top - lineHeight) < 0.5);
        const Word uno = pdf.find("Uno"), dos = pdf.find("Dos"), tres = pdf.find("Tres");
        QVERIFY(uno.left < 0.5 && dos.left < 0.5); // a CR LF goes back to the left edge
        QVERIFY(qAbs(dos.top - uno.top - lineHeight) < 0.5);
        QVERIFY(qAbs(tres.top - dos.top - 2 * lineHeight) < 0.5);
    }

    void linesRunOntoANewPageWithNoneLost()
    {
        Printer().setFont("Times New Roman", 12);
        // Each line is a single word without spaces, so one entry in the PDF's word list stands
        // for one printed line.
        for (int i = 1; i <= 120; ++i) Printer().print(QStringLiteral("Linea%1").arg(i), 5);
        Printer().endDoc();
        const PdfText pdf = ReadPdf(m_pdf);
        QCOMPARE(pdf.pages.size(), 2);
        QStringList lines;
        for (const Word& w : pdf.words) lines << w.text;
        QStringList expected;
        for (int i = 1; i <= 120; ++i) expected << QStringLiteral("Linea%1").arg(i);
        // Comparing the full ordered list shows a line lost, repeated or moved at the page break,
        // which a count alone could miss.
        QCOMPARE(lines, expected);
        for (const Word& w : pdf.words) QVERIFY(w.bottom <= pdf.pages[w.page - 1].height());
        QCOMPARE(pdf.find("Linea120").page, 2);
        // Words come in page order, so the first one on page 2 is its top line and the loop can
        // stop there.
        for (const Word& w : pdf.words)
            if (w.page == 2) {
                QVERIFY(w.top < 20); // the second page starts at its top
                break;
            }
    }

    void fontsComeOutAsTheirMetricFaces()
    {
        Printer().setFont("Times New Roman", 14, true);
        Printer().print("Mirvo", 12);
        Printer().setFont("Arial", 10);
        Printer().print("Arial");
        Printer().setFont("Courier New", 12, true);
        Printer().print("Courier");
        // Changing the weight and then the slant must keep the family and size, so the last line
        // is expected in the italic face of the same fixed-width font.
        Printer().setFontBold(false);
        Printer().setFontItalic(true);
        Printer().print("Cursiva");
        Printer().endDoc();
        const QString fonts = Run("pdffonts", {m_pdf});
        // The space after "LiberationSans" belongs to the check: the name must end there, so the
        // bold face of that family cannot match it.
        for (const char* face : {"LiberationSerif-Bold", "LiberationSans ", "LiberationMono-Bold", "LiberationMono-Italic"})
            QVERIFY2(fonts.contains(face), qPrintable(fonts));
        QVERIFY2(!fonts.contains("LiberationSans-Bold"), qPrintable(fonts));
    }

    // `setFont` before printing applies to that job only. Once `endDoc` has run, family, size,
    // weight and slant are back at the defaults.
    void aJobStartsInTheDefaultFont()
    {
        Printer().setFont("Courier New", 20, true, true);
        Printer().print("x");
        Printer().endDoc();
        QCOMPARE(Printer().font().family(), QString(VbPrinter::kDefaultFontName));
        QCOMPARE(Printer().font().pointSizeF(), VbPrinter::kDefaultFontSize);
        QVERIFY(!Printer().font().bold() && !Printer().font().italic());
    }
};

MIRVO_TEST_CLASS(PrinterLayerTest)
MIRVO_TEST_CLASS(LinePrinterTest)
#include "tst_printer.moc"
