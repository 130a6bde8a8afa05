#pragma once
// The per-test environment: a fresh program folder (MIRVO_HOME), a fresh settings file, a
// Documents folder of its own, the clock back to real time and the seams scripted.
// Boxes and windows a test expected but that never came fail the class, with the test
// function that expected them (MIRVO_STRICT_SCRIPTS=0: those dropped by a fresh folder between
// test functions are only listed as a warning).
#include "support/scriptedboxes.h"
#include "support/scriptedwindows.h"

#include <QString>

namespace mirvotest {
// Gives the running test a new empty program folder and settings store; returns the folder
// (with a trailing "/"). Called by the test main before each test class; call it in init()
// for a fresh folder per test function.
QString freshProgramFolder();
// The scripted seams in force for the current test class.
ScriptedBoxes& boxes();
ScriptedWindows& windows();
// The folder of the shared sample files (rtf-samples ...).
QString sharedDir();
} // namespace mirvotest
