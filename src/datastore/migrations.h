#pragma once
// Field checks and migrations of older MIRVODAT.MDB files, run on Prog().MainDb every time the
// main window loads, in this order: CheckIDFields, CheckHistFields, RepairColorField. Each
// traps and reports its own errors; the load goes on whatever happened. A current file passes
// all three without change.
//
// Each check looks for every field it adds and adds only the missing ones, so a file that has
// one of a pair of fields but not the other is completed, and the one-time copy of the notes'
// text into HistoriaT runs only when HistoriaT itself was just added.

// Adds Identificacion.Foto (Text 50) and Identificacion.Aviso (Text 210) where missing.
void CheckIDFields();
// Appends the missing ones of Foto and Aviso (empty text allowed).
void CreateIDFields();
// Adds Historias.HistoriaT and Historias.Imagenes (Memo) where missing, and copies every
// note's Historia into a newly added HistoriaT behind the progress window.
void CheckHistFields();
// Appends the missing ones of HistoriaT and Imagenes; returns true when HistoriaT was added.
bool CreateHistFields();
// Shows the progress window on top of all others and runs CopyHistTField.
void ProcessHistTField();
// HistoriaT := Historia for every note (Null Historia leaves HistoriaT alone).
void CopyHistTField();
// Widens Identificacion.Color from Text 10 to Text 15 and lets Especie, Raza, Color and Peso
// hold empty text.
void RepairColorField();
// The engine's own index on Historias.IDPac, so that a pet's notes are found without reading
// every note. Built once (seconds on a large file, behind the hourglass); quiet: a file that
// cannot take it is only slower.
void EnsureNoteLookupIndex();
