#pragma once
// A fresh clinical file for the store tests: the pets and notes tables as the programs make
// them, with rows added by plain SQL.
#include "core/shared/databasetables.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "support/freshfoldertest.h"

#include <QDate>

namespace storetest {

inline dao::DatabasePtr makeClinicalFile()
{
    dao::DatabasePtr db = dao::CreateDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"), DbLocale);
    dao::AppendTable(db, dbtables::Pets());
    dao::AppendTable(db, dbtables::Notes());
    return db;
}

inline long addPet(const dao::DatabasePtr& db, const QString& name)
{
    db->Execute(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES (?)"), dao::dbFailOnError, {name});
    const dao::RecordsetPtr rs =
        db->OpenRecordset(QStringLiteral("SELECT Max(IDPac) FROM Identificacion"), dao::dbOpenSnapshot);
    const long key = long(rs->Value(0).toLongLong());
    rs->Close();
    return key;
}

// A note of `pet` under `key`, with the date and time as given (stored as they come).
inline void addNote(const dao::DatabasePtr& db, long key, long pet, const QVariant& date = QDate(2026, 12, 13),
                    const QVariant& time = QStringLiteral("10:30"))
{
    db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria) "
                               "VALUES (?, ?, ?, ?)"),
                dao::dbFailOnError, {qlonglong(key), qlonglong(pet), date, time});
}

} // namespace storetest
