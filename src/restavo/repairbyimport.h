#pragma once
// "Reparar por importación": rebuilds the clinical database by importing its pets, notes and
// agenda into a new file, keeping the old one beside it as MIRVODAT3.mdb with the list of the
// rows it could not carry, "MIRVODAT3 no importados.txt". An earlier MIRVODAT3.mdb and its list
// are never replaced: they keep the next free number (MIRVODAT3-2.mdb ...). The tools window
// calls it from cmdImportingRepair and lends it its progress bar (FrmRestavo::progressBar).
//
// MIRVODAT.MDB is held against Mirvo for the whole import and never written: the new file is
// built under a temporary name, checked, and only then takes its place, so at every moment
// MIRVODAT.MDB is the old file or the complete new one. A damaged file gives what can still be
// read of it. Temporary files of an import that was ended go at the next start.
#include "platform/db/dao.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace restavo {
class FrmRestavo;

// What the import keeps for the run (the last import's figures, for the boxes and for tests).
struct ImportState {
    bool HistTPresent = false; // the old notes table has the column "HistoriaT"
    int PetsTransferred = 0;
    int NotesTransferred = 0;
    int BadDateCount = 0;
    int NoteCounter = 0; // notes added by every import of the run
    // Rows not carried (refused by the new file, or of a pet not carried): they stay only in
    // MIRVODAT3.mdb, and are listed beside it.
    int PetsLeftOut = 0;
    int NotesLeftOut = 0;
    int DaysLeftOut = 0;
    // Pets of a file read row by row carried under a marked name, another pet having theirs:
    // their new names.
    QStringList PetsRenamed;
    // Rows carried with fields that could not be read left empty; they are listed too.
    int PetsPartlyRead = 0;
    int NotesPartlyRead = 0;
    int DaysPartlyRead = 0;
    bool UnreadableRows = false; // part of the old file could not be read
    bool ReadRowByRow = false;   // the old file was read through what could be salvaged of it
    // Rows a damaged file still counts but did not yield (known only where its count reads).
    int PetsUnread = 0;
    int NotesUnread = 0;
    int DaysUnread = 0;
    bool RowsListed = false; // the list beside MIRVODAT3.mdb names rows (left out, read in part or unread)
    // Where the MIRVODAT3.mdb and list of an earlier import went (file names; empty: none was there).
    QString EarlierKeptAs;
    QString EarlierListKeptAs;
};
ImportState& ImportRun();

void RepairByImport(FrmRestavo& window);

// Whether the old file's notes table has the column "HistoriaT" (letter case included). A
// failure is reported through ShowError and leaves ImportRun().HistTPresent as it was.
void CheckHistTField(const dao::DatabasePtr& oldDb);

// Tests: runs once the import holds MIRVODAT.MDB, just before it looks for the file again.
void SetHoldTakenHookForTests(std::function<void()> hook);

// Removes what an import that was ended left in the program folder; only while the database
// is held (the start does it).
void RemoveImportLeftovers();

} // namespace restavo
