#pragma once
// Texts and helpers shared by the maintenance operations of this folder (not for other
// subsystems); the file handling they share is the layer's (platform/db/maintenance.h).
#include "platform/db/maintenance.h"

#include <QString>

namespace maintenance {
// The advice to run the program as administrator (error 3051 on newer Windows).
QString AdministratorAdvice();
// The message when another computer has the database open and `work` on it cannot be done
// ("No es posible " work " la base de datos.").
QString InUseByOtherText(const QString& work = QStringLiteral("hacer copia de"));
// The standard message text of an error number (run-time or Jet).
QString StandardText(int number);
// Deletes what killed operations left of the database (temporary files beside it and beside its
// third copy). Call it once the database is held exclusively, before writing anything.
void RemoveLeftovers(const QString& path);
// How many records rs holds, 0 when none (it is left on its last record).
int CountOf(const dao::RecordsetPtr& rs);
} // namespace maintenance
