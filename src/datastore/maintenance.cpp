#include "datastore/maintenance_p.h"

#include "datastore/dbcheck.h"
#include "core/showerror.h"
#include "datastore/dbfiles.h"
#include "platform/db/dao.h"

namespace maintenance {

ExclusiveHold::ExclusiveHold(const QString& path) { m_db = dao::OpenDatabase(path, true, false); }

ExclusiveHold::~ExclusiveHold()
{
    if (m_db) IgnoringErrors([&] { m_db->Close(); });
}

int LockTest(const QString& path, bool readOnly)
{
    try {
        dao::DatabasePtr db = dao::OpenDatabase(path, true, readOnly);
        db->Close();
        return 0;
    } catch (const VbError& e) {
        return e.number() > 0 ? e.number() : 5;
    } catch (...) {
        return 5;
    }
}

QString AdministratorAdvice()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Para que este programa funcione adecuadamente en Windows 7, 8, 10 y 11") + crlf +
           QStringLiteral("debe de ejecutarlo con privilegios de administrador.") + crlf +
           QStringLiteral("Efectúe un clic con el botón derecho sobre el ícono de ") + crlf +
           QStringLiteral("Ventoral y elija la opción de ejecutar como administrador.");
}

QString InUseByOtherText()
{
    return QStringLiteral("Otro equipo de computo está usando la base de datos.\r\n"
                          "No es posible hacer copia de la base de datos.");
}

QString StandardText(int number)
{
    return number >= 3000 && number < 4000 ? dao::JetErrorText(number) : VbErrorText(number);
}

void RemoveDatabaseFile(const QString& path)
{
    dbfiles::RemoveQuiet(path);
    RemoveSideFiles(path);
}

void RemoveSideFiles(const QString& path)
{
    dbfiles::RemoveQuiet(path + QStringLiteral("-journal"));
    dbfiles::RemoveQuiet(path + QStringLiteral("-mirvolock"));
}

void CheckTemporaryCopy(const QString& path)
{
    try {
        CheckDatabaseFile(path);
    } catch (...) {
        RemoveSideFiles(path);
        throw;
    }
    RemoveSideFiles(path);
}

} // namespace maintenance
