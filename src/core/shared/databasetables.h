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

// The two databases, with the forms earlier versions made. Every program linking this
// description holds the files it opens to them (dao::SetProgramDatabases).
const dao::DatabaseSpec& MainDatabase();
const dao::DatabaseSpec& DrugsDatabase();
// The database a file of that name is: the drug catalogue for "FARMACOS.MDB" (any folder, any
// case), else the clinical one.
const dao::DatabaseSpec& DatabaseOfFile(const QString& path);

// Whether the open database holds every table of that database of the program.
bool HoldsTablesOf(const dao::DatabasePtr& db, const dao::DatabaseSpec& database);
// Whether the file is that database of the program: it opens (nothing in it the program does
// not make) and holds all its tables. False for a file that is no database, is damaged or holds
// anything else; other failures (3024 missing, 3051 unreadable or held) are raised.
bool IsProgramDatabase(const QString& path, const dao::DatabaseSpec& database);
} // namespace dbtables
