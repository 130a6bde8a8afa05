/*
 * Builds the Spanish message for a note over the size limit, as four lines parted by CR LF.
 */
#include "recordstore/notesize.h"

QString NoteTooLargeMessage()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Existe una gran cantidad de datos en un historial ") + crlf +
           QStringLiteral("posiblemente debido a que se trata de guardar ") + crlf +
           QStringLiteral("una imagen o una cantidad excesiva de texto.") + crlf +
           QStringLiteral("Depure el historial antes de guardarlo.");
}
