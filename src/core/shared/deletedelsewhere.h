#pragma once
// What every window says of a record another workstation deleted since the window showed it.
#include <QString>

// The pet a window showed.
inline QString PetDeletedElsewhereText()
{
    return QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo.");
}
