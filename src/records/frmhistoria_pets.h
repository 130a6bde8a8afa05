#pragma once
// The pets view's state (frmhistoria_pets.cpp).
#include "platform/db/dao.h"
#include "reports/noteimages.h"

#include <QString>
#include <QVariant>
#include <optional>

// The IDPac of the current row of a pets recordset; none with no row or a row with no number.
inline std::optional<long> PetKeyOfRow(const dao::RecordsetPtr& pets)
{
    if (!pets || !pets->HasCurrent()) return std::nullopt;
    const QVariant key = pets->Value(QStringLiteral("IDPac"));
    if (dao::IsNull(key)) return std::nullopt;
    return long(key.toLongLong());
}
inline QString PetKeyText(const std::optional<long>& pet) { return pet ? QString::number(*pet) : QString(); }

// What the name box shows while there is no pet at all.
inline const QString kNoPetsHint = QStringLiteral("Clic en el botón [Nuevo]");

struct PetsViewState {
    // The pets dynaset the load binds to datID.
    dao::RecordsetPtr IDRecordset;
    // The one key of the shown pet: IDPac of the pets view's row, as the row gave it (the number
    // a new pet is given while it is added; none with no pet). The notes, a new note, the
    // deletion and every window opened for the pet take it from here.
    std::optional<long> ShownPet;
    // The photo as the pet was shown: its stored name and its file's stamp. The photo's deletion
    // goes on only while both are still so.
    QString ShownPhotoName;
    ImageFileStamp ShownPhotoStamp;
    // The current pet row, kept when the pets are counted; the cancel commands go back to it.
    QVariant LastIDBookmark;
    // The pet box that last lost the focus (1 to 11, in petBoxes' order); the focus goes back to it.
    int LastIDField = 0;
    // A pet save is running: the next move of datID refreshes the quick-locate list.
    bool RefreshIDCombo = false;
    // The blink phase of the hand at the New button while the pets table is empty.
    bool PointerPhase = false;
};
