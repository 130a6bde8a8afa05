#pragma once
// Where the program's outputs (documents for the word processor) are written, and how a name
// typed by the user becomes part of a file name.
#include <QString>

// The name as it may stand in a file name: path separators, control characters and the
// characters that file names of other desktops refuse become "_", and a name made only of
// dots becomes "_", so that a file named after it always lands inside its folder.
QString SafeOwnerName(const QString& name);

// The folder "Mirvo" of the user's Documents folder (GetMyDocumentsPath), created when
// missing; no trailing "/". Raises VbError 76 when there is no Documents folder or the
// folder cannot be made.
QString OutputFolder();

// A new file of the output folder for an output labelled `label` ("Reporte", "Receta Firulais"):
// the label made safe, a blank, the clock's time (Now) as "yyyy-MM-dd HH.mm.ss", a dot and
// the extension ("odt"): "Reporte 2026-12-12 10.31.05.odt". An existing file is never
// replaced: the next free name with " (2)", " (3)" ... before the extension is given.
// Raises as OutputFolder does.
QString NewOutputFilePath(const QString& label, const QString& extension);
