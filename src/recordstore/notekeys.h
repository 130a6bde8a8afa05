#pragma once
// The key of a consultation note. IDHistoria is not an autonumber: the program gives each new
// note one above the highest number ever given, which the file keeps beside the notes (a
// deleted note's number is not given again: a window may still show that note, and its image
// files carry the number). The key is reserved (shown, and used to name the
// note's images) when the note is started, and checked again when the note is written: if
// another workstation stored a note under it meanwhile, the new note takes the next free key,
// so two notes never share a key and a typed note is never lost to a clash.
#include "platform/db/dao.h"

#include <functional>

// The highest note number given: that of the table's highest note, or a higher one kept for a
// note since deleted; 0 when none was.
long HighestNoteKey(const dao::DatabasePtr& db);
// True when a note with this key is stored.
bool NoteKeyTaken(const dao::DatabasePtr& db, long key);
// The key for a note started now: one above both the table's highest key and the last key
// this window handed out (an abandoned note leaves its number unused).
long ReserveNoteKey(const dao::DatabasePtr& db, long lastReserved);

// Writes a new note under a free key. `setKey` puts a key into the pending row, `write` stores
// the row (the recordset's Update). The reserved key is kept while it is free; a key already
// stored, or one taken by another workstation between the check and the write (the table's
// unique index refuses it, error 3022), or one given meanwhile to a note since deleted, is
// replaced by the next free key and the write is tried again. The key is kept as given before
// the row is written. Returns the key stored. Other failures of the write are raised unchanged, with
// the row still pending.
long StoreNoteUnderFreeKey(const dao::DatabasePtr& db, long reserved, const std::function<void(long)>& setKey,
                           const std::function<void()>& write);

// Whether the file keeps its highest note number as given (read only).
bool NoteNumbersKept(const dao::DatabasePtr& db);
// Keeps the table's highest note number as given, for a file whose notes were numbered before
// the file kept the number (a file that keeps it already is not written).
void KeepNoteNumbersGiven(const dao::DatabasePtr& db);
