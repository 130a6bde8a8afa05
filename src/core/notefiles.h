#pragma once
// The program's one open/save file dialog and the routines that move files in and out of
// text boxes: the note template (rich text) and the pet's other-data text.
//
// FileSelecter takes its settings from Prog().FileDialogParams and leaves its results in
// Prog().FilePath, Prog().CancelFlag and the block's FileDialogFileName and FileDialogDir.
// Nothing here changes the process's current folder: bare or relative paths are taken
// against the program folder, and FileDialogDir is the folder of the chosen file.
#include <QString>

class QWidget;
class RichTextBox;

// Runs the open (FileDialogAction 1) or save (2) dialog, starting in initialDir when that
// folder exists, else in the Documents folder.
//   Cancel: CancelFlag True, FilePath "", FileDialogFileName and FileDialogDir unchanged.
//   A choice: FilePath the full path (respelled as on disk for an existing file),
//   FileDialogFileName its name ("" for a new name), FileDialogDir its folder (no final "/").
// Other failures go to ShowError "modFile/FileSelecter() ".
void FileSelecter(const QString& initialDir);

// Loads a rich-text file (the note template) into box, replacing its content. An empty path
// does nothing; a missing file shows "Error el archivo no existe."; a file that is not rich
// text is announced and loaded as plain text; an unreachable place shows "El archivo está en
// una localización inaccesible."; other failures go to ShowError
// "Abriendo archivo/modFile/OpenFile ". The pointer is normal afterwards.
void OpenFile(RichTextBox* box, const QString& path);

// Saves box to path as rich text (a failed save leaves an earlier file whole); a failure goes
// to ShowError "modFile/SaveFileAs() ".
void SaveFileAs(RichTextBox* box, const QString& path);

// Reads the whole file (found in any letter case; UTF-8 when it is valid UTF-8, else
// Windows-1252; line breaks as they are) into Prog().WorkText and answers true. An empty path
// does nothing; a missing file shows "Error el archivo no existe."; other failures go to
// ShowError "modFile/OpenTextFile() ". Each of these answers false with WorkText unchanged.
bool OpenTextFile(const QString& path);

// Writes the text of textBox (a text box: line ends as CR LF) followed by CR LF to path, in
// Windows-1252. A failure goes to ShowError "modFile/SaveTextFile() " and leaves an earlier
// file whole.
void SaveTextFile(QWidget* textBox, const QString& path);
