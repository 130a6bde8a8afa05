#pragma once
// The state of the note searches and the diagnosis list (frmhistoria_notesearch.cpp).

struct NoteSearchState {
    // The notes view shows a note search's result across pets.
    bool SearchView = false;
    // The diagnosis list keeps only first-visit notes.
    bool DiagFirstVisitOnly = false;
    // The note-search icons are switched on (Tools menu).
    bool SearchToolsOn = false;
};
