#pragma once
// The owners directory's document: its title, then the table of its rows (a header row and one
// row per pet, cells separated by tabs, rows by CR LF), typed at the document's end.
#include "platform/ui/documentwriter.h"

#include <QString>

void TypeOwnersDirectory(WordDocument& document, const QString& table);
