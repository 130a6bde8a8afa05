/*
 * Runs one print job from the optional set-up dialog to the finished page, with the caller's
 * function drawing in between. PrintRecipePage alone begins, ends or drops the job; the two
 * helpers only send font settings and text to the printer, so they belong inside that function.
 */
#include "pharmacy/recipeprint.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/printer.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

void PrintRecipePage(const std::function<void(VbPrinter&)>& print)
{
    VbPrinter& printer = Printer();
    const auto failed = [&](const QString& description) {
        // Errors from dropping the job are ignored so that the user still sees the first failure's
        // reason.
        IgnoringErrors([&] { printer.killDoc(); });
        MsgBox(QStringLiteral("Error al imprimir. Revise su impresora.") + kCrLf + description, vb::Critical,
               QStringLiteral("Mirvo"));
    };
    try {
        if (!Prog().DirectPrint) {
            PrinterDialogRequest setup = printer.setupRequest();
            ShowPrinterDialog(setup, true);
            printer.applySetup(setup);
        }
        printer.print();
        print(printer);
        printer.endDoc();
    } catch (const VbError& e) {
        if (e.number() == vberr::CancelError) {
            IgnoringErrors([&] { printer.killDoc(); });
            return;
        }
        failed(e.description());
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
    }
}

void SetRecipePrinterFont(VbPrinter& printer, const QFont& font)
{
    printer.setFontName(font.family());
    // A QFont sized in pixels reports a point size of -1; the printer then keeps its current size.
    if (font.pointSizeF() > 0) printer.setFontSize(font.pointSizeF());
    printer.setFontBold(font.bold());
    printer.setFontItalic(font.italic());
}

void PrintAppointmentLine(VbPrinter& printer, int linesAfter, int margin, const QString& appointment)
{
    // Bold stays on after this line, so text printed later needs its font set again.
    printer.setFontBold(true);
    printer.print(kCrLf.repeated(std::max(0, linesAfter)) + QString(std::max(0, margin), QLatin1Char(' ')) +
                  QStringLiteral("Próxima cita: ") + appointment);
}
