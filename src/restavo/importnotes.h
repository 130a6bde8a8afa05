#pragma once
// The notes step of the repair by import: every note of a carried pet into the new file, under
// its own number, with its date repaired where it is no date.
#include "platform/db/dao.h"
#include "restavo/importpets.h"

namespace restavo {

struct NotesTransfer {
    int read = 0; // rows of the old file
    int added = 0;
    int badDates = 0;   // notes given 1 January 1980
    int leftBehind = 0; // notes not carried: they stay only in the old file
};

// Carries the notes of oldDb to the pets TransferPets placed. The old file is read twice, in
// one pass each: first the notes of pets added, then those of pets joined to another, each
// skipped when the pet it joined already has a note of that day and time. A note keeps its
// IDHistoria unless it is unusable or taken, when it gets one above every key of the old file.
// withHistoriaT: the old file's HistoriaT is carried (else left empty). Every note not carried
// (refused, of a pet left out, of no pet of the old file) is counted and told to leftOut.
// Throws TransferFailure.
NotesTransfer TransferNotes(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb, const PetsTransfer& pets,
                            bool withHistoriaT = true, const RowDone& rowDone = {}, const LeftOut& leftOut = {});

} // namespace restavo
