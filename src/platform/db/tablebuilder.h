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
    // The size of this text field in files of earlier versions (0: none other).
    int olderSize = 0;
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

// A database of the program: the tables its files hold.
struct DatabaseSpec {
    const char* name;
    std::vector<const TableSpec*> tables;
};

// The databases of the program that uses the layer. Once given, every file is opened,
// compacted, checked or written only while its schema holds nothing but these: each table one
// of a single database's, each field one of its table's, of its type and size, neither computed
// nor with a default, each check and index one the layer makes for those fields, and the
// layer's own tables. A file being made, or one of an earlier version, may lack tables or fields
// (the field checks of the start add them). Anything else is 3343.
// Without them, a file needs only be free of what would run SQL of its own.
void SetProgramDatabases(std::vector<DatabaseSpec> databases);

// Creates the table with each field (its type, size and marks, in the order given) and each
// index, and appends it to db.
void AppendTable(const DatabasePtr& db, const TableSpec& spec);

} // namespace dao
