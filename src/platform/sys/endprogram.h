#pragma once
// "End the program at once": skips every shut-down step (the login's way out).
// The default handler flushes the settings and exits the process; tests install a
// handler that records the call. Callers return right after calling it.
#include <functional>

void EndProgramNow();
void SetEndProgramHandler(std::function<void()> handler);
// True once EndProgramNow has been called (tests read it; a handler that returns leaves it set).
bool ProgramEnded();
void ResetProgramEnded();
