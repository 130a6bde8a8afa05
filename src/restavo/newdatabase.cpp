/*
 * Builds an empty clinical database from the shared table specifications, changing only the field
 * order of the pets table.
 */
#include "restavo/newdatabase.h"

#include "core/shared/databasetables.h"
#include "platform/db/dao.h"

#include <algorithm>
#include <cstring>

namespace restavo {
using namespace dao;

namespace {
// Restavo's pets table keeps Notas after NoDepurable.
TableSpec petsTable()
{
    TableSpec spec = dbtables::Pets();
    auto named = [&](const char* name) {
        return std::find_if(spec.fields.begin(), spec.fields.end(),
                            [&](const FieldSpec& field) { return std::strcmp(field.name, name) == 0; });
    };
    const auto notes = named("Notas");
    // Moves Notas from its earlier place to just behind NoDepurable: Notas, X, NoDepurable becomes
    // X, NoDepurable, Notas. Both fields must exist, with Notas first, or the range is invalid.
    std::rotate(notes, notes + 1, named("NoDepurable") + 1);
    return spec;
}
} // namespace

void CreateMainDbase(const QString& path)
{
    DatabasePtr db = CreateDatabase(path, DbLocale, dbVersion40);
    AppendTable(db, petsTable());
    AppendTable(db, dbtables::Notes());
    AppendTable(db, dbtables::Agenda());
    db->Close();
}

} // namespace restavo
