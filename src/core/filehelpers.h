#pragma once
// File and folder helpers. Paths use "/" throughout; a bare or relative name is taken
// against the program folder (AppPath), never the process's current folder.
//
// On this platform file names are case-sensitive while the program's files were named on a
// case-insensitive one, so the helpers that look a name up in a folder listing
// (FindOnDisk, Extract_Filename, IMGFileExist) match names ignoring letter case and answer
// with the name as it is spelled on disk. FileExists and DirExists test the exact path;
// callers looking for a file of the program folder by its design name ("MIRVODAT.ldb",
// "Mirvo.chm", "DICCIONA.CMP") use FindOnDisk first.
#include "core/shared/fileattributes.h"

#include <QString>

// The user's Documents folder: the environment variable MIRVO_DOCUMENTS when set (tests
// point it at a temporary folder), else the desktop's Documents folder; "" when unknown.
// No trailing "/".
QString GetMyDocumentsPath();

// There is no Windows system folder here. The callers looked in it for the compression and
// image libraries, which are linked into the program, and for the calculator; the stand-in
// is the folder of system programs, "/usr/bin" (without a final "/").
QString GetSystemDir();

// The trimmed name with its extension (the part from the last "." after the last "/")
// replaced by newExt, which brings its own dot (".DIC"); without an extension newExt is
// appended. A failure goes to ShowError "modFile/ChangeExt() " and gives "".
QString ChangeExt(const QString& fileName, const QString& newExt);

// The folder part of a full file name, without the final "/" ("/datos/a.dic" -> "/datos",
// "a.dic" -> ""). An empty name shows "Error nombre de archivo vacío." (OK, exclamation)
// and gives "". Named Path as the program calls it.
QString Path(const QString& fullName);

// Looks path up in its folder's listing, ignoring letter case; "*" and "?" in the file-name
// part are wildcards. Only files that are not hidden (no leading dot) count. Gives the full
// path as spelled on disk (the folder part as passed), or "" when nothing matches.
QString FindOnDisk(const QString& path);

// The name (without folder) of the file at path as spelled on disk, and sets Prog().FilePath
// to its folder, "/" and that name; "" when there is none (FilePath unchanged).
// A failure goes to ShowError "modFile/Extract_Filename" and gives "".
QString Extract_Filename(const QString& path);

// Sets Prog().OverwriteOK: when a file exists at path, asks "El nombre de ese archivo ya
// existe en este disco." CR LF " ¿Desea Grabarlo con este mismo nombre?" (Yes/No, question)
// into Prog().LastAnswer and OverwriteOK is False on No. When the test itself fails the
// failure goes to ShowError "modFile/ExistFilename() " and OverwriteOK is False: a file
// whose existence cannot be told is never overwritten.
void ExistFilename(const QString& path);

// True when path names a folder. Never fails; "" is False.
bool DirExists(const QString& path);
// True when parent (ending in "/" or not) holds a folder spelled exactly `name` (letter case
// counts). Shows the hourglass meanwhile. A parent that cannot be listed raises VbError 76.
bool SubfolderExists(const QString& name, const QString& parent);

// True when the picture file is found (ignoring letter case). Otherwise shows the critical box
// "Existe un error al obtener el archivo de la imagen." CR LF "Verifique que el disco y
// carpeta de almacenamiento, " CR LF "no tengan problemas." and gives False. A failure of
// the lookup goes to ShowError "modFile/IMGFileExist" and gives False.
bool IMGFileExist(const QString& path);
