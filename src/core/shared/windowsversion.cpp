/*
 * Answers both version tests with a constant false.
 */
#include "core/shared/windowsversion.h"

bool IsWinVista() { return false; }
bool IsWin7() { return false; }
