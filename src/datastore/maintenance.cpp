/*
 * Supplies message texts, leftover removal and record counting to the maintenance operations; the
 * standard texts and the removal are passed on to the dao and dbfiles layers.
 */
#include "datastore/maintenance_p.h"

#include "datastore/backup.h"
#include "platform/db/dao.h"
#include "platform/sys/dbfiles.h"

namespace maintenance {

QString AdministratorAdvice()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Para que este programa funcione adecuadamente en Windows 7, 8, 10 y 11") + crlf +
           QStringLiteral("debe de ejecutarlo con privilegios de administrador.") + crlf +
           QStringLiteral("Efectúe un clic con el botón derecho sobre el ícono de ") + crlf +
           QStringLiteral("Ventoral y elija la opción de ejecutar como administrador.");
}

QString InUseByOtherText(const QString& work)
{
    return QStringLiteral("Otro equipo de computo está usando la base de datos.\r\nNo es posible ") + work +
           QStringLiteral(" la base de datos.");
}

QString StandardText(int number)
{
    return dao::StandardErrorText(number);
}

void RemoveLeftovers(const QString& path) { dbfiles::RemoveLeftoverTemporaries(path, {ThirdCopyFolder()}); }

int CountOf(const dao::RecordsetPtr& rs)
{
    // MoveLast on an empty recordset raises an error, so emptiness is tested first.
    if (rs->IsBOF() && rs->IsEOF()) return 0;
    // A DAO dynaset counts only the records visited so far; going to the end makes RecordCount
    // complete.
    rs->MoveLast();
    return rs->RecordCount();
}

} // namespace maintenance
