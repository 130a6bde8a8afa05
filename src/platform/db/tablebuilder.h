#pragma once
// Table definitions written as lists: what both programs' database creators need to make a
// table field by field, in order, with its marks and indexes.
#include "platform/db/dao.h"

#include <vector>

namespace dao {

struct FieldSpec {
    const char* name;
    int type;
    int size;
    bool required;
    bool zeroLength;
    bool autoNumber;
};

// An index on the field of the same name.
struct IndexSpec {
    const char* name;
    bool primary;
    bool unique;
    bool required = false;
};

struct TableSpec {
    const char* name;
    std::vector<FieldSpec> fields;
    std::vector<IndexSpec> indexes;
};

// Creates the table with each field (its type, size and marks, in the order given) and each
// index, and appends it to db.
void AppendTable(const DatabasePtr& db, const TableSpec& spec);

} // namespace dao
