#pragma once
// The per-test environment: a fresh program folder (MIRVO_HOME), a fresh settings file, a
// Documents folder of its own, the clock back to real time and the seams scripted.
// Boxes and windows a test expected but that never came fail the class, with the test
// function that expected them (MIRVO_STRICT_SCRIPTS=0: those dropped by a fresh folder between
// test functions are only listed as a warning).
#include "support/scriptedboxes.h"
#include "support/scriptedwindows.h"

#include <QString>
#include <QTest>

namespace mirvotest {
// Gives the running test a new empty program folder and settings store, no printer
// (SetPrinterRouteForTests) and a desktop opener that opens nothing; returns the folder
// (with a trailing "/"). Called by the test main before each test class; call it in init()
// for a fresh folder per test function.
QString freshProgramFolder();
// The scripted seams in force for the current test class.
ScriptedBoxes& boxes();
ScriptedWindows& windows();
// The folder of the shared sample files (rtf-samples ...), beside the repository. They are not
// part of it: a clone alone has no such folder.
QString sharedDir();
// sharedDir() + "/" + sub, cleaned; empty when that folder is absent.
QString sharedFolder(const QString& sub);
// What a test that needs the absent shared folder `sub` reports, naming the folder looked for.
QString missingSharedFolder(const QString& sub);
// Whether a missing shared folder fails the tests that need it (MIRVO_REQUIRE_SHARED=1, set by
// CI) instead of skipping them.
bool sharedFolderRequired();
} // namespace mirvotest

// Declares `var` as the shared folder `sub`. When that folder is absent it skips the running test
// function, or fails it under MIRVO_REQUIRE_SHARED=1. For a test function only: a _data function
// cannot fail, so it adds a row that leads its test function here.
#define MIRVO_SHARED_FOLDER(var, sub)                                                                 \
    const QString var = mirvotest::sharedFolder(sub);                                                 \
    if (var.isEmpty()) {                                                                              \
        if (mirvotest::sharedFolderRequired()) QFAIL(qPrintable(mirvotest::missingSharedFolder(sub))); \
        QSKIP(qPrintable(mirvotest::missingSharedFolder(sub)));                                       \
    }
