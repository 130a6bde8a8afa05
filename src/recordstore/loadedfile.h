#pragma once
// What the start writes into the clinical file once, for rows earlier versions left: the highest
// note number given (a file from before the file kept it), and False in a note's Yes/No fields
// stored Null (a new note whose boxes were never touched). Quietly, and only into a file the engine's
// own check finds sound: a file the program has not found sound is not written at the start.
#include "platform/db/dao.h"

// Yes/No fields of the notes that hold Null, over the whole file.
long long NullYesNoFields(const dao::DatabasePtr& db);
// Brings the loaded file's note mark and Yes/No fields up to date; true when it wrote. A file
// with nothing to bring up to date is only read. Raises what the check or the writing raises
// (3049 for a damaged file, which is then left as it was).
bool SettleLoadedFile(const dao::DatabasePtr& db);
