#pragma once
// The pet search's state (frmhistoria_search.cpp).
#include "platform/db/sqlquery.h"

#include <QString>

struct PetSearchState {
    // The pets view shows a pet search's result.
    bool IDSearchView = false;
    // The pets view's source after the last pet search, for the previous-search command.
    dao::SqlQuery LastSearchSQL;
    // The sex condition, appended last to the search's conditions.
    QString ExtraCriteria;
    // The text mode chosen (empty, has data, ends with, starts with, does not contain): at most one.
    bool NullMode = false, WithDataMode = false, EndMode = false, StartMode = false, DifferentMode = false;
};
