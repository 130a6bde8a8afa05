// The appointments window's search panel: the record view walked day by day, the day's lines,
// the search by text, the month filter, "Muestra todo", the count and a line's pet.
#include "agenda/frmagenda.h"

#include "agenda/agendabook.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "core/texttools.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/simplecombo.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {
// Ordered by date, like the search and month queries, so that the movement keys step through the
// days in calendar order.
const QString kAllDays = QStringLiteral("SELECT * FROM Agenda ORDER BY Fecha");
const QString kNotice = QStringLiteral("Aviso");

// The year typed or picked in the year list: its leading number (0 when it has none), or this
// year when the box is empty.
int yearOf(const QString& text)
{
    if (text.isEmpty()) return Today().year();
    // Nine digits at most, so that toInt() cannot overflow: " 2024 x" gives 2024, and a longer run
    // of digits is cut after the ninth.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*(\\d{1,9})"));
    const QRegularExpressionMatch m = leadingNumber.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
} // namespace

void FrmAgenda::SetSearchMode()
{
    setKeysKeepingCancelar(true, false, true);
    // Goes by the text LoadComboSearch() left in the list, so the list has to be loaded before
    // this mode is set.
    cmdPrintDates2->setEnabled(cboDepurarCitas->Text() != agenda::NoCitas);
    setTabStops(true);
}

void FrmAgenda::ShowRecordCount()
{
    const dao::RecordsetPtr days = datAgenda->Recordset();
    // An empty or missing view counts as 0 and is not asked for its RecordCount.
    lblRC->setText(QString::number(days && days->HasCurrent() ? days->RecordCount() : 0));
}

void FrmAgenda::LoadComboSearch()
{
    Trapped(QStringLiteral("frmAgenda/LoadComboSearch() "), [&] {
        // The optional tells a view without a current row from a row whose Citas is null. Without
        // a row the text is blank and the list empty; on a day without appointments the text is
        // NoCitas; otherwise the text is blank and the lines are added.
        const std::optional<QVariant> current = datAgenda->Recordset() ? currentCitas() : std::nullopt;
        const bool shown = current.has_value();
        const QVariant citas = current.value_or(QVariant());
        cboDepurarCitas->Clear();
        cboDepurarCitas->setText(shown && agenda::IsEmptyDay(citas) ? agenda::NoCitas : QString());
        for (const QString& line : agenda::CitaLines(citas))
            cboDepurarCitas->AddItem(line);
    });
}

// The shown date follows the record view's row, and with it the search list.
void FrmAgenda::datAgenda_Reposition()
{
    IgnoringErrors([&] {
        const dao::RecordsetPtr days = datAgenda->Recordset();
        const bool shown = days && days->HasCurrent();
        lblSearchFecha->setText(shown ? days->Value(QStringLiteral("Fecha")).toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                      : QString());
    });
    // Called by hand, as a QLabel has no signal for changed text. It stands outside
    // IgnoringErrors(), so the list is loaded anew even when the date could not be read or is the
    // same as before.
    lblSearchFecha_Change();
}

void FrmAgenda::lblSearchFecha_Change()
{
    // The list about to be loaded has no picked line, so there is nothing to delete yet.
    cmdDelete->setEnabled(false);
    // The caption is more than decoration: the print and document keys of this panel take their
    // date from it.
    datAgenda->setCaption(lblSearchFecha->text());
    LoadComboSearch();
}

void FrmAgenda::txtSearch_Change() { cmdFind->setEnabled(!txtSearch->text().trimmed().isEmpty()); }

// Brings the full agenda back after a search that found nothing, and returns to the day shown
// before it. The caller must read that day before it replaces the record source.
void FrmAgenda::showAllAgainOn(const QVariant& day)
{
    datAgenda->setRecordSource(kAllDays);
    datAgenda->Refresh();
    dayRows()->FindFirst(QStringLiteral("Fecha = ?"), {day});
}

void FrmAgenda::cmdFind_Click()
{
    Trapped(QStringLiteral("frmAgenda/cmdFind() "), [&] {
        const QVariant shownDay = dayRows()->Value(QStringLiteral("Fecha"));
        // The text as typed, anywhere in a day's lines: a pet's name or a time.
        const QString pattern = QLatin1Char('*') + BoundLikePattern(txtSearch->text(), LikeWildcards::Typed, false) +
                                QLatin1Char('*');
        // The pattern is bound as a parameter, so a quote in the typed text cannot break the
        // statement.
        Prog().CurrentSQL = dao::SqlQuery(QStringLiteral("SELECT * FROM Agenda WHERE Citas Like ? ORDER BY Fecha"), {pattern});
        datAgenda->setRecordSource(Prog().CurrentSQL);
        datAgenda->Refresh();
        cmdShowAll->setEnabled(true);
        if (!dayRows()->HasCurrent()) {
            // The full view is restored before the message, so the agenda is already back behind
            // the box. cmdShowAll then goes off, as everything is shown.
            showAllAgainOn(shownDay);
            MsgBox(QStringLiteral("No existe esa persona."), vb::Information, kNotice);
            cmdShowAll->setEnabled(false);
            return;
        }
        ShowRecordCount();
    });
}

void FrmAgenda::cboMes_Click()
{
    Trapped(QStringLiteral("frmAgenda/cboMes() "), [&] {
        const QVariant shownDay = dayRows()->Value(QStringLiteral("Fecha"));
        dao::SqlQuery query(QStringLiteral("SELECT * FROM Agenda WHERE NOT IsNull(Citas) AND Citas <>''"));
        // With no month chosen the filter stays at all days that have appointments. Otherwise the
        // month is the item's index plus one, which needs January at index 0: index 4 asks for
        // month 5.
        if (!cboMes->currentText().isEmpty())
            query += dao::SqlQuery(QStringLiteral(" AND month(Fecha)=? AND year(Fecha)=?"),
                                   {cboMes->currentIndex() + 1, yearOf(cboAno->currentText())});
        // Added last, because the month condition, when there is one, has to come before the
        // ordering.
        query += dao::SqlQuery(QStringLiteral(" ORDER BY Fecha"));
        Prog().CurrentSQL = query;
        datAgenda->setRecordSource(Prog().CurrentSQL);
        datAgenda->Refresh();
        cmdShowAll->setEnabled(true);
        if (!dayRows()->HasCurrent()) {
            showAllAgainOn(shownDay);
            MsgBox(QStringLiteral("No existen datos en ese mes."), vb::Information, kNotice);
            cmdShowAll->setEnabled(false);
            cmdCopyAgenda->setEnabled(false);
            return;
        }
        ShowRecordCount();
        cmdCopyAgenda->setEnabled(true);
    });
}

void FrmAgenda::cmdShowAll_Click()
{
    Trapped(QStringLiteral("frmAgenda/cmdShowAll() "), [&] {
        datAgenda->setRecordSource(kAllDays);
        datAgenda->Refresh();
        cmdShowAll->setEnabled(false);
        ShowRecordCount();
    });
}

// The four movement keys: nothing on an empty view; no wrapping at either end.
void FrmAgenda::navigate(void (dao::Recordset::*move)(), bool (dao::Recordset::*past)() const,
                         void (dao::Recordset::*back)())
{
    Trapped(QStringLiteral("frmAgenda/Controles"), [&] {
        const dao::RecordsetPtr days = datAgenda->Recordset();
        if (!days || !days->HasCurrent()) return;
        (days.get()->*move)();
        // With three days and the third shown, MoveNext lands past the end, the test says so and
        // MoveLast returns to the third. The first and last keys pass null here, which skips the
        // step.
        if (past && (days.get()->*past)()) (days.get()->*back)();
        cboDepurarCitas->setFocus();
    });
}

void FrmAgenda::showLinePet(SimpleCombo* list)
{
    const QString text = list->Text();
    const QString trimmed = text.trimmed();
    // The prompt and the empty-day text are not appointments; they end the command without a
    // message.
    if (trimmed == agenda::CitasPrompt || trimmed == agenda::NoCitas) return;
    if (trimmed.isEmpty() || text.size() < 7) {
        MsgBox(QStringLiteral("Debe seleccionar una mascota que tiene cita."), vb::Information, QStringLiteral("Aviso..."));
        return;
    }
    // The line's first seven characters come before the name. The cut is made on the untrimmed
    // text, since trimming leading blanks would shift it. The name has to be stored before the
    // callback runs, because the callback is given the window alone.
    Prog().ShowIDPetName = text.mid(7);
    if (m_showPetId) m_showPetId(this);
}
