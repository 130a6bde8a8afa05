#pragma once
// Referential-integrity repair of the clinical database, after a compaction: in one pass over
// every consultation note, inside one transaction, each note whose pet is missing gets a new pet
// ("AA_Mascota" + a number continuing after the highest such name already in the file; every
// note of the same missing pet gets the same new pet), note times are rewritten as "hh:mm"
// (a Null time is left alone), and notes without a pet key or larger than the note limit are
// deleted after a message. show True also reports that nothing was wrong. A failure rolls the
// whole pass back, closes the database, reports, and sets Prog().CancelFlag.
// The tools window is closed while the pass runs and shown again afterwards (ToolsWindow()).
void CheckDbIntegrity(bool show);
