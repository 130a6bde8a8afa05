#include "recordstore/loadedfile.h"

#include "core/shared/databasetables.h"
#include "recordstore/notekeys.h"

#include <functional>

namespace {
// Runs `each` on every Yes/No field of a note the file holds. (A pet's Yes/No field is no box's:
// the program marks every pet it stores, and the purge keeps a pet whose mark is Null.)
void ForEachYesNoField(const dao::DatabasePtr& db, const std::function<void(const QString&, const QString&)>& each)
{
    const dao::TableSpec& notes = dbtables::Notes();
    const QString name = QLatin1String(notes.name);
    if (!db->TableNames().contains(name, Qt::CaseInsensitive)) return;
    const dao::TableDefPtr def = db->TableDefs(name);
    for (const dao::FieldSpec& field : notes.fields)
        if (field.type == dao::dbBoolean && def->HasField(QLatin1String(field.name)))
            each(name, QLatin1String(field.name));
}
} // namespace

long long NullYesNoFields(const dao::DatabasePtr& db)
{
    long long nulls = 0;
    ForEachYesNoField(db, [&](const QString& table, const QString& field) {
        const dao::RecordsetPtr rs = db->OpenRecordset(
            QStringLiteral("SELECT Count(*) FROM [%1] WHERE [%2] Is Null").arg(table, field), dao::dbOpenSnapshot);
        nulls += rs->Value(0).toLongLong();
        rs->Close();
    });
    return nulls;
}

bool SettleLoadedFile(const dao::DatabasePtr& db)
{
    const bool marked = NoteNumbersKept(db);
    if (marked && NullYesNoFields(db) == 0) return false;
    dao::CheckDatabase(db->Name());
    db->BeginWriteTrans();
    try {
        if (!marked) KeepNoteNumbersGiven(db);
        ForEachYesNoField(db, [&](const QString& table, const QString& field) {
            db->Execute(QStringLiteral("UPDATE [%1] SET [%2] = False WHERE [%2] Is Null").arg(table, field),
                        dao::dbFailOnError);
        });
        db->CommitTrans();
    } catch (...) {
        db->Rollback();
        throw;
    }
    return true;
}
