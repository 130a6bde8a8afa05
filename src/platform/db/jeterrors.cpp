/*
 * Turns the error numbers of the database layer into Spanish texts and throws them as VbError.
 * RaiseJetError is the way out for failures: it takes the caller's description, or looks one up
 * with JetErrorText when there is none. StandardErrorText serves the display side and picks the
 * table by number alone, so it never repeats a description that came with the error. Nothing here
 * holds state.
 */
#include "platform/db/jeterrors.h"

namespace dao {

// Every constant of jeterrors.h has its case here, written as a plain number. A constant added
// there without one still works, but the user then reads the generic text of the default branch.
QString JetErrorText(int number)
{
    switch (number) {
    case 3001: return QStringLiteral("Argumento no válido.");
    case 3010: return QStringLiteral("La tabla ya existe.");
    case 3020: return QStringLiteral("Update o CancelUpdate sin AddNew o Edit.");
    case 3021: return QStringLiteral("No hay un registro activo.");
    case 3022:
        return QStringLiteral("Los cambios solicitados en la tabla no se realizaron correctamente porque crearían "
                              "valores duplicados en el índice, clave principal o relación.");
    case 3024: return QStringLiteral("No se encontró el archivo.");
    case 3027: return QStringLiteral("No se puede actualizar. Base de datos u objeto de sólo lectura.");
    case 3031: return QStringLiteral("Contraseña no válida.");
    case 3032: return QStringLiteral("No se puede realizar esta operación.");
    case 3034: return QStringLiteral("Ha intentado confirmar o deshacer una transacción sin haber iniciado antes una.");
    case 3035: return QStringLiteral("No hay espacio suficiente en el disco.");
    case 3043: return QStringLiteral("Error de disco o de red.");
    case 3048: return QStringLiteral("No se pueden abrir más bases de datos.");
    case 3049:
        return QStringLiteral("No se puede abrir la base de datos. Puede que no sea una base de datos que su "
                              "aplicación reconozca o que el archivo esté dañado.");
    case 3051:
        return QStringLiteral("No se puede abrir el archivo. Otro usuario lo tiene abierto en modo exclusivo o "
                              "necesita permiso para ver sus datos.");
    case 3058: return QStringLiteral("El índice o la clave principal no puede contener un valor nulo.");
    case 3044: return QStringLiteral("La ruta de acceso no es válida.");
    // The count is part of the fixed text: it says 1 however many names of the query are unknown.
    case 3061: return QStringLiteral("Pocos parámetros. Se esperaba 1.");
    case 3065: return QStringLiteral("No se puede ejecutar una consulta de selección.");
    case 3078: return QStringLiteral("El motor de base de datos no puede encontrar la tabla o consulta de entrada.");
    case 3075: return QStringLiteral("Error de sintaxis en la expresión.");
    case 3144: return QStringLiteral("Error de sintaxis en la instrucción SQL.");
    case 3159: return QStringLiteral("No es un marcador válido.");
    case 3163:
        return QStringLiteral("El campo es demasiado pequeño para aceptar la cantidad de datos que intentó agregar.");
    case 3167: return QStringLiteral("El registro se ha eliminado.");
    case 3186:
        return QStringLiteral("No se pudieron guardar; bloqueado actualmente por otro usuario. Espere y vuelva a "
                              "intentarlo.");
    case 3191: return QStringLiteral("No se puede definir el campo más de una vez.");
    case 3197:
        return QStringLiteral("Otro usuario ha cambiado los datos que intenta modificar después de haberlos leído.");
    case 3204: return QStringLiteral("La base de datos ya existe.");
    case 3259: return QStringLiteral("Tipo de datos del campo no válido.");
    case 3265: return QStringLiteral("Elemento no encontrado en esta colección.");
    case 3314: return QStringLiteral("El campo no puede contener un valor nulo porque su propiedad Requerido es Sí.");
    case 3315: return QStringLiteral("El campo no puede ser una cadena de longitud cero.");
    case 3343: return QStringLiteral("Formato de base de datos no reconocido.");
    case 3356: return QStringLiteral("La base de datos ya está abierta por otro usuario o en modo exclusivo.");
    case 3420: return QStringLiteral("El objeto no es válido o ya no está establecido.");
    // Keeps the number in the text, so that an unlisted error can still be told apart: 3999 reads
    // "Error 3999 del motor de base de datos."
    default: return QStringLiteral("Error %1 del motor de base de datos.").arg(number);
    }
}

QString StandardErrorText(int number)
{
    // Numbers from 3000 to 3999 go to Jet's table even when it has no case for them; 2999 and 4000
    // go to the run-time's.
    return number >= 3000 && number < 4000 ? JetErrorText(number) : VbErrorText(number);
}

void RaiseJetError(int number, const QString& description)
{
    // An empty description counts as none given, so a caller cannot raise an error with a blank
    // text.
    throw VbError(number, description.isEmpty() ? JetErrorText(number) : description);
}

} // namespace dao
