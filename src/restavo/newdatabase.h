#pragma once
// Restavo's creator of an empty clinical database: the file the repair by import fills.
#include <QString>

namespace restavo {
// Creates the clinical database at path with its three empty tables and closes it. Throws the
// engine's VbError at the first failure (3204 when a file is already there); what was made up
// to then stays on disk for the caller to remove.
void CreateMainDbase(const QString& path);
} // namespace restavo
