#pragma once
// The row as its user saw it: what an Update after Edit writes over (see dao.h). A record view
// marks the row it shows (KeepShownRow); an Edit of that row goes over the row as shown, an Edit
// of another row over the row as read at Edit. Update writes a field only where it changed here,
// and only while its stored value is still the one pictured; a row whose key fields no longer
// hold the pictured values is another row (3167).
#include "platform/db/jeterrors.h"

#include <QVariant>
#include <vector>

namespace dao::detail {

// Whether two values in storage form are the same stored value (a whole real equals its integer).
bool SameStored(const QVariant& a, const QVariant& b);

struct RowPicture {
    bool valid = false;
    qint64 key = 0;               // rowid
    std::vector<QVariant> values; // storage form, by column
    std::vector<int> keyCols;     // the columns that name the row

    // Whether a row's values (`now`, by column) still name the pictured row.
    bool namesRow(const std::vector<QVariant>& now) const;
};

class ShownRow {
public:
    // Nothing is shown (the rows were read again).
    void forget() { m_shown = RowPicture(); }
    // `picture` is the row shown; the columns `moreKeyCols` name it too.
    void keep(RowPicture picture, const std::vector<int>& moreKeyCols);
    // The picture of the row shown, when it is the row of `key`; else null.
    const RowPicture* of(qint64 key) const { return m_shown.valid && m_shown.key == key ? &m_shown : nullptr; }

    // An Edit of the row of `key`, whose values read now are `now`: it goes over the row shown,
    // else over `readNow()` (the row as read now). 3167 when the row no longer is the one shown.
    template <class Read> void beginEdit(qint64 key, const std::vector<QVariant>& now, Read&& readNow)
    {
        const RowPicture* shown = of(key);
        m_edit = shown ? *shown : readNow();
        if (!m_edit.namesRow(now)) RaiseJetError(jet::RecordDeleted);
    }
    // What the pending Edit goes over.
    const RowPicture& edit() const { return m_edit; }

    // Update's rule for column `col`, given `value` by the Edit, `stored` its value stored now:
    // false when it is the value pictured (not changed here: never written), true when it is
    // written; 3197 when it changed here and, since the picture, elsewhere too.
    bool writes(int col, const QVariant& value, const QVariant& stored) const;
    // After a written Edit the row shown holds `value` in column `col`.
    void written(int col, const QVariant& value);

private:
    RowPicture m_shown; // marked by keep
    RowPicture m_edit;  // in force for the pending Edit
};

} // namespace dao::detail
