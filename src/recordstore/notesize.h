#pragma once
// Whether a consultation note fits the size limit (kMaxNoteRtfLength), and what a refused one
// is told.
#include "core/shared/notesizelimit.h"

#include <QString>

inline bool NoteFitsSize(const QString& rtf) { return rtf.size() <= kMaxNoteRtfLength; }

// The message of a refused note.
QString NoteTooLargeMessage();
