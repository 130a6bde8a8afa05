/*
 * Runs one print job at a time through a QPrinter and a QPainter that exist only while the job
 * does. Drawing, or asking for the device or painter, first goes through startJob, which builds
 * the printer from the stored set-up and the route; endDoc or killDoc closes the job, and endJob
 * clears what belonged to it. Callers give twips, page layouts take points and drawing is in
 * device pixels. Margins must be set before the job starts, because the painter is shifted only
 * once, at its start.
 */
#include "platform/ui/printer.h"

#include "platform/sys/vberror.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

namespace {
PrinterRoute g_route = PrinterRoute::System;
QString g_routePdf;

[[noreturn]] void RaiseNoPrinter() { RaiseVbError(vberr::NoPrinter, VbErrorText(vberr::NoPrinter)); }

int PointsToTwips(double points) { return int(std::lround(points * 20)); }

// The paper's size in twips, exact (points in a page layout are whole numbers).
QSizeF PaperTwips(const QPageLayout& layout)
{
    const QPageSize& paper = layout.pageSize();
    const QSizeF size = paper.definitionSize();
    // Twips per unit of the paper's own definition. A4 is defined as 210 mm, which gives 11905.5
    // twips and rounds to 11906 in page(); going through its 595 whole points would give 11900.
    double perUnit = 20; // points
    switch (paper.definitionUnits()) {
    case QPageSize::Millimeter: perUnit = 1440 / 25.4; break;
    case QPageSize::Inch: perUnit = 1440; break;
    case QPageSize::Cicero: perUnit = 1440 / 72.0 * 12 * 1.066978; break;
    case QPageSize::Didot: perUnit = 1440 / 72.0 * 1.066978; break;
    case QPageSize::Pica: perUnit = 240; break;
    default: break;
    }
    const QSizeF twips = size * perUnit;
    // The definition is that of the upright sheet, so landscape swaps the sides here.
    return layout.orientation() == QPageLayout::Landscape ? twips.transposed() : twips;
}
} // namespace

// Printer name, copies, orientation and paper outlive a job. The margins, the font and the output
// file last only until endJob.
struct VbPrinter::State {
    // Set-up for the run.
    QString printerName;
    int copies = 1;
    bool landscape = false;
    QPageSize paperSize;
    QString nextJobFile; // the print dialog's output file, for the next job only
    QMarginsF marginsTwips;

    // The running job.
    std::unique_ptr<QPrinter> printer;
    // Declared after the printer so that it is destroyed first: a painter must be gone before the
    // device it paints on.
    std::unique_ptr<QPainter> painter;
    QString jobFile;

    // Line printing, in device pixels from the printable area's top left.
    QFont font;
    double x = 0;
    double y = 0;

    State() { resetFont(); }
    void resetFont()
    {
        font = QFont(QString::fromLatin1(kDefaultFontName));
        font.setPointSizeF(kDefaultFontSize);
    }
    std::unique_ptr<QPrinter> makePrinter(QString& outputFile) const;
    // The margins the page layout takes, in points: those asked for, at least the printer's reach.
    QMarginsF appliedMargins(const QPrinter& printer) const
    {
        QPageLayout layout = printer.pageLayout();
        layout.setUnits(QPageLayout::Point);
        const QMarginsF reach = layout.minimumMargins();
        const QMarginsF asked = marginsTwips / 20.0;
        return QMarginsF(std::max(asked.left(), reach.left()), std::max(asked.top(), reach.top()),
                         std::max(asked.right(), reach.right()), std::max(asked.bottom(), reach.bottom()));
    }
    // The printable area's top left in the painter's coordinates, and its size, in pixels.
    QRectF printableRect() const;
    void endJob();
};

// Builds a printer from the set-up without starting to paint, so page() can use it just to
// measure. A file from the print dialog goes before the route's PDF; outputFile comes back empty
// when a real printer is meant. With a file the checks for an installed printer are skipped, which
// lets a PDF job run where there is none.
std::unique_ptr<QPrinter> VbPrinter::State::makePrinter(QString& outputFile) const
{
    outputFile = !nextJobFile.isEmpty() ? nextJobFile : g_route == PrinterRoute::Pdf ? g_routePdf : QString();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!outputFile.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outputFile);
        // A starting size only: a valid paper size in the set-up replaces it below.
        printer->setPageSize(QPageSize(QPageSize::A4));
    } else {
        if (g_route == PrinterRoute::Absent || QPrinterInfo::availablePrinterNames().isEmpty()) RaiseNoPrinter();
        if (!printerName.isEmpty()) printer->setPrinterName(printerName);
        if (!printer->isValid()) RaiseNoPrinter();
    }
    if (paperSize.isValid()) printer->setPageSize(paperSize);
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setCopyCount(std::max(1, copies));
    // Margins measure from the paper's edge, in points. Those nearer the edge than the printer
    // reaches go to the page layout as its reach; the painter then starts where they ask (clipped).
    printer->setFullPage(false);
    // Comes after paper and orientation, since appliedMargins reads the reach from the layout they
    // have set.
    printer->setPageMargins(appliedMargins(*printer), QPageLayout::Point);
    return printer;
}

// Needs a running job, as it reads its printer. The painter's origin is the margins' corner, so
// the area starts at reach less margin: with a reach of 18 points, a margin of 10 and 600 dpi that
// is 8 * 8.33, about 67 pixels to the right of the origin.
QRectF VbPrinter::State::printableRect() const
{
    QPageLayout layout = printer->pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF reach = layout.minimumMargins();
    const QRectF paper = layout.fullRect();
    const double perPoint = printer->resolution() / 72.0;
    const QMarginsF margins = marginsTwips / 20.0;
    return QRectF((reach.left() - margins.left()) * perPoint, (reach.top() - margins.top()) * perPoint,
                  (paper.width() - reach.left() - reach.right()) * perPoint,
                  (paper.height() - reach.top() - reach.bottom()) * perPoint);
}

void VbPrinter::State::endJob()
{
    // The painter goes before the printer it draws on.
    painter.reset();
    printer.reset();
    jobFile.clear();
    nextJobFile.clear();
    marginsTwips = QMarginsF();
    x = y = 0;
    resetFont();
}

VbPrinter::VbPrinter() : d(std::make_unique<State>()) {}
VbPrinter::~VbPrinter() = default;

PrinterDialogRequest VbPrinter::setupRequest() const
{
    PrinterDialogRequest request;
    request.printerName = d->printerName;
    request.copies = d->copies;
    request.landscape = d->landscape;
    request.paperSize = d->paperSize;
    return request;
}

void VbPrinter::applySetup(const PrinterDialogRequest& request)
{
    d->printerName = request.printerName;
    d->copies = std::max(1, request.copies);
    d->landscape = request.landscape;
    d->paperSize = request.paperSize;
    d->nextJobFile = request.outputFile;
}

PageTwips VbPrinter::page() const
{
    QString unused;
    std::unique_ptr<QPrinter> measured;
    const QPrinter* printer = d->printer.get();
    if (!printer) {
        // Measuring with no job running makes a printer for this call alone. No job starts, but a
        // missing printer raises here just as it would in startJob.
        measured = d->makePrinter(unused);
        printer = measured.get();
    }
    QPageLayout layout = printer->pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QSizeF paper = PaperTwips(layout);
    const QMarginsF reach = layout.minimumMargins();
    PageTwips page;
    page.paperWidth = int(std::lround(paper.width()));
    page.paperHeight = int(std::lround(paper.height()));
    page.offsetX = PointsToTwips(reach.left());
    page.offsetY = PointsToTwips(reach.top());
    // For A4 upright with a reach of 18 points (360 twips) on both sides: 11906 - 360 - 360 =
    // 11186.
    page.printableWidth = page.paperWidth - page.offsetX - PointsToTwips(reach.right());
    page.printableHeight = page.paperHeight - page.offsetY - PointsToTwips(reach.bottom());
    return page;
}

void VbPrinter::startJob()
{
    // Makes a repeated call harmless, so each drawing method can call this first.
    if (d->painter) return;
    QString outputFile;
    // Printer and painter stay local until begin has succeeded. When an error is raised before
    // that, d holds no half-started job and the next call tries afresh.
    std::unique_ptr<QPrinter> printer = d->makePrinter(outputFile);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer.get())) {
        const QString where = outputFile.isEmpty() ? printer->printerName() : outputFile;
        RaiseVbError(vberr::NoPrinter, QStringLiteral("No se puede imprimir en ") + where + QLatin1Char('.'));
    }
    const QMarginsF applied = d->appliedMargins(*printer);
    const double perPoint = printer->resolution() / 72.0;
    // Moves the origin from the margins the layout took to those asked for. With 10 points asked,
    // a reach of 18 and 600 dpi the shift is -8 * 8.33, about -67 pixels; where the margin lies
    // within the printer's reach it is 0.
    painter->translate((d->marginsTwips.left() / 20.0 - applied.left()) * perPoint,
                       (d->marginsTwips.top() / 20.0 - applied.top()) * perPoint);
    d->printer = std::move(printer);
    d->painter = std::move(painter);
    d->jobFile = outputFile;
    // The font is left alone: one set before the job starts holds for its first lines, and endJob
    // brings the default back for the next job.
    d->x = d->y = 0;
}

bool VbPrinter::jobRunning() const { return d->painter != nullptr; }

void VbPrinter::setPageMarginsTwips(int left, int top, int right, int bottom)
{
    d->marginsTwips = QMarginsF(left, top, right, bottom);
}

QPrinter& VbPrinter::device()
{
    startJob();
    return *d->printer;
}

QPainter& VbPrinter::painter()
{
    startJob();
    return *d->painter;
}

// At 600 dpi this is 600 / 1440, about 0.417. It does not start a job and gives 0 without one, so
// call painter() or startJob() before scaling by it.
double VbPrinter::pixelsPerTwip() const { return d->printer ? d->printer->resolution() / 1440.0 : 0; }

void VbPrinter::newPage()
{
    // With no job running this starts one and then leaves its first page empty.
    startJob();
    if (!d->printer->newPage()) RaiseVbError(vberr::NoPrinter, QStringLiteral("No se puede empezar una página nueva."));
    d->x = d->y = 0;
}

void VbPrinter::endDoc()
{
    if (!d->painter) return;
    const bool sent = d->painter->end();
    // Read before endJob, which frees the printer and clears the file name. The error is raised
    // only after that, so a failed job is closed and the next can start.
    const QString where = d->jobFile.isEmpty() ? d->printer->printerName() : d->jobFile;
    d->endJob();
    if (!sent) RaiseVbError(vberr::NoPrinter, QStringLiteral("No se puede imprimir en ") + where + QLatin1Char('.'));
}

void VbPrinter::killDoc()
{
    if (!d->painter) return;
    // Aborts before ending the painter, since ending it is what would send the job off.
    d->printer->abort();
    d->painter->end();
    if (!d->jobFile.isEmpty()) QFile::remove(d->jobFile);
    d->endJob();
}

void VbPrinter::setFont(const QString& family, double points, bool bold, bool italic)
{
    setFontName(family);
    setFontSize(points);
    setFontBold(bold);
    setFontItalic(italic);
}

void VbPrinter::setFontName(const QString& family) { d->font.setFamilies(QStringList{family}); }
void VbPrinter::setFontSize(double points) { d->font.setPointSizeF(points); }
void VbPrinter::setFontBold(bool bold) { d->font.setBold(bold); }
void VbPrinter::setFontItalic(bool italic) { d->font.setItalic(italic); }
QFont VbPrinter::font() const { return d->font; }

void VbPrinter::print(const QString& text, int column, bool lineEnd)
{
    startJob();
    // Measured for the printer, not the screen, so that widths and heights are in the same pixels
    // the painter draws in.
    const QFontMetricsF metrics(d->font, d->printer.get());
    const QRectF area = d->printableRect();
    const double lineHeight = metrics.lineSpacing();
    auto nextLine = [&] {
        d->x = 0;
        d->y += lineHeight;
    };
    auto draw = [&](const QString& piece) {
        if (piece.isEmpty()) return;
        // Checked when text is drawn, not when a line ends, so a line end at the foot of a page
        // adds no blank page. With an area 1000 high and lines of 60, y = 940 still fits and 960
        // goes to a new page. y > 0 keeps a line taller than the page from leaving an empty page
        // before it.
        if (d->y > 0 && d->y + lineHeight > area.height()) newPage();
        d->painter->setFont(d->font);
        // drawText takes the baseline, hence the ascent added to the line's top.
        d->painter->drawText(QPointF(area.left() + d->x, area.top() + d->y + metrics.ascent()), piece);
        d->x += metrics.horizontalAdvance(piece);
    };
    if (column > 0) {
        // With an average width of 50 pixels, column 11 lies at 500; a line already at 620 first
        // moves down one. Column 0 skips this and goes on at x.
        const double columnX = (column - 1) * metrics.averageCharWidth();
        if (d->x > columnX) nextLine();
        d->x = columnX;
    }
    QString rest = text;
    rest.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = rest.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Moves down only between pieces, so the last piece leaves the line open for lineEnd to
        // decide. Empty text splits into one empty piece, which draws nothing.
        if (i > 0) nextLine();
        draw(lines[i]);
    }
    if (lineEnd) nextLine();
}


VbPrinter& Printer()
{
    // Never destroyed: a job still open at exit must not outlive the printing system.
    static VbPrinter* printer = new VbPrinter;
    return *printer;
}

void SetPrinterRouteForTests(PrinterRoute route, const QString& pdfPath)
{
    // Drops an open job first: it was made for the old route. The default request below also
    // clears a file left over from the print dialog.
    Printer().killDoc();
    g_route = route;
    g_routePdf = pdfPath;
    Printer().applySetup(PrinterDialogRequest());
}
