#pragma once
// A save of the main window refused because another workstation changed, since the window
// showed it, a field typed here (the database layer's 3197): nothing was written.
#include "core/changedelsewhere.h"
#include "platform/db/jeterrors.h"

#include <QString>

// Tells it in the program's words and gives true; false for any other error.
inline bool TellIfChangedElsewhere(int number, const QString& what)
{
    if (number != jet::DataChanged) return false;
    TellChangedElsewhere(what, KeptElsewhereText(QStringLiteral("Refrescar datos")));
    return true;
}
