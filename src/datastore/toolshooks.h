#pragma once
// The purge and the integrity repair close the tools window while they work behind the
// progress window and show it again, modally, when they are done. The tools window installs
// these hooks; tests install their own to observe the calls. Unset hooks do nothing.
#include <functional>

struct ToolsWindowHooks {
    std::function<void()> close;     // unloads the tools window
    std::function<void()> showModal; // shows it again, modally; returns when it is closed
};

ToolsWindowHooks& ToolsWindow();
void CloseToolsWindow();
void ShowToolsWindowModal();
