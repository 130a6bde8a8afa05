#pragma once
// The size limit of a consultation note: its rich text (`Historia`, formatting and embedded
// pictures included) holds at most 501,760 characters (490 × 1024). Every save of a note and the
// integrity repair keep to it.
constexpr int kMaxNoteRtfLength = 501760;
