/*
 * Delegates the check to the dao layer and lets its exceptions through.
 */
#include "datastore/dbcheck.h"

#include "platform/db/dao.h"

void CheckDatabaseFile(const QString& path) { dao::CheckDatabase(path); }
