/*
 * Composes the message for a rejected database file: its bare name, then advice chosen by that
 * name.
 */
#include "core/shared/invaliddatabase.h"

#include <QFileInfo>

QString InvalidDatabaseText(const QString& fileName)
{
    const QString crLf = QStringLiteral("\r\n");
    const QString name = QFileInfo(fileName).fileName();
    // The folder is already cut off and case is ignored, so "/x/farmacos.mdb" gets the advice to
    // recover the backup copy; every other name gets the repair by import.
    const QString advice =
        name.compare(QLatin1String("FARMACOS.MDB"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("Recupere su copia de respaldo con el botón \"Recuperar\" de \"Fármacos\" del programa "
                             "Restavo, que se encuentra en el mismo directorio que Mirvo.")
            : QStringLiteral("Repárela con el botón \"Reparar por importación\" del programa Restavo, que se "
                             "encuentra en el mismo directorio que Mirvo (el botón se habilita después de "
                             "\"Reparar y compactar\").");
    return QStringLiteral("La base de datos [") + name +
           QStringLiteral("] no es una base de datos válida de Mirvo: contiene elementos que Mirvo no crea.") + crLf +
           advice;
}
