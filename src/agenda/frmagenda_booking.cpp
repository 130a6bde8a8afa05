// The appointments window's bookings: the time chosen, an appointment given, cancelled from
// either list, the keys under the lists and the purge of the whole agenda.
#include "agenda/frmagenda.h"

#include "agenda/agendabook.h"
#include "agenda/agendastore.h"
#include "core/shared/deletedelsewhere.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/simplecombo.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {
const QString kDayFormat = QStringLiteral("dd/MM/yyyy");
const QString kEditing = QStringLiteral("Editando citas");

enum CitaFound { NotFound = 0, SameLine = 1, SameTime = 2 };

// Two lines of the day at the same time: a line starts with its "hh:mm".
bool atSameTime(const QString& a, const QString& b) { return a.left(5) == b.left(5); }

// Looks for `line` among the list's lines: the line itself, or else the first line of its
// time; the line found becomes the selected one.
CitaFound FindCitaInCombo(const QString& line, SimpleCombo* list)
{
    for (int i = 0; i < list->ListCount(); ++i)
        if (list->List(i) == line) {
            list->setListIndex(i);
            return SameLine;
        }
    for (int i = 0; i < list->ListCount(); ++i)
        if (atSameTime(list->List(i), line)) {
            list->setListIndex(i);
            return SameTime;
        }
    return NotFound;
}

// The book is written on the main window's database, where the pet's next appointment lives.
dao::DatabasePtr bookDatabase()
{
    const dao::DatabasePtr& db = Prog().MainDb;
    if (!db || !db->IsOpen())
        throw VbError(vberr::ObjectVariableNotSet, QStringLiteral("Object variable or With block variable not set"));
    return db;
}

QString petOfLine(const QString& line) { return line.mid(7); }

bool isPrompt(const QString& text) { return text == agenda::CitasPrompt || text == agenda::NoCitas; }
} // namespace

void FrmAgenda::cboHora_Click()
{
    m_citaHour = cboHora->currentText();
    // An hour picked alone is on the hour.
    if (cboMin->currentIndex() < 0) {
        m_citaMinute = QStringLiteral("00");
        cboMin->setCurrentIndex(0);
    }
    lblTime->setText(m_citaHour + QLatin1Char(':') + m_citaMinute);
}

void FrmAgenda::cboMin_Click()
{
    m_citaMinute = cboMin->currentText();
    lblTime->setText(m_citaHour + QLatin1Char(':') + m_citaMinute);
}

void FrmAgenda::cmdSetAppoiment_Click()
{
    const QString agendaTitle = QStringLiteral("Agenda");
    if (lblMainDate->text().isEmpty()) {
        MsgBox(QStringLiteral("Primero seleccione una Fecha."), vb::Information, agendaTitle);
        return;
    }
    if (lblTime->text().isEmpty()) {
        MsgBox(QStringLiteral("Primero seleccione una Hora."), vb::Information, agendaTitle);
        return;
    }
    if (lblTime->text().left(2) == QLatin1String("--")) {
        MsgBox(QStringLiteral("No ha seleccionado la Hora."), vb::Information, agendaTitle);
        return;
    }
    m_citaDateTime = lblMainDate->text() + QLatin1Char(' ') + lblTime->text();
    const QString line = lblTime->text() + QStringLiteral("  ") + m_petName;
    // A day that keeps changing under the question is given up after a few rounds.
    for (int round = 0; round < 3; ++round) {
        bool sameTime = false;
        m_citaAdded = AddCita(line, sameTime);
        if (!m_citaAdded) return;
        const BookingStored stored = storeBooking(line, sameTime);
        // The day's list as stored now, this line and other workstations' ones included; a line
        // that could not be stored leaves it again.
        SetDataBase();
        LoadComboCitas();
        m_citaAdded = stored == BookingStored::Stored;
        if (stored != BookingStored::DayChanged) break;
        // Another workstation gave that time or that line meanwhile: asked again about the day
        // as it is now.
    }
    if (!m_citaAdded) return;
    // A prescription prints only an appointment that was given.
    Prog().RecipeNextAppointment = m_citaDateTime + QStringLiteral(" hr");
    cboCitasAplicadas->setText(agenda::CitasPrompt);
    setKeys(false, true, false, true);
    refreshPetView();
}

bool FrmAgenda::AddCita(const QString& line, bool& sameTime)
{
    sameTime = false;
    switch (FindCitaInCombo(line, cboCitasAplicadas)) {
    case SameLine:
        MsgBox(QStringLiteral("Esa cita ya está anotada."), vb::Information, QStringLiteral("Aviso"));
        return false;
    case SameTime:
        Prog().MessageText =
            QStringLiteral("Para esa hora ya existe una mascota citada.\r\n¿Desea anotarlo para la misma hora?");
        Prog().LastAnswer = MsgBox(Prog().MessageText, vb::YesNo | vb::Critical | vb::DefaultButton1, kEditing);
        sameTime = Prog().LastAnswer == vb::Yes;
        return sameTime;
    case NotFound: break;
    }
    return true;
}

FrmAgenda::BookingStored FrmAgenda::storeBooking(const QString& line, bool sameTimeAgreed)
{
    struct DayChanged {};
    struct PetGone {};
    bool dayChanged = false;
    bool petGone = false;
    const bool stored = Trapped(QStringLiteral("frmAgenda/Guarda_citas"), [&] {
        const dao::DatabasePtr db = bookDatabase();
        if (!m_openedForPet.isValid())
            throw VbError(vberr::ObjectVariableNotSet, QStringLiteral("Object variable or With block variable not set"));
        // The pet the window was opened for gets the appointment, whatever name the line carries.
        const QVariant pet = m_openedForPet;
        try {
            agenda::ChangeDay(
                db, QDate::fromString(lblMainDate->text(), kDayFormat),
                [&](QStringList& lines) {
                    // The pet is read inside the transaction: deleted elsewhere, nothing is stored.
                    if (!agenda::PetName(db, pet)) throw PetGone{};
                    const bool timeTaken = std::any_of(lines.cbegin(), lines.cend(),
                                                       [&](const QString& l) { return atSameTime(l, line); });
                    if (lines.contains(line) || (timeTaken && !sameTimeAgreed)) throw DayChanged{};
                    lines << line;
                },
                [&] { agenda::SetNextAppointment(db, pet, m_citaDateTime); });
        } catch (const DayChanged&) {
            dayChanged = true;
        } catch (const PetGone&) {
            petGone = true;
        }
    });
    if (petGone) {
        Prog().MessageText = PetDeletedElsewhereText() + QStringLiteral("\r\nLa cita no fue guardada.");
        MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
        return BookingStored::Failed;
    }
    if (!stored) return BookingStored::Failed;
    return dayChanged ? BookingStored::DayChanged : BookingStored::Stored;
}

void FrmAgenda::cmdCancelaCita_Click()
{
    const QString text = cboCitasAplicadas->Text();
    if (text == agenda::CitasPrompt) {
        MsgBox(QStringLiteral("Favor de señalar el nombre de la mascota al cual debe cancelarse la cita."),
               vb::Information, QStringLiteral("Aviso..."));
        return;
    }
    // The question names the line that goes: the line itself, or the first one of its time.
    FindCitaInCombo(text.trimmed(), cboCitasAplicadas);
    Prog().MessageText = QStringLiteral("Las citas canceladas no pueden recuperarse.\r\n") +
                         cboCitasAplicadas->Text() + QStringLiteral("\r\n       ¿Desea eliminar esta cita?");
    if (MsgBox(Prog().MessageText, vb::YesNo | vb::Critical | vb::DefaultButton1, kEditing) == vb::Yes)
        Borrar_Cita(cboCitasAplicadas, lblMainDate->text());
}

void FrmAgenda::cmdDelete_Click()
{
    const QString text = cboDepurarCitas->Text();
    if (text.isEmpty()) {
        MsgBox(QStringLiteral("Favor de señalar el nombre de la mascota al cual debe cancelarse la cita."),
               vb::Information, QStringLiteral("Aviso..."));
        return;
    }
    FindCitaInCombo(text.trimmed(), cboDepurarCitas);
    Prog().MessageText = QStringLiteral("Las citas canceladas no pueden recuperarse.\r\n") + cboDepurarCitas->Text() +
                         QStringLiteral("\r\n         ¿Desea eliminar esta cita?");
    Prog().LastAnswer = MsgBox(Prog().MessageText, vb::YesNo | vb::Critical | vb::DefaultButton1, kEditing);
    if (Prog().LastAnswer == vb::Yes) {
        Borrar_Cita(cboDepurarCitas, lblSearchFecha->text());
        cmdDelete->setEnabled(false);
    }
    ShowRecordCount();
}

void FrmAgenda::Borrar_Cita(SimpleCombo* list, const QString& dayText)
{
    const bool dayList = list == cboCitasAplicadas;
    Trapped(QStringLiteral("frmAgenda/Borrar_Cita"), [&] {
        const QString typed = list->Text().trimmed();
        if (FindCitaInCombo(typed, list) == NotFound || !removeStoredLine(list->List(list->ListIndex()), dayText)) {
            MsgBox(QStringLiteral("Esa cita no existe."), vb::Information, QStringLiteral(" Aviso"));
            return;
        }
        if (petOfLine(list->List(list->ListIndex())) == m_petName) {
            if (dayList)
                setKeys(false, true, true, false);
            else
                setKeys(true, false, true, false);
        }
        refreshPetView();
    });
    // Both lists as stored now.
    if (dayList) SetDataBase();
    LoadComboSearch();
    LoadComboCitas();
}

QVariant FrmAgenda::petOfLineKey(const QString& name) const
{
    // The pet that carries the name now (names are unique); a name no pet carries is the
    // window's pet's, known by its key, only when the window books under that name.
    dao::RecordsetPtr named = bookDatabase()->OpenRecordset(QStringLiteral("SELECT IDPac FROM Identificacion WHERE Mascotas = ?"),
                                                dao::dbOpenSnapshot, 0, {name});
    QVariant key = named->HasCurrent() ? named->Value(0) : QVariant();
    named->Close();
    if (!key.isValid() && name == m_petName) key = m_openedForPet;
    return key;
}

bool FrmAgenda::removeStoredLine(const QString& line, const QString& dayText)
{
    struct LineGone {};
    const QDate day = QDate::fromString(dayText, kDayFormat);
    const QString proxCita = dayText + QLatin1Char(' ') + line.left(5);
    const dao::DatabasePtr db = bookDatabase();
    const QVariant petKey = petOfLineKey(petOfLine(line));
    try {
        agenda::ChangeDay(
            db, day,
            [&](QStringList& lines) {
                // Another workstation cancelled it meanwhile: nothing to do here.
                if (!lines.removeOne(line)) throw LineGone{};
            },
            [&] {
                // A past appointment stays the pet's last one.
                if (day > Today()) agenda::ClearNextAppointment(db, petKey, proxCita);
            });
    } catch (const LineGone&) {
        return false;
    }
    return true;
}

void FrmAgenda::cboCitasAplicadas_Change()
{
    const bool line = !isPrompt(cboCitasAplicadas->Text());
    cmdCancelaCita->setEnabled(line);
    cmdShowID->setEnabled(line);
}

void FrmAgenda::cboDepurarCitas_Change()
{
    const QString text = cboDepurarCitas->Text();
    const bool line = !isPrompt(text) && text.size() > 6;
    cmdDelete->setEnabled(line);
    cmdShowIDSearch->setEnabled(line);
}

void FrmAgenda::cmdDelAll_Click()
{
    Prog().MessageText =
        QStringLiteral("Esta opción le permitirá eliminar todas las citas. Los datos eliminados no son recuperables.\r\n"
                       "Le recomendamos que antes de eliminarlas efectúe una copia de su base de datos [") +
        QStringLiteral("MIRVODAT.MDB") +
        QStringLiteral("].\r\nSi está seguro elija [Aceptar] para eliminar todas las citas.");
    Prog().LastAnswer = MsgBox(Prog().MessageText, vb::OKCancel | vb::Critical | vb::DefaultButton2, QStringLiteral("Mirvo"));
    if (Prog().LastAnswer != vb::OK) return;
    PointerGuard pointer;
    SetHourglass();
    Trapped(QStringLiteral("frmAgenda/cmdDelAll"), [&] {
        dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
        Prog().CurrentSQL = QStringLiteral("DELETE FROM Agenda WHERE Citas <> ''");
        db->Execute(Prog().CurrentSQL);
        db->Close();
        datAgenda->Refresh();
        setKeys(false, false, false, true);
        txtSearch->setText(QString());
        for (QPushButton* off : {cmdDelAll, cmdPrintDates2, cmdDelete})
            off->setEnabled(false);
        ShowRecordCount();
    });
}

void FrmAgenda::refreshPetView()
{
    // The main window shows the pet's next appointment as now stored.
    IgnoringErrors([&] {
        if (m_petView && m_petView->Recordset() && !m_petView->anyDataChanged()) m_petView->UpdateControls();
    });
}
