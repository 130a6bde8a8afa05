#pragma once
// The state of a pet's addition, save and photo (frmhistoria_petedit.cpp).
#include "platform/db/dao.h"

#include <QString>

struct PetEditState {
    // A new pet is being entered: from New to its save or its cancel.
    bool AddingPet = false;
    // The pet save was started by datID's Validate event.
    bool SaveFromValidate = false;
    // The folder of the pet photos.
    QString PhotosFolder;
    // Refused entries of the birth-date box, for the life of the window.
    int BadBirthDateCount = 0;
};
