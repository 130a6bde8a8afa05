/*
 * Walks the old agenda row by row and looks each date up in the new table, which decides whether
 * the row is added, overwrites the stored day or is left out. A refused row is counted and told to
 * leftOut, and the loop goes on; another VbError ends the transfer as a TransferFailure carrying
 * the current subject and step.
 */
#include "restavo/importagenda.h"

#include "restavo/importpets.h"

namespace restavo {

AgendaTransfer TransferAgendaDays(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb, const LeftOut& leftOut,
                                  SameName sameDay)
{
    const QString day = QStringLiteral("Fecha");
    const QString appointments = QStringLiteral("Citas");
    const QString step = QStringLiteral("TransferAgenda");
    QString subject = QStringLiteral("la agenda");
    AgendaTransfer result;
    dao::RecordsetPtr from =
        OpenForTransfer(oldDb, QStringLiteral("SELECT * FROM Agenda"), step, subject, dao::dbOpenSnapshot);
    dao::RecordsetPtr to = OpenForTransfer(newDb, QStringLiteral("Agenda"), step, subject);
    try {
        for (; !from->IsEOF(); from->MoveNext()) {
            ++result.read;
            const QVariant date = from->Value(day);
            subject = QStringLiteral("el día ") + date.toDate().toString(QStringLiteral("dd/MM/yyyy"));
            try {
                // The search is in the new table, so it also meets days stored earlier in this
                // loop.
                to->FindFirst(QStringLiteral("Fecha = ?"), {date});
                const bool newDay = to->NoMatch();
                if (!newDay && sameDay == SameName::KeepApart) {
                    ++result.leftBehind;
                    if (leftOut) leftOut({QStringLiteral("Agenda"), ListedValue(date), {}, {}, {}, SameDay});
                    continue;
                }
                if (newDay) {
                    to->AddNew();
                    to->SetValue(day, date);
                } else {
                    to->Edit();
                }
                to->SetValue(appointments, from->Value(appointments));
                to->Update();
                // Overwritten days are not counted again: two rows of 1 May and one of 2 May give
                // read 3 and days 2, with leftBehind 0 under Join and 1 under KeepApart.
                if (newDay) ++result.days;
            } catch (const VbError& e) {
                CancelAdding(to);
                // Only a refusal of this one row may be skipped; other errors go to the outer
                // catch.
                if (!IsRowRefusal(e)) throw;
                ++result.leftBehind;
                if (leftOut) leftOut({QStringLiteral("Agenda"), ListedValue(date), {}, {}, {}, e.description()});
            }
        }
    } catch (const VbError& e) {
        throw TransferFailure{e, subject, step};
    }
    return result;
}

} // namespace restavo
