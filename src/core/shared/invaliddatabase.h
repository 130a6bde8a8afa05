#pragma once
// The message of a database file the program did not make: its schema holds SQL of its own
// (views, triggers, computed columns ...; the layer refuses to open it with 3343). Nothing of it
// may run, so neither program compacts or checks it: the clinical database is rebuilt by
// Restavo's repair by import from the program's own tables, the drug catalogue comes back from
// its backup copy.
#include <QString>

// fileName: "MIRVODAT.MDB" or "FARMACOS.MDB" (any other name gets the advice of the clinical one).
QString InvalidDatabaseText(const QString& fileName);
