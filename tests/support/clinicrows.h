#pragma once
// Pets and notes written into the program's main database by the tests of the programs that
// make it, through the database layer.
#include "platform/db/dao.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace mirvotest {

// Adds a pet of Ana López's; NoDepurable is written only when given (not every file has it).
// Gives its IDPac.
inline qint64 addPetRow(const dao::DatabasePtr& db, const QVariant& name, std::optional<bool> noDepurable = {})
{
    dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Identificacion"), dao::dbOpenDynaset);
    rs->AddNew();
    rs->SetValue(QStringLiteral("Mascotas"), name);
    rs->SetValue(QStringLiteral("Propietario"), QStringLiteral("Ana López"));
    if (noDepurable) rs->SetValue(QStringLiteral("NoDepurable"), *noDepurable);
    const qint64 id = rs->Value(QStringLiteral("IDPac")).toLongLong();
    rs->Update();
    rs->Close();
    return id;
}

// Adds a note of 06/05/2024; NoDepurable is written only when given (not every file has it).
inline void addNoteRow(const dao::DatabasePtr& db, int id, const QVariant& pet, const QVariant& time,
                       const QVariant& text, std::optional<bool> noDepurable = {})
{
    dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Historias"), dao::dbOpenDynaset);
    rs->AddNew();
    rs->SetValue(QStringLiteral("IDHistoria"), id);
    rs->SetValue(QStringLiteral("IDPac"), pet);
    rs->SetValue(QStringLiteral("FechaDeLaHistoria"), QDate(2024, 5, 6));
    rs->SetValue(QStringLiteral("HoraDeLaHistoria"), time);
    rs->SetValue(QStringLiteral("Historia"), text);
    if (noDepurable) rs->SetValue(QStringLiteral("NoDepurable"), *noDepurable);
    rs->Update();
    rs->Close();
}

} // namespace mirvotest
