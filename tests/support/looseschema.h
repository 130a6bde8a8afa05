#pragma once
// While it lives, the database layer is not held to the program's databases: for a test whose
// file of the program's gets an index or table of its own only as the means of a failure.
#include "core/shared/databasetables.h"
#include "platform/db/tablebuilder.h"

namespace mirvotest {
struct LooseSchema {
    LooseSchema() { dao::SetProgramDatabases({}); }
    ~LooseSchema() { dao::SetProgramDatabases({dbtables::MainDatabase(), dbtables::DrugsDatabase()}); }
    LooseSchema(const LooseSchema&) = delete;
    LooseSchema& operator=(const LooseSchema&) = delete;
};
} // namespace mirvotest
