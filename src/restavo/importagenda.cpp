#include "restavo/importagenda.h"

#include "restavo/importpets.h"

namespace restavo {

AgendaTransfer TransferAgendaDays(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb)
{
    const QString day = QStringLiteral("Fecha");
    const QString appointments = QStringLiteral("Citas");
    AgendaTransfer result;
    dao::RecordsetPtr from = oldDb->OpenRecordset(QStringLiteral("SELECT * FROM Agenda"), dao::dbOpenDynaset);
    dao::RecordsetPtr to = newDb->OpenRecordset(QStringLiteral("Agenda"), dao::dbOpenDynaset);
    for (; !from->IsEOF(); from->MoveNext()) {
        try {
            const QVariant date = from->Value(day);
            to->FindFirst(QStringLiteral("Fecha = ?"), {date});
            const bool newDay = to->NoMatch();
            if (newDay) {
                to->AddNew();
                to->SetValue(day, date);
            } else {
                to->Edit();
            }
            to->SetValue(appointments, from->Value(appointments));
            to->Update();
            if (newDay) ++result.days;
        } catch (const VbError&) {
            CancelAdding(to);
            ++result.leftBehind;
        }
    }
    return result;
}

} // namespace restavo
