#pragma once
// The global purge of the clinical database: deletes every consultation note not marked
// NoDepurable, then every pet that is not marked or has no note left, in one transaction that
// the user commits or discards after seeing the counts; a commit is followed by a silent
// compaction. "Operación Completa." is said only when the compaction succeeded too.
// When pets must be looked at one by one, the tools window is closed meanwhile (ToolsWindow()
// hooks) and shown again at the end. A failure rolls everything back and closes the database.
// From the first question's OK to the end of the compaction the database is held against every
// other open; while another workstation has it open the purge is refused before it begins.
void PurgeDbase();
