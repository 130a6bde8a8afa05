#pragma once
// The fixture of test classes whose every test function starts on a fresh program folder and
// settings (freshProgramFolder), with no database open and no write fault left in the file
// copies. cleanup() closes every database the test left open, removes its write fault and sets
// the clock back to real time. A class that needs more calls these from its own init() and
// cleanup().
#include <QObject>

namespace mirvotest {
class FreshFolderTest : public QObject {
    Q_OBJECT
protected slots:
    void init();
    void cleanup();
};
} // namespace mirvotest
