#include "datastore/dbcheck.h"

#include "platform/db/dao.h"

// The database layer offers no integrity check of its own yet: this adapter opens the copy
// read-only and counts the rows of every table, which reads each table's pages through.
void CheckDatabaseFile(const QString& path)
{
    dao::DatabasePtr db = dao::OpenDatabase(path, false, true);
    try {
        for (const QString& name : db->TableNames())
            db->TableDefs(name)->RecordCount();
    } catch (...) {
        db->Close();
        throw;
    }
    db->Close();
}
