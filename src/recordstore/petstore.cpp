/*
 * Checks a pet before it is stored and carries out the deletions and single-field writes that must
 * not cut across another workstation's work. CheckPet names the first fault it meets together with
 * the message for the user. The two writers, ClearPhotoName and StoreAlert, both go through
 * WriteFieldAsShown, which compares and updates inside one transaction. Errors are raised to the
 * caller after the open transaction is rolled back.
 */
#include "recordstore/petstore.h"

#include "platform/db/jeterrors.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/storedtext.h"

namespace petstore {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString StoredName(const QString& typed) { return typed.trimmed(); }

bool IsOneLineField(const QString& field)
{
    static const QStringList oneLine = {
        QStringLiteral("Mascotas"), QStringLiteral("BirthDate"),   QStringLiteral("Sexo"),
        QStringLiteral("Especie"),  QStringLiteral("Raza"),        QStringLiteral("Color"),
        QStringLiteral("Peso"),     QStringLiteral("Propietario"), QStringLiteral("ProxCita"),
        QStringLiteral("Foto")};
    // Field names are compared without regard to capitals, so "foto" is found as "Foto".
    return oneLine.contains(field, Qt::CaseInsensitive);
}

bool NameTaken(const dao::DatabasePtr& db, const QString& name, const QVariant& exceptKey)
{
    // The name is a parameter: quotes, brackets and wildcards are compared as typed.
    const bool adding = dao::IsNull(exceptKey) || !exceptKey.isValid();
    // A pet being added has no key to leave out. The second condition is dropped then, because in
    // SQL a comparison with Null is not true for any row and a taken name would go unnoticed.
    const dao::RecordsetPtr rs = db->OpenRecordset(
        adding ? QStringLiteral("SELECT IDPac FROM Identificacion WHERE Mascotas = ?")
               : QStringLiteral("SELECT IDPac FROM Identificacion WHERE Mascotas = ? AND IDPac <> ?"),
        dao::dbOpenSnapshot, 0, adding ? QList<QVariant>{name} : QList<QVariant>{name, exceptKey});
    const bool taken = rs->HasCurrent();
    rs->Close();
    return taken;
}

void DeletePetWithNotes(const dao::DatabasePtr& db, const QVariant& pet, const std::function<void()>& deleteRow)
{
    db->BeginTrans();
    try {
        db->Execute(QStringLiteral("DELETE FROM Historias WHERE Historias.IDPac = ?"), dao::dbFailOnError, {pet});
        // The callback runs inside the transaction, so an exception from it also brings back the
        // notes deleted just before. It must not commit or roll back by itself.
        deleteRow();
        db->CommitTrans();
    } catch (...) {
        // The transaction may already be over when the error arrives, so it is rolled back only
        // while it is still open. The first error then goes on to the caller.
        if (db->InTransaction()) db->Rollback();
        throw;
    }
}

dao::RecordsetPtr ReadPet(const dao::DatabasePtr& db, long pet)
{
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Identificacion WHERE IDPac = ?"),
                                                   dao::dbOpenSnapshot, 0, {qlonglong(pet)});
    if (!rs->HasCurrent()) dao::RaiseJetError(jet::RecordDeleted);
    return rs;
}

namespace {
// Writes `value` into one field of the stored pet while it holds what a window showed
// (`shown`, a null and an empty text alike); false, nothing written, when another workstation
// changed it meanwhile (`storedNow` then holds it as stored). 3167 when the pet is gone.
bool WriteFieldAsShown(const dao::DatabasePtr& db, const QVariant& pet, const QString& field, const QVariant& shown,
                       const QString& value, QVariant* storedNow)
{
    // Null and empty text compare as equal, so a field shown as "" and stored as Null counts as
    // unchanged.
    const auto text = [](const QVariant& v) { return dao::IsNull(v) ? QString() : v.toString(); };
    db->BeginWriteTrans();
    try {
        // The field name is put into the SQL text, since a parameter can only stand for a value.
        // It must therefore be a column name fixed in the code, as "Foto" and "Aviso" are here.
        const dao::RecordsetPtr rs =
            db->OpenRecordset(QStringLiteral("SELECT %1 FROM Identificacion WHERE IDPac = ?").arg(field),
                              dao::dbOpenSnapshot, 0, {pet});
        if (!rs->HasCurrent()) dao::RaiseJetError(jet::RecordDeleted);
        *storedNow = rs->Value(0);
        rs->Close();
        const bool unchanged = text(*storedNow) == text(shown);
        if (unchanged) {
            db->Execute(QStringLiteral("UPDATE Identificacion SET %1 = ? WHERE IDPac = ?").arg(field),
                        dao::dbFailOnError, {value, pet});
        }
        // The commit also ends the transaction when the field had changed and nothing was written.
        db->CommitTrans();
        return unchanged;
    } catch (...) {
        if (db->InTransaction()) db->Rollback();
        throw;
    }
}
} // namespace

bool ClearPhotoName(const dao::DatabasePtr& db, const QVariant& pet, const QString& shown)
{
    QVariant storedNow;
    return WriteFieldAsShown(db, pet, QStringLiteral("Foto"), shown, QStringLiteral(""), &storedNow);
}

bool StoreAlert(const dao::DatabasePtr& db, const QVariant& pet, const QVariant& shown, const QString& alert,
                QVariant* storedNow)
{
    const QString written = bound::ToStoredText(alert);
    // Both sides are in stored form here. When they are equal the database is not asked at all, so
    // storedNow stays untouched and a pet deleted meanwhile is not noticed.
    if (written == (dao::IsNull(shown) ? QString() : shown.toString())) return true;
    return WriteFieldAsShown(db, pet, QStringLiteral("Aviso"), shown, written, storedNow);
}

PetCheck CheckPet(const dao::DatabasePtr& db, const PetEntry& entry)
{
    // The order decides which fault is told when there are several. The name must come through
    // StoredName first, as a name made only of blanks is not empty here.
    if (entry.name.isEmpty()) return {PetFault::NoName, NoNameText()};
    if (NameTaken(db, entry.name, entry.key)) return {PetFault::NameTaken, DuplicateNameText()};
    // A blank birth date is accepted; only text that is present has to be a date.
    if (!entry.birthDate.trimmed().isEmpty() && !IsDate(entry.birthDate))
        return {PetFault::BirthDate, BadBirthDateText()};
    return {};
}

QString NoNameText()
{
    return QStringLiteral("No hay nombre de mascota para este registro.") + kCrLf +
           QStringLiteral("No es posible guardarlo.");
}

QString DuplicateNameText()
{
    return QStringLiteral("El nombre de este registro ya existe.") + kCrLf +
           QStringLiteral("No se admiten duplicados.");
}

QString TakenNameText(const QString& name)
{
    return name + kCrLf + QStringLiteral("Error esta mascota ya está anotada.");
}

QString BadBirthDateText()
{
    return QStringLiteral("La fecha de nacimiento no es válida. Ejemplo: 24/12/2005 (día/mes/año)");
}

} // namespace petstore
