#pragma once
// The integrity check of the clinical database (Tools().MainDbPath): deletes the pets without a
// name, the notes without a pet key or with pet key 0 and the notes too long for Mirvo, and
// writes every note time as "hh:mm" (a note without a time keeps none), all in one transaction
// that a failure rolls back whole (with its box and Tools().CancelFlag True). show: say so when
// no orphan note was found.
namespace restavo {

void CheckClinicalIntegrity(bool show);

} // namespace restavo
