/*
 * Brings failures from caught exceptions, errno values and QFileDevice errors down to one error
 * number with a Spanish description, carried by VbError. The two mapping functions only return a
 * number; RaiseVbError is what throws, with text from VbErrorText when the caller gives none.
 * CaughtError works in the other direction, turning whatever was caught back into a VbError value
 * a handler can read. No state is kept between calls.
 */
#include "platform/sys/vberror.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

// what() hands out a bare pointer, so the UTF-8 bytes must live inside the exception. They are
// made from m_description because the parameter has already been moved from; this holds only while
// m_description is declared before m_utf8.
VbError::VbError(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_utf8(m_description.toUtf8())
{}

VbError CaughtError(std::exception_ptr error)
{
    // Rethrowing is how the type behind an exception_ptr is found. The VbError handler must stay
    // ahead of the one for std::exception, its base, or its own number would be replaced by 5.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const VbError& e) {
        return e;
    } catch (const std::exception& e) {
        return VbError(vberr::InvalidProcedureCall, QString::fromUtf8(e.what()));
    } catch (...) {
    }
    // Reached for a type outside std::exception, and also for a null pointer, where nothing was
    // rethrown.
    return VbError(vberr::InvalidProcedureCall, VbErrorText(vberr::InvalidProcedureCall));
}

QString VbErrorText(int number)
{
    switch (number) {
    case 5: return QStringLiteral("Llamada a procedimiento o argumento no válido");
    case 6: return QStringLiteral("Desbordamiento");
    case 7: return QStringLiteral("Memoria insuficiente");
    case 11: return QStringLiteral("División por cero");
    case 13: return QStringLiteral("No coinciden los tipos");
    case 52: return QStringLiteral("Nombre o número de archivo incorrecto");
    case 53: return QStringLiteral("No se ha encontrado el archivo");
    case 54: return QStringLiteral("Modo de archivo incorrecto");
    case 55: return QStringLiteral("El archivo ya está abierto");
    case 57: return QStringLiteral("Error de E/S en el dispositivo");
    case 58: return QStringLiteral("El archivo ya existe");
    case 61: return QStringLiteral("Disco lleno");
    case 64: return QStringLiteral("Nombre de archivo incorrecto");
    case 67: return QStringLiteral("Demasiados archivos");
    case 68: return QStringLiteral("Dispositivo no disponible");
    case 70: return QStringLiteral("Permiso denegado");
    case 71: return QStringLiteral("El disco no está preparado");
    case 75: return QStringLiteral("Error de acceso a la ruta o el archivo");
    case 76: return QStringLiteral("No se ha encontrado la ruta de acceso");
    case 91: return QStringLiteral("Variable de objeto o bloque With no establecido");
    case 321: return QStringLiteral("Formato de archivo no válido");
    case 380: return QStringLiteral("Valor de propiedad no válido");
    case 482: return QStringLiteral("No hay ninguna impresora instalada.");
    case 424: return QStringLiteral("Se requiere un objeto");
    case 438: return QStringLiteral("El objeto no admite esta propiedad o método");
    case 32755: return QStringLiteral("Se ha seleccionado Cancelar.");
    default: return QStringLiteral("Error definido por la aplicación o el objeto");
    }
}

// Some numbers between 52 and 71 have no line here: 68 and 70 give "" just as 13 does, so a caller
// must be ready to fall back on the description.
QString FileErrorLine(int number)
{
    switch (number) {
    case 52:
    case 64: return QStringLiteral("ERROR: Nombre de archivo incorrecto.");
    case 53: return QStringLiteral("ERROR: No se encontró el archivo.");
    case 54: return QStringLiteral("ERROR: Modo de acceso erroneo.");
    case 55: return QStringLiteral("ERROR: El archivo ya está abierto.");
    case 57: return QStringLiteral("ERROR: I/O Error.");
    case 58: return QStringLiteral("ERROR: El archivo ya existe.");
    case 61: return QStringLiteral("ERROR: Disco lleno.");
    case 67: return QStringLiteral("ERROR: Hay muchos archivos abiertos.");
    case 71: return QStringLiteral("ERROR: La unidad de discos no está lista.");
    default: return QString();
    }
}

void RaiseVbError(int number, const QString& description)
{
    // An empty description counts as none given, so an error with blank text cannot be raised
    // through here.
    throw VbError(number, description.isEmpty() ? VbErrorText(number) : description);
}

// Call it only after a failure: an err of 0 falls to the default and gives 75, not "no error".
int VbNumberForErrno(int err)
{
    switch (err) {
    case ENOENT: return vberr::FileNotFound;
    case ENOTDIR: return vberr::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return vberr::PermissionDenied;
    case ENOSPC:
    case EDQUOT: return vberr::DiskFull;
    case EEXIST: return vberr::FileAlreadyExists;
    case EISDIR: return vberr::PathFileAccessError;
    case ENAMETOOLONG:
    case EINVAL: return vberr::BadFileName;
    case EMFILE:
    case ENFILE: return vberr::TooManyFiles;
    case EIO: return vberr::DeviceIOError;
    case ENOMEDIUM: // a removable disk taken out
    case ENXIO:
    case ENODEV:
    case ENOTCONN: // the driver of a volume (a FUSE one) ended
        return vberr::DiskNotReady; // the device itself is gone
    case EBUSY:
    case ETXTBSY: return vberr::PermissionDenied;
    default: return vberr::PathFileAccessError;
    }
}

int VbNumberForFileError(QFileDevice::FileError error, const QString& path)
{
    switch (error) {
    case QFileDevice::NoError: return 0;
    case QFileDevice::PermissionsError: return vberr::PermissionDenied;
    case QFileDevice::ResourceError: return vberr::DiskFull;
    case QFileDevice::OpenError:
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
    case QFileDevice::CopyError:
    case QFileDevice::RenameError:
    // These codes tell which operation failed but not why, so the cause is worked out from the
    // state of the disk after the failure.
    case QFileDevice::RemoveError: {
        QFileInfo info(path);
        // The folder is tested first because a file in a missing folder is missing too: opening
        // "/a/b.txt" without "/a" gives 76, not 53.
        if (!info.absoluteDir().exists()) return vberr::PathNotFound;
        if (!info.exists() && (error == QFileDevice::OpenError || error == QFileDevice::ReadError))
            return vberr::FileNotFound;
        // A missing write permission does not explain a failed read, so for a read-only file
        // WriteError gives 70 while ReadError goes on to 75.
        if (info.exists() && !info.isWritable() && error != QFileDevice::ReadError) return vberr::PermissionDenied;
        return vberr::PathFileAccessError;
    }
    default: return vberr::PathFileAccessError;
    }
}
