#pragma once
// What the main window keeps to itself: its controls and each view's and panel's state, under
// the names the window's code has always used (each struct in the header beside its view's file).
#include "records/frmhistoria_controls.h"
#include "records/frmhistoria_images.h"
#include "records/frmhistoria_load.h"
#include "records/frmhistoria_notes.h"
#include "records/frmhistoria_notesearch.h"
#include "records/frmhistoria_petedit.h"
#include "records/frmhistoria_pets.h"
#include "records/frmhistoria_report.h"
#include "records/frmhistoria_search.h"

struct FrmHistoriaInternals : FrmHistoriaControls,
                              HistoriaLoadState,
                              PetsViewState,
                              PetEditState,
                              PetSearchState,
                              NotesViewState,
                              NoteSearchState,
                              ImagesPanelState,
                              ReportViewState {
    // A pet or a note save, or a pet's deletion, is running: the record views' Validate events
    // and the idle timer keep out.
    bool UpdatingRecord = false;
};
