/*
 * Turns an error number and description into the text of a warning box and shows it. Trapped
 * passes what it catches to ShowCaughtError, which reduces it to a VbError and goes through
 * ShowError to ShowErrorText. That last step first lets UserErrorText replace the whole text for a
 * file that is not the program's, and otherwise adds the location and the advice.
 */
#include "core/showerror.h"

#include "core/shared/invaliddatabase.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"

#include <QRegularExpression>

namespace {
const QString crlf = QStringLiteral("\r\n");

// Puts CR LF between the parts only, so the result has no line break at its end.
QString lines(std::initializer_list<QString> parts) { return QStringList(parts).join(crlf); }
} // namespace

QString ErrorAdvice(int number)
{
    switch (number) {
    case 7:
        return QStringLiteral("Existe error por falta de memoria ") +
               QStringLiteral("o de recursos del sistema de Windows. ") +
               QStringLiteral("Cierre otras aplicaciones que tenga abiertas e inténtelo de nuevo.");
    case 48:
        return lines({QStringLiteral("Error 48 (Error al cargar la bibloteca DLL) "),
                      QStringLiteral("La causa de este error se debe a la instalación de"),
                      QStringLiteral("una aplicación de otra empresa que ha sido mal diseñada"),
                      QStringLiteral("y que ha corrompido la información del registro."),
                      QStringLiteral("Dentro de la carpeta de instalación del programa"),
                      QStringLiteral("Mirvo encontrará un archivo que se llama"),
                      QStringLiteral("RepairDAO.reg proceda a ejecutarlo para reparar"),
                      QStringLiteral("el registro de la base de datos Access 2000.")});
    case 3024:
        return QStringLiteral("No se encuentra la base de datos. Verifique que las bases de datos ") +
               QStringLiteral("[") + QStringLiteral("MIRVODAT.MDB") + QStringLiteral("] y [") +
               QStringLiteral("FARMACOS.MDB") +
               QStringLiteral("] se encuentren en la misma carpeta que este programa.");
    // The cases above are the ones worded here; all other numbers depend on FileErrorLine.
    default: return FileErrorLine(number);
    }
}

QString ErrorNumberLine(int number, const QString& description)
{
    return QStringLiteral("Error Nº ") + QString::number(number) + QStringLiteral(" = ") + description +
           QStringLiteral(".");
}

QString UserErrorText(int number, const QString& description)
{
    if (number == jet::UnrecognizedFormat) {
        // Takes the first bracketed text of the description as the file: "[/x/FARMACOS.MDB]"
        // captures "/x/FARMACOS.MDB", which InvalidDatabaseText cuts to its name. Without brackets
        // the description is returned unchanged, and ShowErrorText then builds its usual text.
        static const QRegularExpression file(QStringLiteral(R"(\[([^\]]+)\])"));
        if (const auto named = file.match(description); named.hasMatch()) return InvalidDatabaseText(named.captured(1));
    }
    return description;
}

QString ShowErrorText(const QString& location, int number, const QString& description)
{
    // A file that is not the program's, met after it was opened: the plain message of such a
    // file and the way to its repair, nothing else.
    if (const QString plain = UserErrorText(number, description); plain != description) return plain;
    return QStringLiteral("Error no. ") + QString::number(number) + QStringLiteral(" en ") + location +
           QStringLiteral(".") + crlf + description + crlf + ErrorAdvice(number);
}

void ShowError(const QString& location, int number, const QString& description)
{
    MsgBox(ShowErrorText(location, number, description), vb::OKOnly | vb::Exclamation, QStringLiteral("Mirvo"));
}

void ShowCaughtError(const QString& location, std::exception_ptr error)
{
    // May itself throw while building or showing the box; Trapped has a second catch for that.
    const VbError e = CaughtError(error);
    ShowError(location, e.number(), e.description());
}
