/*
 * Runs the base setup explicitly, as this init() hides it, then resets the program's variables.
 */
#include "support/programtest.h"

#include "core/globals.h"

namespace mirvotest {
void ProgramTest::init()
{
    FreshFolderTest::init();
    ResetProgramState();
}
} // namespace mirvotest
