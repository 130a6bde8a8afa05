/*
 * Keeps one shared set of hooks and calls a hook only when set.
 */
#include "datastore/toolshooks.h"

ToolsWindowHooks& ToolsWindow()
{
    static ToolsWindowHooks hooks;
    return hooks;
}

void CloseToolsWindow()
{
    if (ToolsWindow().close) ToolsWindow().close();
}

void ShowToolsWindowModal()
{
    if (ToolsWindow().showModal) ToolsWindow().showModal();
}
