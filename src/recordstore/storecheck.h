#pragma once
// What a record's check before a save finds: the box at fault (None when the record may be
// stored) and the critical message that tells the user why.
#include <QString>

template <class Fault> struct StoreCheck {
    Fault fault = Fault::None;
    QString message;
    bool ok() const { return fault == Fault::None; }
};
