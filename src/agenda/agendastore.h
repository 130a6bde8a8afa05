#pragma once
// Writes to the appointment book that two workstations may make at once: each applies its one
// change to what is stored at that moment, inside one write transaction.
#include "platform/db/dao.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <optional>

namespace agenda {
// The stored text of a day's lines, in the day list's order (time, then the pet's name); no
// line gives the placeholder.
QString CitasText(QStringList lines);

// Reads the day's stored lines, lets `change` edit them and stores the result, creating the
// day's row when it is missing (another workstation's closing may have deleted its
// placeholder), then runs `alongside` (the pet's next appointment): all of it inside one write
// transaction on db, stored together or not at all.
void ChangeDay(const dao::DatabasePtr& db, const QDate& day, const std::function<void(QStringList& lines)>& change,
               const std::function<void()>& alongside = {});

// The stored name of the pet with key `petKey`; none when no pet has that key (deleted).
std::optional<QString> PetName(const dao::DatabasePtr& db, const QVariant& petKey);

// Sets ProxCita of the pet with key IDPac.
void SetNextAppointment(const dao::DatabasePtr& db, const QVariant& petKey, const QString& proxCita);

// Clears the next appointment `proxCita` of the pet of key `petKey` (the pet whose line was
// cancelled) when it carries it; nothing when the key is invalid (the line's pet is not known
// for certain). No other pet's next appointment changes.
void ClearNextAppointment(const dao::DatabasePtr& db, const QVariant& petKey, const QString& proxCita);
} // namespace agenda
