#pragma once
// Table definitions written as lists: what both programs' database creators need to make a
// table field by field, in order, with its marks and indexes.
#include "platform/db/dao.h"

#include <initializer_list>

namespace dao {

struct FieldSpec {
    const char* name;
    int type;
    int size;
    bool required;
    bool zeroLength;
    bool autoNumber;
};

// Creates each field with its type, size and marks and appends it, in the order given.
void AppendFields(const TableDefPtr& table, std::initializer_list<FieldSpec> specs);
// An index on the field of the same name.
void AppendIndex(const TableDefPtr& table, const char* name, bool primary, bool unique, bool required = false);

} // namespace dao
