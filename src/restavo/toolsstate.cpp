#include "restavo/toolsstate.h"

namespace restavo {

ToolsState& Tools()
{
    static ToolsState state;
    return state;
}

void ResetTools() { Tools() = ToolsState(); }

ToolsWindowHooks& ToolsWindowHooksInstalled()
{
    static ToolsWindowHooks hooks;
    return hooks;
}

} // namespace restavo
