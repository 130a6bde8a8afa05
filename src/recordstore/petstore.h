#pragma once
// What is stored of a pet: the rules it must meet to be stored, in one place for every way of
// saving it (the save and update commands, the save questions of the arrows, the toolbar keys,
// "Nuevo", the search and the exit), its deletion with its notes, and the fields written alone.
#include "recordstore/storecheck.h"

#include "platform/db/dao.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace petstore {

// The box at fault when a pet may not be stored.
enum class PetFault { None, NoName, NameTaken, BirthDate };
using PetCheck = StoreCheck<PetFault>;

// The pet as typed, with the key of its row (Null for a pet being added).
struct PetEntry {
    QString name;
    QString birthDate;
    QVariant key;
};

// The name as it is stored: without blanks at either end.
QString StoredName(const QString& typed);

// True for the fields a pet's one-line boxes write (name, birth date, sex, species, breed,
// colour, weight, owner, next appointment, photo name): none of them stores a line break.
bool IsOneLineField(const QString& field);

// True when a pet other than the one with `exceptKey` carries `name`, compared as the names of
// the pets table are compared (capitals and small letters alike).
bool NameTaken(const dao::DatabasePtr& db, const QString& name, const QVariant& exceptKey = {});

// What keeps a pet from being stored: no name, a name another pet has, a birth date that is no
// date. `entry.name` is taken as stored (see StoredName).
PetCheck CheckPet(const dao::DatabasePtr& db, const PetEntry& entry);

// Deletes the pet's notes and then, by `deleteRow`, the pet's own row: together or not at all.
void DeletePetWithNotes(const dao::DatabasePtr& db, const QVariant& pet, const std::function<void()>& deleteRow);

// The pet with the key `pet` as stored now (a snapshot of its row); 3167 when it is gone.
dao::RecordsetPtr ReadPet(const dao::DatabasePtr& db, long pet);

// These write one field of the stored pet; its other fields stay as stored.
// The photo name is emptied while it is still the one the window showed (`shown`); false,
// nothing written, when another workstation changed it meanwhile. 3167 when the pet is gone.
bool ClearPhotoName(const dao::DatabasePtr& db, const QVariant& pet, const QString& shown);
// The alert is written over the one its editor showed (`shown`, as it was stored): an alert left
// as shown is not written, and one that another workstation changed meanwhile is not
// overwritten (false; `storedNow` then holds the alert as stored). 3167 when the pet is gone.
bool StoreAlert(const dao::DatabasePtr& db, const QVariant& pet, const QVariant& shown, const QString& alert,
                QVariant* storedNow);

QString NoNameText();
QString DuplicateNameText();
// The name of a new pet that another pet has already, told on leaving the name box.
QString TakenNameText(const QString& name);
QString BadBirthDateText();

} // namespace petstore
