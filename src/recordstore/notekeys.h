#pragma once
// The key of a consultation note. IDHistoria is not an autonumber: the program gives each new
// note the highest key in the table plus one. The key is reserved (shown, and used to name the
// note's images) when the note is started, and checked again when the note is written: if
// another workstation stored a note under it meanwhile, the new note takes the next free key,
// so two notes never share a key and a typed note is never lost to a clash.
#include "platform/db/dao.h"

#include <functional>

// The highest IDHistoria of the table, 0 when it holds no note.
long HighestNoteKey(const dao::DatabasePtr& db);
// True when a note with this key is stored.
bool NoteKeyTaken(const dao::DatabasePtr& db, long key);
// The key for a note started now: one above both the table's highest key and the last key
// this window handed out (an abandoned note leaves its number unused).
long ReserveNoteKey(const dao::DatabasePtr& db, long lastReserved);

// Writes a new note under a free key. `setKey` puts a key into the pending row, `write` stores
// the row (the recordset's Update). The reserved key is kept while it is free; a key already
// stored, or one taken by another workstation between the check and the write (the table's
// unique index refuses it, error 3022), is replaced by the next free key and the write is
// tried again. Returns the key stored. Other failures of the write are raised unchanged, with
// the row still pending.
long StoreNoteUnderFreeKey(const dao::DatabasePtr& db, long reserved, const std::function<void(long)>& setKey,
                           const std::function<void()>& write);
