/*
 * Brings each test function to a known start and undoes what the last one left behind.
 */
#include "support/freshfoldertest.h"
#include "support/testenv.h"

#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/sys/dbfiles.h"

namespace mirvotest {
void FreshFolderTest::init()
{
    // Closed before the folder changes, so none stays open on old files.
    dao::CloseAllDatabases();
    freshProgramFolder();
    dbfiles::SetWriteHookForTests({});
}

void FreshFolderTest::cleanup()
{
    SetClockForTests(QDateTime());
    dbfiles::SetWriteHookForTests({});
    dao::CloseAllDatabases();
}
} // namespace mirvotest
