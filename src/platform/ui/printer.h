#pragma once
// The current printer (VB's Printer object): the system's default printer, set up for the run
// by the print dialog, with its page measured in twips (1440 = 1 inch = 72 pt), print jobs,
// and line printing in a chosen font from a character column.
//
// A job starts at the first thing drawn (print, painter) or at startJob, and goes out at
// endDoc; killDoc drops it with nothing printed. Where no printer is installed, starting a
// job or measuring the page raises VbError 482 "No hay ninguna impresora instalada.";
// other failures raise VbError 482 with Qt's reason. A print dialog's output file sends the
// next job into that PDF file instead, printer or none.
#include "platform/ui/boxes.h"

#include <QFont>
#include <QPageSize>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;

// Page geometry in twips. The printable area lies offsetX/offsetY from the paper's top left.
struct PageTwips {
    int paperWidth = 0;
    int paperHeight = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
};

class VbPrinter {
public:
    VbPrinter();
    ~VbPrinter();

    // --- Set-up (kept for the run) ---
    // The current set-up as a request for ShowPrinterDialog.
    PrinterDialogRequest setupRequest() const;
    // Applies what the dialog chose: printer, copies, orientation and paper size for the run;
    // an output file for the next job only.
    void applySetup(const PrinterDialogRequest& request);
    // The page of the current set-up. Raises 482 without a printer.
    PageTwips page() const;

    // --- Jobs ---
    // Starts a job (nothing when one is running). Raises 482.
    void startJob();
    bool jobRunning() const;
    // Margins of the job's page layout, distances from the paper's edge in twips, given before
    // the job starts (they stay until it ends). The painter's origin is then the margins' top
    // left corner (without margins, the paper's corner); the page layout takes them in points,
    // so the device is the paper less the margins. Margins nearer the edge than the printer
    // reaches leave the layout at its reach, and what is drawn beyond it is clipped.
    void setPageMarginsTwips(int left, int top, int right, int bottom);
    // The job's printer and painter (starting the job when needed), for drawing pages of
    // one's own; the painter draws in the printer's device pixels.
    QPrinter& device();
    QPainter& painter();
    // Device pixels per twip of the running job.
    double pixelsPerTwip() const;
    // Ends the page and starts the next one; the line position goes to the top.
    void newPage();
    // Ends the job: it goes to the printer (or its file). Nothing when no job runs.
    void endDoc();
    // Drops the job: nothing of it is printed (an output file is removed).
    void killDoc();

    // --- Line printing ---
    // The font lines are printed in; a job starts in kDefaultFont.
    static constexpr const char* kDefaultFontName = "Arial";
    static constexpr double kDefaultFontSize = 10;
    void setFont(const QString& family, double points, bool bold = false, bool italic = false);
    void setFontName(const QString& family);
    void setFontSize(double points);
    void setFontBold(bool bold);
    void setFontItalic(bool italic);
    QFont font() const;
    // Prints text on the current line: at the line position, or from the character column
    // column (1 = the printable area's left edge; column n lies n - 1 average character widths
    // of the current font in; a line already past it goes on the next line). Each CR LF in
    // the text starts a new line at the left edge; with lineEnd the line ends after the text,
    // otherwise the next print goes on after it. An empty print with lineEnd is an empty
    // line. Lines are as high as the font's line spacing and are never wrapped; a line that
    // does not fit on the page goes on a new one. Raises 482.
    void print(const QString& text = QString(), int column = 0, bool lineEnd = true);

private:
    struct State;
    std::unique_ptr<State> d;
};

// The program's current printer.
VbPrinter& Printer();

// Where the current printer prints, for tests.
enum class PrinterRoute {
    System, // the system's default printer (none: error 482)
    Pdf,    // every job into the given PDF file, replacing it
    Absent, // no printer installed
};
// Also resets the current printer's set-up (paper A4 into a PDF file).
void SetPrinterRouteForTests(PrinterRoute route, const QString& pdfPath = QString());
