#pragma once
// The pets step of the repair by import: every pet of the old file into the new one, under the
// number it had, or joined to the pet of the same name already there.
#include "platform/db/dao.h"
#include "restavo/importleftout.h"

#include <QHash>
#include <functional>
#include <optional>

namespace restavo {

struct ImportedPet {
    qint32 newKey = 0;
    bool merged = false; // joined to a pet the new file already held: its notes are merged
};

// A pet as the list of rows left out names it.
struct PetLabel {
    QString name, owner;
};

// A pet carried under a name of its own because another pet of the old file had its name.
struct RenamedPet {
    QString oldKey, name, newName;
};

struct PetsTransfer {
    QHash<qint64, ImportedPet> byOldKey; // where each old pet's notes go, by the key they name
    QHash<qint64, PetLabel> leftOut;     // the pets left out, by old key: their notes stay with them
    int read = 0;                        // rows of the old file
    int added = 0;
    int leftBehind = 0; // rows the new file refused: they stay only in the old file
    QList<RenamedPet> renamed;
};

// How two pets of one name in the old file are carried: joined into one (a sound file read as
// it is: the name was typed twice), or each as its own pet, the later ones under their name
// marked " (2)", " (3)" ... (a file read row by row: the rows' keys tell two pets, and a
// damaged page may have given one of them another's name).
enum class SameName { Join, KeepApart };

// A failure that ends a transfer: the engine's error and what the step was working on.
struct TransferFailure {
    VbError error;
    QString subject; // the pet's name, the note, the day
    QString step;    // the recordsets' opener that failed ("SetIDOrg" ...), "TransferAgenda" for
                     // any failure of the agenda, empty for a pet's or a note's row
};

// Whether the new file refused the row (a taken key, a missing, empty or too long value): such
// a row is left behind and the transfer goes on. Any other failure ends the transfer.
bool IsRowRefusal(const VbError& e);

// Called after each row read from the old file (the progress bar).
using RowDone = std::function<void()>;

// Carries the pets of oldDb into newDb. A pet keeps its IDPac unless it is Null, outside
// 1..2147483647 or taken, when it gets one above every key of the old file. A pet whose name
// the new file holds already (letter case aside) is joined to that one or kept apart under a
// marked name, as sameName says. A pet the new file refuses is left out and told to leftOut.
// Throws TransferFailure.
PetsTransfer TransferPets(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb, const RowDone& rowDone = {},
                          const LeftOut& leftOut = {}, SameName sameName = SameName::Join);

// The key in the row's field when it can be kept as it is: not Null, within 1..2147483647.
std::optional<qint32> UsableKey(const dao::RecordsetPtr& row, const QString& field);
std::optional<qint32> UsableKey(const QVariant& value);
// The whole number a key field holds, whatever its range (a note names its pet by it); none
// for Null or a value that is no whole number.
std::optional<qint64> StoredKey(const QVariant& value);
// Ends the AddNew of a row the table refused.
void CancelAdding(const dao::RecordsetPtr& rs);
// Opens source on db for the step named; a failure becomes the step's TransferFailure. The old
// file, held and never written, is read through snapshots.
dao::RecordsetPtr OpenForTransfer(const dao::DatabasePtr& db, const QString& source, const QString& step,
                                  const QString& subject = QString(), int type = dao::dbOpenDynaset);
// The first key above every usable key of the table's field.
qint64 FirstSpareKey(const dao::DatabasePtr& db, const QString& table, const QString& field);

} // namespace restavo
