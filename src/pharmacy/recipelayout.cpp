/*
 * Lays out a prescription as lines of characters: a header with name and date, and a body wrapped
 * to a width. PrintPreviewHeader writes its fields over a blank line at computed columns.
 * PrintPreview sends its text through ProcessPrintString, which wraps it with WordWrap, widens
 * separators and drops empty lines at the end. Flags and dates come from Prog(), so callers must
 * update it before asking for a layout. Both run under Trapped and return an empty string on
 * failure.
 */
#include "pharmacy/recipelayout.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/vberror.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
constexpr int kNameField = 35;
constexpr int kMaxLineLength = 180;
constexpr int kMinBodyLineLength = 35;
constexpr int kMinBodyWidth = 23;

// A negative count gives no line breaks, whereas blanks() raises an error for one.
QString crLfs(int count) { return kCrLf.repeated(qMax(0, count)); }

// VB's Space(): a negative count is an invalid argument.
QString blanks(int count)
{
    if (count < 0) RaiseVbError(vberr::InvalidProcedureCall);
    return QString(count, QLatin1Char(' '));
}

// VB's Mid statement: writes source over target from position start (1-based), never
// lengthening target.
void writeOver(QString& target, int start, const QString& source)
{
    if (start < 1) RaiseVbError(vberr::InvalidProcedureCall);
    const qsizetype from = start - 1;
    // Source text that would run past the end is cut, and a start beyond the end writes nothing.
    const qsizetype count = qMin(source.size(), target.size() - from);
    if (count > 0) target.replace(from, count, source.left(count));
}

// The width of the header line once it can hold what it prints.
int headerWidth(int width, qsizetype nameLength, bool withName, bool withDate)
{
    const int n = int(nameLength);
    // The 12 covers a blank, a ten-character date and one blank after it. A 4-letter name in a
    // width of 10 gives 16.
    if (withName && withDate) return n + 12 > width ? n + 12 : width;
    if (withName) return width < n ? n + 2 : width;
    if (withDate) return qMax(width, 12);
    return width;
}

template <class Body> QString reportedOrEmpty(const QString& label, Body&& body)
{
    QString result;
    if (!Trapped(label, [&] { result = body(); })) return QString();
    return result;
}
} // namespace

QString PrintPreviewHeader(int linesBefore, int leftMargin, const QString& petName, int lineLength, int linesAfter,
                           bool sample)
{
    return reportedOrEmpty(QStringLiteral("modMain/PrintPreviewHeader"), [&] {
        const ProgramState& p = Prog();
        const bool withName = p.RecipeHeaderOptions.IncludeName;
        const bool withDate = p.RecipeHeaderOptions.IncludeDate;
        const int width = headerWidth(qMin(lineLength, kMaxLineLength) - leftMargin, petName.size(), withName, withDate);
        QString line = blanks(width);
        if (withName) {
            // The name is padded or cut to 35 columns. It must be written before the date, because
            // its trailing blanks would erase a date lying within those columns.
            QString field = blanks(kNameField);
            writeOver(field, 1, petName);
            writeOver(line, 1, field);
        }
        // With width 55 the blank and date start at column 44 and a ten-character date ends at 54.
        // headerWidth() keeps the width at 12 or more here, so the start is at least 1.
        if (withDate) writeOver(line, width - 11, QLatin1Char(' ') + p.RecipeDate);
        QString header = crLfs(linesBefore) + blanks(leftMargin) + line;
        // Done before the closing text is added, so that text keeps its blanks.
        if (sample) header.replace(QLatin1Char(' '), QLatin1Char('.'));
        header += crLfs(linesAfter);
        if (sample) header += kCrLf + QStringLiteral("Aquí van los medicamentos...");
        return header;
    });
}

QString PrintPreview(int leftMargin, int lineLength, const QString& text, int linesAfter, bool withAppointment)
{
    return reportedOrEmpty(QStringLiteral("modMain/PrintPreview"), [&] {
        const ProgramState& p = Prog();
        // Length 100 with margin 80 leaves 20, which is raised to 23: the minimum text width wins
        // over the line length.
        const int width = qMax(qBound(kMinBodyLineLength, lineLength, kMaxLineLength) - leftMargin, kMinBodyWidth);
        const PrintLineSet lines = ProcessPrintString(text, width);
        QString body;
        if (lines.printLineCount > 0) {
            const QString margin = blanks(leftMargin);
            // printLineCount is the index of the last line to print, hence the inclusive bound.
            for (int i = 0; i <= lines.printLineCount; ++i)
                body += margin + lines.printLines.at(i) + kCrLf;
        }
        if (withAppointment && p.RecipeOptions.RecipeIncludeDate != 0 && !p.RecipeNextAppointment.isEmpty())
            body += crLfs(linesAfter) + blanks(leftMargin) + QStringLiteral("Próxima cita: ") + p.RecipeNextAppointment;
        return body;
    });
}

PrintLineSet ProcessPrintString(const QString& text, int width)
{
    PrintLineSet set;
    if (text.isEmpty()) return set;
    QString prepared = WordWrap(text.endsWith(kCrLf) ? text : text + kCrLf, width);

    // A line holding a single "-" becomes a separator; the first line has no CR LF before it.
    const QString separator = kCrLf + QLatin1Char('-') + kCrLf;
    const QString dashes = kCrLf + QString(qMax(0, width), QLatin1Char('-')) + kCrLf;
    // The search resumes at the closing CR LF of the new dashes, so that it can also open a
    // separator on the very next line.
    for (qsizetype at = prepared.indexOf(separator); at >= 0; at = prepared.indexOf(separator, at + dashes.size() - 2))
        prepared.replace(at, separator.size(), dashes);

    set.printLines = prepared.split(kCrLf);
    set.printLineCount = int(set.printLines.size()) - 1;
    while (set.printLineCount > 0 && set.printLines.at(set.printLineCount).isEmpty())
        --set.printLineCount;
    // One line of text ends at index 0 and is raised to 1, so PrintPreview adds an empty line
    // after it and does not take the text for empty.
    if (set.printLineCount == 0) set.printLineCount = 1;
    return set;
}

QString WordWrap(const QString& text, int width)
{
    QString wrapped;
    wrapped.reserve(text.size() + text.size() / 8);
    for (const QString& line : text.split(kCrLf)) {
        if (line.size() <= width) {
            wrapped += line + kCrLf;
            continue;
        }
        int count = 0;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            // Each word counts with its following blank. At width 10, "aaaa bbbb cc" counts 5, 10,
            // 13, so "cc" starts a new line. A word longer than the width is not split.
            const int length = int(word.size()) + 1;
            count += length;
            if (count <= width) {
                wrapped += word + QLatin1Char(' ');
            } else {
                wrapped += kCrLf + word + QLatin1Char(' ');
                count = length;
            }
        }
        wrapped += kCrLf;
    }
    return wrapped;
}
