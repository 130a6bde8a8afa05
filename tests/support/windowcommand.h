#pragma once
// A window's private command as a member of its test accessor (whose window pointer is `w`):
// Inside(w).command(args...) calls w->command(args...).
#include <utility>

#define MIRVO_WINDOW_COMMAND(name)                                                                                     \
    template <typename... Args> decltype(auto) name(Args&&... args) const                                              \
    {                                                                                                                  \
        return w->name(std::forward<Args>(args)...);                                                                   \
    }
