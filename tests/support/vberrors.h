#pragma once
// The VB error number a step raises (0 when it raises none), and its description.
#include "platform/sys/vberror.h"

#include <QString>
#include <functional>

namespace mirvotest {
inline int VbErrorNumberOf(const std::function<void()>& step, QString* description = nullptr)
{
    try {
        step();
    } catch (const VbError& e) {
        if (description) *description = e.description();
        return e.number();
    }
    return 0;
}
} // namespace mirvotest
