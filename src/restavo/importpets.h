#pragma once
// The pets step of the repair by import: every pet of the old file into the new one, under the
// number it had, or joined to the pet of the same name already there.
#include "platform/db/dao.h"

#include <QHash>
#include <optional>

namespace restavo {

struct ImportedPet {
    qint32 newKey = 0;
    bool merged = false; // joined to a pet the new file already held: its notes are merged
};

struct PetsTransfer {
    QHash<qint32, ImportedPet> byOldKey; // where each old pet's notes go
    int added = 0;
    int leftBehind = 0; // rows the new file refused: they stay only in the old file
};

// Carries the pets of oldDb into newDb. A pet keeps its IDPac unless it is Null, outside
// 1..2147483647 or taken, when it gets one above every key of the old file. A pet whose name
// the new file holds already (letter case aside) is not added: it is joined to that one.
PetsTransfer TransferPets(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb);

// The key in the row's field when it can be kept as it is: not Null, within 1..2147483647.
std::optional<qint32> UsableKey(const dao::RecordsetPtr& row, const QString& field);
// Ends the AddNew of a row the table refused.
void CancelAdding(const dao::RecordsetPtr& rs);
// The first key above every usable key of the table's field.
qint64 FirstSpareKey(const dao::DatabasePtr& db, const QString& table, const QString& field);

} // namespace restavo
