#include "platform/db/tablebuilder.h"

namespace dao {

void AppendFields(const TableDefPtr& table, std::initializer_list<FieldSpec> specs)
{
    for (const FieldSpec& s : specs) {
        Field f = table->CreateField(QString::fromLatin1(s.name), s.type, s.size);
        f.Required = s.required;
        f.AllowZeroLength = s.zeroLength;
        f.Attributes = s.autoNumber ? dbAutoIncrField : 0;
        table->AppendField(f);
    }
}

void AppendIndex(const TableDefPtr& table, const char* name, bool primary, bool unique, bool required)
{
    Index index = table->CreateIndex(QString::fromLatin1(name));
    index.Primary = primary;
    index.Unique = unique;
    index.Required = required;
    index.CreateField(QString::fromLatin1(name));
    table->AppendIndex(index);
}

} // namespace dao
