#pragma once
// The program folder: MIRVO_HOME when set, else the executable's folder when writable,
// else the desktop's per-user data folder. Every bare file name is resolved against it;
// the program never relies on the process's current folder.
#include <QString>

// The program folder with a trailing "/".
QString AppFolder();
// A bare or relative name resolved against AppFolder(); absolute paths are returned unchanged.
QString AppPath(const QString& name);
// The rule itself: home when not empty; else exeDir when it is a writable folder; else
// dataDir. home and dataDir are created when missing. Absolute, with a trailing "/".
QString ProgramFolderFrom(const QString& home, const QString& exeDir, const QString& dataDir);
// Forgets the cached folder (tests point MIRVO_HOME at a fresh folder per case).
void ResetAppFolder();
