/*
 * Changes a day of the book by reading its row, editing the lines and writing them back within one
 * transaction, instead of storing a list read earlier. ChangeDay is the frame: the caller's
 * callbacks decide the edit and may call the pet functions on the same connection, which brings
 * their reads and writes into that transaction.
 */
#include "agenda/agendastore.h"

#include "agenda/agendabook.h"
#include "platform/db/jetsql.h"

#include <algorithm>

namespace agenda {

QString CitasText(QStringList lines)
{
    if (lines.isEmpty()) return NoCitas;
    // Times have a fixed width, so comparing whole lines puts "09:30" before "10:00" and then goes
    // by name.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString& a, const QString& b) { return dao::CompareText(a, b) < 0; });
    return lines.join(CrLf) + CrLf;
}

void ChangeDay(const dao::DatabasePtr& db, const QDate& day, const std::function<void(QStringList& lines)>& change,
               const std::function<void()>& alongside)
{
    db->BeginWriteTrans();
    try {
        dao::RecordsetPtr row =
            db->OpenRecordset(QStringLiteral("SELECT Citas FROM Agenda WHERE Fecha = ?"), dao::dbOpenSnapshot, 0, {day});
        const bool stored = row->HasCurrent();
        QStringList lines = stored ? CitaLines(row->Value(QStringLiteral("Citas"))) : QStringList();
        row->Close();
        // An exception thrown by change abandons the edit: nothing is written yet, and the handler
        // below rolls back and passes it on.
        change(lines);
        const QString text = CitasText(lines);
        if (stored)
            db->Execute(QStringLiteral("UPDATE Agenda SET Citas = ? WHERE Fecha = ?"), dao::dbFailOnError, {text, day});
        else
            db->Execute(QStringLiteral("INSERT INTO Agenda (Fecha, Citas) VALUES (?, ?)"), dao::dbFailOnError,
                        {day, text});
        if (alongside) alongside();
        db->CommitTrans();
    } catch (...) {
        if (db->InTransaction()) db->Rollback();
        throw;
    }
}

std::optional<QString> PetName(const dao::DatabasePtr& db, const QVariant& petKey)
{
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT Mascotas FROM Identificacion WHERE IDPac = ?"),
                                                   dao::dbOpenSnapshot, 0, {petKey});
    std::optional<QString> name;
    // A pet whose name is Null gives an empty string, so that nullopt means only a missing pet.
    if (rs->HasCurrent()) name = dao::IsNull(rs->Value(0)) ? QString() : rs->Value(0).toString();
    rs->Close();
    return name;
}

void SetNextAppointment(const dao::DatabasePtr& db, const QVariant& petKey, const QString& proxCita)
{
    db->Execute(QStringLiteral("UPDATE Identificacion SET ProxCita = ? WHERE IDPac = ?"), dao::dbFailOnError,
                {proxCita, petKey});
}

void ClearNextAppointment(const dao::DatabasePtr& db, const QVariant& petKey, const QString& proxCita)
{
    if (!petKey.isValid() || dao::IsNull(petKey)) return;
    // A pet since booked for another time keeps that appointment, as its ProxCita no longer
    // matches.
    db->Execute(QStringLiteral("UPDATE Identificacion SET ProxCita = Null WHERE ProxCita = ? AND IDPac = ?"),
                dao::dbFailOnError, {proxCita, petKey});
}

} // namespace agenda
