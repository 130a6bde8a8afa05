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

// The note shown was deleted at another workstation since it was shown (or another note took
// its number): the first line of what a refused write of it says.
inline QString NoteDeletedElsewhereText()
{
    return QStringLiteral("La nota de consulta que muestra fue eliminada en otra estación de trabajo.");
}
