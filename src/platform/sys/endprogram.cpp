/*
 * Records that the end was asked for, then runs the installed handler or exits.
 */
#include "platform/sys/endprogram.h"

#include <QSettings>
#include <cstdlib>

namespace {
std::function<void()>& handler()
{
    static std::function<void()> h;
    return h;
}
bool ended = false;
} // namespace

void EndProgramNow()
{
    ended = true;
    if (handler()) {
        handler()();
        return;
    }
    // std::_Exit runs no destructors, so unsaved settings are written first.
    QSettings().sync();
    std::_Exit(0);
}

void SetEndProgramHandler(std::function<void()> h) { handler() = std::move(h); }
bool ProgramEnded() { return ended; }
void ResetProgramEnded() { ended = false; }
