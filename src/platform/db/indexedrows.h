#pragma once
// What a damaged table's own indexes still tell of the rows its pages no longer yield.
#include "platform/db/dao.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace dao {
// The rows the table's indexes name that a plain read of the table no longer yields (a page of a
// damaged table lost, or written over by another): for each, the values its index entries hold
// by field name, with the key field where it is the row's id. Entries that cannot be read are
// left out; 3265 when there is no such table.
QList<QVariantMap> RowsOnlyIndexed(const DatabasePtr& db, const QString& table);
} // namespace dao
