// The appointments window's day book: loading, the day picked in the calendar, its row and
// list, the toolbar and closing.
#include "agenda/frmagenda.h"

#include "agenda/agendabook.h"
#include "agenda/agendastore.h"
#include "core/globals.h"
#include "core/shared/deletedelsewhere.h"
#include "core/showerror.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/modal.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/statushints.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QStatusBar>

namespace {
// The date labels hold the day as text in this format, and SetDataBase parses it back with the
// same one, so the two directions must stay alike.
const QString kDayFormat = QStringLiteral("dd/MM/yyyy");
const QString kAllDays = QStringLiteral("SELECT * FROM Agenda ORDER BY Fecha");
// The literal has to equal agenda::NoCitas, which SetDataBase writes; otherwise placeholder rows
// would outlive the window.
const QString kDeletePlaceholders = QStringLiteral("DELETE FROM Agenda WHERE Citas = 'No hay citas'");
} // namespace

QString FrmAgenda::statusText() const { return sbStatusBar->currentMessage(); }

int FrmAgenda::frontPanel() const { return picGroup->currentWidget() == picSearch ? 2 : 0; }

bool FrmAgenda::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn &&
        (watched == cboCitasAplicadas->textPart() || watched == cboCitasAplicadas->listPart()))
        m_hints->show(QStringLiteral("Citas de la fecha seleccionada"));
    // A click on the search panel's background puts the caret in the search box.
    if (event->type() == QEvent::MouseButtonPress && watched == picSearch) txtSearch->setFocus();
    return QDialog::eventFilter(watched, event);
}

bool FrmAgenda::Form_Load()
{
    bool petGone = false;
    // A missing pet leaves the block by a plain return, which counts as loaded because the user
    // has already been told; petGone carries that case out separately.
    const bool loaded = Trapped(QStringLiteral("frmAgenda/Form_Load"), [&] {
        datAgenda->setDatabaseName(Prog().MainDbPath);
        petGone = !readPetName();
        if (petGone) return;
        lblNamePac->setText(m_petName);
        {
            // The window itself sets the day: no pick.
            const QSignalBlocker quiet(Calendar);
            Calendar->setSelectedDate(Today());
        }
        lblMainDate->setText(Calendar->selectedDate().toString(kDayFormat));
        cboCitasAplicadas->Clear();
        for (QPushButton* off : {cmdCancelaCita, cmdFind, cmdShowAll})
            off->setEnabled(false);
        m_citaHour = m_citaMinute = QStringLiteral("--");
        // Cleared before SetCitasMode, which picks the closing key by this flag.
        m_citaAdded = false;
        picGroup->setCurrentWidget(picDay);
        SetCitasMode();
        LoadCombos();
        ShowDay();
        // Filling an empty combo box makes its first entry current. Index -1 undoes that, and
        // cboHora_Click relies on it to tell that no minute was picked.
        cboHora->setCurrentIndex(-1);
        cboMin->setCurrentIndex(-1);
        SetDefaultPointer();
    });
    // Closing goes through done, so Form_Unload and its removal of placeholder rows run after a
    // failed load as well.
    if (!loaded || petGone) done(QDialog::Rejected);
    return loaded && !petGone;
}

bool FrmAgenda::readPetName()
{
    m_petName = Prog().CurrentPetName;
    // Without a key there is no row to look up, and the window keeps the name in CurrentPetName.
    if (!m_openedForPet.isValid()) return true;
    const std::optional<QString> stored = agenda::PetName(Prog().MainDb, m_openedForPet);
    if (!stored) {
        // Deleted at another workstation since the main window showed it.
        MsgBox(PetDeletedElsewhereText(), vb::Critical, QStringLiteral("Mirvo"));
        return false;
    }
    m_petName = *stored;
    return true;
}

void FrmAgenda::LoadCombos()
{
    cboHora->addItems(agenda::HourItems());
    cboMin->addItems(agenda::MinuteItems());
    cboMes->addItems(agenda::MonthItems());
    cboAno->addItems(agenda::YearItems(Today().year()));
    cboAno->setCurrentIndex(-1);
}

void FrmAgenda::setKeys(bool citas, bool buscar, bool cancelar, bool salir)
{
    const std::pair<const char*, bool> states[] = {
        {"Citas", citas}, {"Buscar", buscar}, {"Cancelar", cancelar}, {"Salir", salir}};
    // The four names must already be in m_keys: value gives a null pointer for a missing one.
    for (const auto& [key, on] : states)
        m_keys.value(QLatin1String(key))->setEnabled(on);
}

void FrmAgenda::setKeysKeepingCancelar(bool citas, bool buscar, bool salir)
{
    setKeys(citas, buscar, m_keys.value(QStringLiteral("Cancelar"))->isEnabled(), salir);
}

void FrmAgenda::ShowDay()
{
    // SetDataBase comes first because it leaves the record view on the day's row, and
    // LoadComboCitas reads whichever row is current.
    SetDataBase();
    setKeysKeepingCancelar(false, true, false);
    LoadComboCitas();
}

void FrmAgenda::Calendar_DateClick()
{
    // The label is the input of ShowDay: SetDataBase takes the day from its text, not from the
    // calendar.
    lblMainDate->setText(Calendar->selectedDate().toString(kDayFormat));
    ShowDay();
}

void FrmAgenda::SetCitasMode()
{
    // Exactly one of the two closing keys is on: Cancelar while nothing has been booked, Salir
    // once m_citaAdded is set.
    setKeys(false, true, !m_citaAdded, m_citaAdded);
    cmdPrintDates->setEnabled(cboCitasAplicadas->Text() != agenda::NoCitas);
    setTabStops(false);
}

void FrmAgenda::SortDB()
{
    Trapped(QStringLiteral("frmAgenda/SortDB() "), [&] {
        // Opening the source again brings in rows added by other workstations but loses the
        // current row, so SetDataBase searches for its day after each call.
        datAgenda->setRecordSource(kAllDays);
        datAgenda->Refresh();
    });
}

dao::RecordsetPtr FrmAgenda::dayRows() const
{
    // No rows when the record view could not open its source (reported there).
    dao::RecordsetPtr rows = datAgenda->Recordset();
    if (!rows) throw VbError(vberr::ObjectVariableNotSet, QStringLiteral("Object variable or With block variable not set"));
    return rows;
}

void FrmAgenda::SetDataBase()
{
    const QString dayText = lblMainDate->text();
    Trapped(QStringLiteral("frmAgenda/SetDataBase() con Fecha = ") + dayText, [&] {
        const QDate day = QDate::fromString(dayText, kDayFormat);
        const QString criterion = QStringLiteral("Fecha = ?");
        SortDB();
        dao::RecordsetPtr days = dayRows();
        days->FindFirst(criterion, {day});
        if (!days->NoMatch()) {
            // The row found may hold only the placeholder. LoadComboCitas settles that afterwards
            // and turns cmdPrintDates off again for an empty day.
            cmdCancelaCita->setEnabled(true);
            cmdShowID->setEnabled(true);
            cmdPrintDates->setEnabled(true);
            return;
        }
        // A day shown without a row gets a placeholder row, in date order among the others.
        // Another workstation showing the same day may have just made it: that row will do.
        days->AddNew();
        days->SetValue(QStringLiteral("Fecha"), day);
        days->SetValue(QStringLiteral("Citas"), agenda::NoCitas);
        try {
            days->Update();
        } catch (const VbError& e) {
            // Only the duplicate key is expected here; any other error ends the block.
            // CancelUpdate drops the pending new row before the source is opened again.
            if (e.number() != jet::DuplicateKey) throw;
            days->CancelUpdate();
        }
        // Reading again puts the new row, ours or the other workstation's, in its place by date,
        // and the search makes it current for LoadComboCitas.
        SortDB();
        dayRows()->FindFirst(criterion, {day});
        cmdCancelaCita->setEnabled(false);
        cmdPrintDates->setEnabled(false);
    });
}

std::optional<QVariant> FrmAgenda::currentCitas() const
{
    const dao::RecordsetPtr days = dayRows();
    // The two failures stay apart: nullopt means no current row, which LoadComboCitas raises as an
    // error, while a deleted row gives an invalid value and no error.
    if (!days->HasCurrent()) return std::nullopt;
    try {
        return days->Value(QStringLiteral("Citas"));
    } catch (const VbError& e) {
        // A placeholder row that another workstation's agenda deleted when it closed.
        if (e.number() == jet::RecordDeleted) return QVariant();
        throw;
    }
}

void FrmAgenda::LoadComboCitas()
{
    Trapped(QStringLiteral("frmAgenda/LoadComboCitas"), [&] {
        // Read before the list is cleared, so that a failure here leaves the old lines on show.
        const std::optional<QVariant> current = currentCitas();
        if (!current) dao::RaiseJetError(jet::NoCurrentRecord);
        const QVariant citas = *current;
        cboCitasAplicadas->Clear();
        if (agenda::IsEmptyDay(citas)) {
            cboCitasAplicadas->setText(agenda::NoCitas);
            cmdPrintDates->setEnabled(false);
            return;
        }
        // The prompt also serves as a marker: while it is the text, cmdCancelaCita_Click asks for
        // a line to be chosen instead of cancelling.
        cboCitasAplicadas->setText(agenda::CitasPrompt);
        for (const QString& line : agenda::CitaLines(citas))
            cboCitasAplicadas->AddItem(line);
        cmdPrintDates->setEnabled(true);
    });
}

void FrmAgenda::Toolbar_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Citas")) {
        // Each step is guarded by itself, so one that fails does not keep the later ones from
        // running. Their order still counts: the row is found before its list is loaded.
        IgnoringErrors([&] { picGroup->setCurrentWidget(picDay); });
        IgnoringErrors([&] { SetCitasMode(); });
        IgnoringErrors([&] { SetDataBase(); });
        IgnoringErrors([&] { LoadComboCitas(); });
        IgnoringErrors([&] { picDay->setFocus(); });
    } else if (key == QLatin1String("Buscar")) {
        IgnoringErrors([&] { picGroup->setCurrentWidget(picSearch); });
        IgnoringErrors([&] { lblSearchFecha_Change(); });
        IgnoringErrors([&] { SetSearchMode(); });
        IgnoringErrors([&] { ShowRecordCount(); });
        // YearItems reaches at least one year past the current one, so from 2000 on this year is
        // among the entries.
        IgnoringErrors([&] { cboAno->setCurrentText(QString::number(Today().year())); });
        IgnoringErrors([&] { txtSearch->setText(m_petName); });
        IgnoringErrors([&] { txtSearch->setFocus(); });
    } else if (key == QLatin1String("Cancelar") || key == QLatin1String("Salir")) {
        done(QDialog::Rejected);
    }
}

void FrmAgenda::done(int result)
{
    if (!m_unloaded) {
        // Set before unloading, so that a further call of done cannot unload twice. Escape and the
        // close box arrive here too, through QDialog's reject.
        m_unloaded = true;
        Form_Unload();
    }
    QDialog::done(result);
}

void FrmAgenda::Form_Unload()
{
    Trapped(QStringLiteral("frmAgenda/Form_Unload"), [&] {
        // Placeholder rows go, this workstation's and any other's, on a connection of their own.
        dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
        Prog().CurrentSQL = kDeletePlaceholders;
        db->Execute(Prog().CurrentSQL);
        db->Close();
        // The deletion went through another connection, so the record view is read again to drop
        // the rows that are gone.
        datAgenda->Refresh();
    });
    SetHourglass();
}

void ShowAgenda(std::optional<long> pet, DataControl* petView, const ShowPetIdentification& showPetId,
                QWidget* parent)
{
    FrmAgenda window(pet, petView, showPetId, parent);
    // When Form_Load returns false it has already closed and unloaded the window, which is then
    // never shown. Otherwise the window lives on the stack until the modal loop ends.
    if (window.Form_Load()) ShowModal(&window);
}
