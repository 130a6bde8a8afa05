/*
 * Turns a TableSpec into a table definition: AppendTable creates the definition, adds the fields
 * and then the indexes in list order, and hands it to the database only once it is complete.
 */
#include "platform/db/tablebuilder.h"

namespace dao {

namespace {
void appendField(const TableDefPtr& table, const FieldSpec& spec)
{
    Field f = table->CreateField(QString::fromLatin1(spec.name), spec.type, spec.size);
    f.Required = spec.required;
    f.AllowZeroLength = spec.zeroLength;
    f.Attributes = spec.autoNumber ? dbAutoIncrField : 0;
    table->AppendField(f);
}

void appendIndex(const TableDefPtr& table, const IndexSpec& spec)
{
    Index index = table->CreateIndex(QString::fromLatin1(spec.name));
    index.Primary = spec.primary;
    index.Unique = spec.unique;
    index.Required = spec.required;
    // The one name in the spec serves for both, so the index Code covers the field Code; an index
    // over several fields cannot be written as an IndexSpec.
    index.CreateField(QString::fromLatin1(spec.name));
    table->AppendIndex(index);
}
} // namespace

void AppendTable(const DatabasePtr& db, const TableSpec& spec)
{
    TableDefPtr table = db->CreateTableDef(QString::fromLatin1(spec.name));
    for (const FieldSpec& field : spec.fields)
        appendField(table, field);
    for (const IndexSpec& index : spec.indexes)
        appendIndex(table, index);
    db->AppendTableDef(table);
}

} // namespace dao
