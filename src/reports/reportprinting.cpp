#include "reports/reportprinting.h"

#include "core/showerror.h"
#include "platform/sys/vberror.h"
#include "platform/ui/printer.h"
#include "platform/ui/richtextbox.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <limits>
#include <memory>
#include <optional>

namespace {
// a - b in 32-bit signed arithmetic; an overflow is error 6.
int checkedDifference(qint64 a, qint64 b)
{
    const qint64 d = a - b;
    if (d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
        throw VbError(6, QStringLiteral("Desbordamiento"));
    return int(d);
}

double twipsToPixels(double twips, int dpi) { return twips / 1440.0 * dpi; }

// Pictures larger than the page are scaled down to fit it, keeping their proportions. The line
// holding a picture is taller than the picture by its font's descent: a picture as tall as the
// page would fit no page, and the layout would leave it cut across two. It is made one text
// line shorter, so that its line moves whole onto the next page.
void fitPicturesToPage(QTextDocument* doc, const QSizeF& page)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            QTextImageFormat image = f.charFormat().toImageFormat();
            QSizeF size(image.width(), image.height());
            if (size.width() <= 0 || size.height() <= 0) {
                const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(image.name()));
                const QImage picture = resource.value<QImage>();
                if (picture.isNull()) continue;
                size = picture.size();
            }
            const double room = page.height() - QFontMetricsF(f.charFormat().font()).height();
            const double scale = std::min(page.width() / size.width(), room / size.height());
            if (scale >= 1) continue;
            image.setWidth(size.width() * scale);
            image.setHeight(size.height() * scale);
            QTextCursor c(doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
    }
}
} // namespace

void SetRtfTargetDevice(RichTextBox* box, int leftMargin, int rightMargin)
{
    const PageTwips page = Printer().page();
    const int lineWidth = checkedDifference(checkedDifference(page.paperWidth, rightMargin), leftMargin);
    const double margin = box->document()->documentMargin();
    box->setLineWrapMode(QTextEdit::FixedPixelWidth);
    box->setLineWrapColumnOrWidth(qRound(twipsToPixels(lineWidth, box->logicalDpiX()) + 2 * margin));
}

void PrintRTF(RichTextBox* box, int leftMargin, double topMargin, double rightMargin, double bottomMargin)
{
    VbPrinter& printer = Printer();
    std::optional<VbError> noPrinter;
    Trapped(QStringLiteral("modPrinter/PrintRTF"), [&] {
        try {
            const PageTwips page = printer.page();
            const int dpi = box->logicalDpiX();
            const int width = checkedDifference(checkedDifference(page.paperWidth, qRound(rightMargin)), leftMargin);
            const int height =
                checkedDifference(checkedDifference(page.paperHeight, qRound(bottomMargin)), qRound(topMargin));
            // The box's document laid out in the box's pixels on the page's text area, as the
            // box breaks its lines, then drawn page by page at the printer's resolution.
            std::unique_ptr<QTextDocument> doc(box->document()->clone());
            const double margin = box->document()->documentMargin();
            doc->setDocumentMargin(margin);
            const QSizeF area(twipsToPixels(width, dpi), twipsToPixels(height, box->logicalDpiY()));
            fitPicturesToPage(doc.get(), area);
            doc->setPageSize(QSizeF(area.width() + 2 * margin, area.height() + 2 * margin));
            printer.setPageMarginsTwips(leftMargin, qRound(topMargin), qRound(rightMargin), qRound(bottomMargin));
            QPrinter& device = printer.device();
            QPainter& painter = printer.painter();
            const double scaleX = double(device.logicalDpiX()) / dpi;
            const double scaleY = double(device.logicalDpiY()) / box->logicalDpiY();
            const QSizeF pageSize = doc->pageSize();
            const int pages = std::max(1, doc->pageCount());
            for (int i = 0; i < pages; ++i) {
                if (i > 0) printer.newPage();
                painter.save();
                painter.scale(scaleX, scaleY);
                painter.translate(-margin, -margin - i * pageSize.height());
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = QRectF(0, i * pageSize.height(), pageSize.width(), pageSize.height());
                painter.setClipRect(context.clip);
                context.palette.setColor(QPalette::Text, Qt::black);
                doc->documentLayout()->draw(&painter, context);
                painter.restore();
            }
            printer.endDoc();
        } catch (const VbError& e) {
            IgnoringErrors([&] { printer.killDoc(); });
            if (e.number() != vberr::NoPrinter) throw;
            noPrinter = e;
        } catch (...) {
            IgnoringErrors([&] { printer.killDoc(); });
            throw;
        }
    });
    if (noPrinter) throw *noPrinter;
}
