#pragma once
// The size limit of a consultation note: the note's rich text (formatting and embedded
// pictures included) may hold at most 501,760 characters (490 × 1024). The limit applies to
// every save of a note and to the integrity repair.
#include "datastore/integrity.h"

#include <QString>

constexpr int kMaxNoteRtfLength = NoteSizeLimit;

inline bool NoteFitsSize(const QString& rtf) { return rtf.size() <= kMaxNoteRtfLength; }

// The message of a refused note.
QString NoteTooLargeMessage();
