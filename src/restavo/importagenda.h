#pragma once
// The agenda step of the repair by import: every day of the old file into the new one.
#include "platform/db/dao.h"
#include "restavo/importleftout.h"
#include "restavo/importpets.h"

namespace restavo {

struct AgendaTransfer {
    int read = 0;       // rows of the old file
    int days = 0;       // days stored
    int leftBehind = 0; // rows the new file refused: they stay only in the old file
};

// Copies each old day's appointments. A day met twice keeps the later row's appointments
// (SameName::Join), or the first row's, the later ones left out (SameName::KeepApart). A day
// the new file refuses is told to leftOut. Throws TransferFailure naming the day.
AgendaTransfer TransferAgendaDays(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb,
                                  const LeftOut& leftOut = {}, SameName sameDay = SameName::Join);

} // namespace restavo
