/*
 * Opens, closes and checks whole database files through the dao layer, turning a failed open into
 * a number or cleaning up before the error goes on.
 */
#include "platform/db/maintenance.h"

#include "platform/sys/dbfiles.h"

namespace maintenance {

ExclusiveHold::ExclusiveHold(const QString& path) { m_db = dao::OpenDatabase(path, true, false); }

ExclusiveHold::~ExclusiveHold()
{
    if (!m_db) return;
    try {
        m_db->Close();
    } catch (...) {
        // Closing releases the hold whatever it reports.
    }
}

int LockTest(const QString& path, bool readOnly)
{
    try {
        dao::DatabasePtr db = dao::OpenDatabase(path, true, readOnly);
        db->Close();
        return 0;
    } catch (const VbError& e) {
        // 0 means success to the caller, so an error without a positive number becomes 5.
        return e.number() > 0 ? e.number() : 5;
    } catch (...) {
        return 5;
    }
}

void CheckTemporaryCopy(const QString& path)
{
    try {
        dao::CheckDatabase(path);
    } catch (...) {
        dbfiles::RemoveSideFiles(path);
        throw;
    }
    dbfiles::RemoveSideFiles(path);
}

} // namespace maintenance
