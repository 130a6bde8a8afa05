#pragma once
// The one description of the two databases' tables: their fields in order, with types, sizes
// and marks, and their indexes. Mirvo's creators and Restavo's creator of a new clinical file
// make their tables from it.
//
// MIRVODAT.MDB: Identificacion (pets), Historias (consultation notes), Agenda (one row a day).
// FARMACOS.MDB: Farmacos (drug catalogue).
#include "platform/db/tablebuilder.h"

#include <QString>

// The collating locale every creation and compaction of these files passes (general sort
// order, CP 1252).
extern const QString DbLocale;

namespace dbtables {
const dao::TableSpec& Pets();
const dao::TableSpec& Notes();
const dao::TableSpec& Agenda();
const dao::TableSpec& Drugs();
} // namespace dbtables
