#include "agenda/agendastore.h"

#include "agenda/agendabook.h"
#include "platform/db/jetsql.h"

#include <algorithm>

namespace agenda {

QString CitasText(QStringList lines)
{
    if (lines.isEmpty()) return NoCitas;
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

void SetNextAppointment(const dao::DatabasePtr& db, const QVariant& petKey, const QString& proxCita)
{
    db->Execute(QStringLiteral("UPDATE Identificacion SET ProxCita = ? WHERE IDPac = ?"), dao::dbFailOnError,
                {proxCita, petKey});
}

void ClearNextAppointment(const dao::DatabasePtr& db, const QString& petName, const QString& proxCita,
                          const QStringList& stillBooked)
{
    const QString clear = QStringLiteral("UPDATE Identificacion SET ProxCita = Null WHERE ProxCita = ?");
    db->Execute(clear + QStringLiteral(" AND Mascotas = ?"), dao::dbFailOnError, {proxCita, petName});
    if (db->RecordsAffected() > 0) return;
    dao::RecordsetPtr carriers =
        db->OpenRecordset(QStringLiteral("SELECT IDPac, Mascotas FROM Identificacion WHERE ProxCita = ?"),
                          dao::dbOpenSnapshot, 0, {proxCita});
    QVariantList unbooked;
    for (; carriers->HasCurrent(); carriers->MoveNext())
        if (!stillBooked.contains(carriers->Value(QStringLiteral("Mascotas")).toString()))
            unbooked << carriers->Value(QStringLiteral("IDPac"));
    carriers->Close();
    if (unbooked.size() == 1)
        db->Execute(clear + QStringLiteral(" AND IDPac = ?"), dao::dbFailOnError, {proxCita, unbooked.first()});
}

} // namespace agenda
