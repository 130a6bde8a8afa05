#pragma once
// File tests shared by Mirvo and Restavo. A bare or relative name is taken against the
// program folder (AppPath).
#include <QString>

// True when path names something that is not a folder. Never fails; "" is False.
bool FileExists(const QString& path);

// Makes a read-only file writable again (the original cleared read-only/hidden attributes).
// Only regular files the user owns are changed: the owner's write permission is added.
// Folders, links and missing files are left alone; every failure is ignored.
void ClearReadOnly(const QString& path);
