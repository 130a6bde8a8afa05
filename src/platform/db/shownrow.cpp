/*
 * Compares a row's values with a picture of it, to settle what an Update may write. beginEdit
 * copies a picture and checks it with namesRow, writes then tests one field at a time against that
 * copy, and written carries the new value back to the row shown, so that a further Edit does not
 * take it for a change made elsewhere.
 */
#include "platform/db/shownrow_p.h"

#include "platform/db/dao.h"

#include <algorithm>

namespace dao::detail {

bool SameStored(const QVariant& a, const QVariant& b)
{
    const bool aNull = IsNull(a), bNull = IsNull(b);
    if (aNull || bNull) return aNull == bNull;
    const auto numeric = [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int;
    };
    if (numeric(a) && numeric(b)) {
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) return a.toDouble() == b.toDouble();
        // Two integers are compared as integers, since a double cannot tell large neighbours apart
        // above 2^53.
        return a.toLongLong() == b.toLongLong();
    }
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

bool RowPicture::namesRow(const std::vector<QVariant>& now) const
{
    for (const int col : keyCols)
        if (!SameStored(values[size_t(col)], now[size_t(col)])) return false;
    return true;
}

void ShownRow::keep(RowPicture picture, const std::vector<int>& moreKeyCols)
{
    m_shown = std::move(picture);
    for (const int col : moreKeyCols)
        if (std::find(m_shown.keyCols.begin(), m_shown.keyCols.end(), col) == m_shown.keyCols.end())
            m_shown.keyCols.push_back(col);
}

bool ShownRow::writes(int col, const QVariant& value, const QVariant& stored) const
{
    const QVariant& shown = m_edit.values[size_t(col)];
    if (SameStored(value, shown)) return false;
    // Reached only for a field changed here, so a change made elsewhere to an untouched field
    // raises nothing.
    if (!SameStored(stored, shown)) RaiseJetError(jet::DataChanged);
    return true;
}

void ShownRow::written(int col, const QVariant& value)
{
    if (m_shown.valid && m_shown.key == m_edit.key) m_shown.values[size_t(col)] = value;
}

} // namespace dao::detail
