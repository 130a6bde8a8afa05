/*
 * Keeps the program-wide state and window hooks in function-local statics, built on first use.
 */
#include "restavo/toolsstate.h"

namespace restavo {

ToolsState& Tools()
{
    static ToolsState state;
    return state;
}

void ResetTools() { Tools() = ToolsState(); }

RestavoWindowHooks& RestavoWindow()
{
    static RestavoWindowHooks hooks;
    return hooks;
}

} // namespace restavo
