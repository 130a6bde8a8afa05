#pragma once
// The pets view's state (frmhistoria_pets.cpp).
#include "platform/db/dao.h"

#include <QVariant>

struct PetsViewState {
    // The pets dynaset the load binds to datID.
    dao::RecordsetPtr IDRecordset;
    // IDPac of the current pet.
    long CurrentIDPac = 0;
    // IDPac of the pet the pets view shows, as its row gave it (the number a new pet is given
    // while it is added; Null with no pet).
    QVariant ShownPetKey;
    // The current pet row, kept when the pets are counted; the cancel commands go back to it.
    QVariant LastIDBookmark;
    // The pet box that last lost the focus (1 to 11, in petBoxes' order); the focus goes back to it.
    int LastIDField = 0;
    // A pet save is running: the next move of datID refreshes the quick-locate list.
    bool RefreshIDCombo = false;
    // The blink phase of the hand at the New button while the pets table is empty.
    bool PointerPhase = false;
};
