#pragma once
// Internal to the database layer: the side lock every open takes on `<file>-mirvolock`.
#include <QString>

namespace dao::detail {

// Takes the side lock; returns the descriptor or raises 3356/3051. A file this process holds
// needs none: -1.
int takeSideLock(const QString& path, bool exclusive, bool readOnly);
// Ends a side lock. The lock file goes too when it served only a reading (a check of a copy) or
// the file it locked is gone, and nobody else holds it.
void releaseSideLock(int fd, const QString& lockedPath, bool readOnly);

} // namespace dao::detail
