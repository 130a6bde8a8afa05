#pragma once
// Printing a prescription, or a sample of it, on the current printer: the drug window's printout
// and the option windows' test pages go out alike.
#include <QFont>
#include <QString>
#include <functional>

class VbPrinter;

// The printer set-up dialog unless DirectPrint, an empty line to start the page, then `print`,
// and the page goes out. A cancelled dialog ends it silently; any other failure drops the job
// and shows "Error al imprimir. Revise su impresora." with the reason.
void PrintRecipePage(const std::function<void(VbPrinter&)>& print);
// A font of the print settings on the printer (name, size, bold, italic).
void SetRecipePrinterFont(VbPrinter& printer, const QFont& font);
// The bold "Próxima cita: " line, after linesAfter empty lines and behind margin blanks.
void PrintAppointmentLine(VbPrinter& printer, int linesAfter, int margin, const QString& appointment);
