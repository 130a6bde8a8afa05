#include "restavo/importpets.h"

#include "restavo/importrules.h"

#include <QSet>
#include <limits>

namespace restavo {

namespace {
const QString PetKey = QStringLiteral("IDPac");
const QString PetName = QStringLiteral("Mascotas");

// The old row's key when it can be kept as it is.
std::optional<qint32> usableKey(const dao::RecordsetPtr& from)
{
    QVariant value;
    try {
        value = from->Value(PetKey);
    } catch (const VbError&) { // beyond what the field holds
        return std::nullopt;
    }
    if (value.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 key = value.toLongLong(&ok);
    if (!ok || key < 1 || key > std::numeric_limits<qint32>::max()) return std::nullopt;
    return qint32(key);
}

// The first key above every usable key of the old file (the counter goes on from there).
qint64 firstSpareKey(const dao::DatabasePtr& oldDb)
{
    dao::RecordsetPtr rs = oldDb->OpenRecordset(
        QStringLiteral("SELECT MAX(IDPac) FROM Identificacion WHERE IDPac BETWEEN 1 AND 2147483647"));
    const qint64 highest = rs->IsEOF() ? 0 : rs->Value(0).toLongLong();
    return std::max<qint64>(highest, 0) + 1;
}

// The old row's values into the new row being added, by the pets' rules; columns an older
// file lacks stay empty.
void setPetFields(const dao::RecordsetPtr& from, const dao::RecordsetPtr& to)
{
    for (const QString& field : to->FieldNames()) {
        if (field.compare(PetKey, Qt::CaseInsensitive) == 0) continue;
        if (field.compare(QLatin1String("NoDepurable"), Qt::CaseInsensitive) == 0) {
            to->SetValue(field, true);
            continue;
        }
        if (!from->HasField(field)) continue;
        const QVariant old = from->Value(field);
        if (field.compare(QLatin1String("ProxCita"), Qt::CaseInsensitive) == 0)
            to->SetValue(field, ImportedNextAppointment(old));
        else
            to->SetValue(field, old);
    }
}
void cancelAdding(const dao::RecordsetPtr& rs)
{
    try {
        rs->CancelUpdate();
    } catch (const VbError&) { // AddNew itself failed: nothing to cancel
    }
}
} // namespace

PetsTransfer TransferPets(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb)
{
    PetsTransfer result;
    qint64 spareKey = firstSpareKey(oldDb);
    QSet<qint32> taken;
    dao::RecordsetPtr from =
        oldDb->OpenRecordset(QStringLiteral("SELECT * FROM Identificacion ORDER BY IDPac"), dao::dbOpenDynaset);
    dao::RecordsetPtr to = newDb->OpenRecordset(QStringLiteral("Identificacion"), dao::dbOpenDynaset);
    for (; !from->IsEOF(); from->MoveNext()) {
        const std::optional<qint32> oldKey = usableKey(from);
        const QVariant name = from->Value(PetName);
        if (!name.isNull()) {
            to->FindFirst(QStringLiteral("Mascotas = ?"), {name});
            if (!to->NoMatch()) {
                if (oldKey && !result.byOldKey.contains(*oldKey))
                    result.byOldKey.insert(*oldKey, {to->Value(PetKey).toInt(), true});
                continue;
            }
        }
        const bool keepsKey = oldKey && !taken.contains(*oldKey);
        if (!keepsKey && spareKey > std::numeric_limits<qint32>::max()) {
            ++result.leftBehind;
            continue;
        }
        const qint32 newKey = keepsKey ? *oldKey : qint32(spareKey++);
        try {
            to->AddNew();
            to->SetValue(PetKey, newKey);
            setPetFields(from, to);
            to->Update();
        } catch (const VbError&) {
            cancelAdding(to);
            ++result.leftBehind;
            continue;
        }
        taken.insert(newKey);
        ++result.added;
        if (oldKey && !result.byOldKey.contains(*oldKey)) result.byOldKey.insert(*oldKey, {newKey, false});
    }
    return result;
}

} // namespace restavo
