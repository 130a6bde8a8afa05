#pragma once
// The fixture of test classes whose every test function starts on a fresh program: a fresh
// program folder (FreshFolderTest) and the program's variables as at its start.
#include "support/freshfoldertest.h"

namespace mirvotest {
class ProgramTest : public FreshFolderTest {
    Q_OBJECT
protected slots:
    void init();
};
} // namespace mirvotest
