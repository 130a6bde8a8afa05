#include "support/programtest.h"
#include "support/testenv.h"

#include "core/globals.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/sys/dbfiles.h"

namespace mirvotest {
void ProgramTest::init()
{
    dao::CloseAllDAO();
    freshProgramFolder();
    ResetProgramState();
    dbfiles::SetWriteHookForTests({});
}

void ProgramTest::cleanup()
{
    SetClockForTests(QDateTime());
    dbfiles::SetWriteHookForTests({});
    dao::CloseAllDAO();
}
} // namespace mirvotest
