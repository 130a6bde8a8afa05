#pragma once
// The appointments window "Agenda de Citas": gives appointments to the pet it was opened for (by
// its key; its name as stored heads the window and the lines) on a day picked in the month calendar, cancels them, and browses and searches
// the book. The record view datAgenda works on MIRVODAT.MDB through a connection of its own; a
// day that has no row gets a placeholder row ("No hay citas") while it is shown, and every
// placeholder row of the table goes when the window closes.
//
// Each booking and cancellation changes the day's stored text inside one write transaction on
// the main window's database (MainDb), together with the pet's next appointment (ProxCita), so
// that two workstations working on one day never lose each other's lines; both lists are then
// read again from what was stored.
#include "agenda/frmagenda_internals.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <QVariant>

namespace dao {
class Recordset;
}

class DataControl;
class QAction;
class StatusHints;

// Opens the identification window for Prog().ShowIDPetName, modally over `parent`.
using ShowPetIdentification = std::function<void(QWidget* parent)>;

// Its controls, state and commands are private: tests reach them through Inside(w) alone
// (tests/support/agendawindowaccess.h).
class FrmAgenda : public QDialog, private FrmAgendaInternals {
    Q_OBJECT
    friend class FrmAgendaTestAccess;

public:
    // pet: the key of the pet given appointments (its ProxCita is written); without one, the
    // window books under the name in CurrentPetName. petView: the main window's pet view, shown
    // again after a booking; showPetId opens the identification window of a line's pet.
    FrmAgenda(std::optional<long> pet, DataControl* petView, ShowPetIdentification showPetId,
              QWidget* parent = nullptr);

    // Loads the window's state for its pet and today; false when loading failed or the pet is
    // gone (told, and the window unloaded).
    bool Form_Load();

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadCombos();
    // Shows the day of lblMainDate: its row, its list and the toolbar.
    void ShowDay();

    QAction* toolbarButton(const QString& key) const { return m_keys.value(key); }
    QWidget* toolbarWidget(const QString& key) const;
    QString statusText() const;
    // The panel in front: 0 the day panel, 2 the search panel.
    int frontPanel() const;

    // Layout (frmagenda_layout.cpp).
    void buildToolbar();
    QFrame* buildDayPanel();
    QFrame* buildSearchPanel();
    void installHints();
    // Tab stops on for the keys of the panel in front, off for the other's.
    void setTabStops(bool searchPanel);

    // Day book (frmagenda.cpp).
    void Toolbar_ButtonClick(const QString& key);
    void Calendar_DateClick();
    void SetDataBase();
    void SortDB();
    std::shared_ptr<dao::Recordset> dayRows() const;
    // Citas of the record view's current row (nullopt without one).
    std::optional<QVariant> currentCitas() const;
    void LoadComboCitas();
    void SetCitasMode();
    void Form_Unload();
    // The name of the pet the window is for, as stored; false (told) when the pet is gone.
    bool readPetName();
    void setKeys(bool citas, bool buscar, bool cancelar, bool salir);
    void setKeysKeepingCancelar(bool citas, bool buscar, bool salir);

    // Booking and cancelling (frmagenda_booking.cpp).
    void cboHora_Click();
    void cboMin_Click();
    void cmdSetAppoiment_Click();
    // Asks about the line against the day list; sameTime tells that the user agreed to share
    // its time with another pet.
    bool AddCita(const QString& line, bool& sameTime);
    enum class BookingStored { Stored, Failed, DayChanged };
    // Stores the line into the day as stored, unless that day now holds the line, or another
    // line of its time that the user was not asked about (DayChanged: nothing written).
    BookingStored storeBooking(const QString& line, bool sameTimeAgreed);
    void cmdCancelaCita_Click();
    void cmdDelete_Click();
    void Borrar_Cita(SimpleCombo* list, const QString& dayText);
    // Takes the line out of the day as stored, and the next appointment it gave out of its
    // pet; false (nothing written) when the stored day no longer holds the line.
    bool removeStoredLine(const QString& line, const QString& dayText);
    void cboCitasAplicadas_Change();
    void cboDepurarCitas_Change();
    void cmdDelAll_Click();
    void refreshPetView();

    // Search panel (frmagenda_search.cpp).
    void SetSearchMode();
    void ShowRecordCount();
    void LoadComboSearch();
    void lblSearchFecha_Change();
    void datAgenda_Reposition();
    void txtSearch_Change();
    void cmdFind_Click();
    void cboMes_Click();
    void cmdShowAll_Click();
    void showAllAgainOn(const QVariant& day);
    void navigate(void (dao::Recordset::*move)(), bool (dao::Recordset::*past)() const,
                  void (dao::Recordset::*back)());
    void showLinePet(SimpleCombo* list);

    // Printing and documents (frmagenda_print.cpp).
    void buildPrintCommands();
    // Prints the list headed by its day's date; reports its own failures.
    void PrintCitas(const QString& dateText, SimpleCombo* list);
    // The list with its pets' telephones as a document headed by dateText.
    void CopyCitas2Word(SimpleCombo* list, const QString& dateText);
    // The pet's telephones on one line ("" when there is no such pet); raises on failure.
    QString GetPetPhones(const QString& petName);
    // The days of the search panel's record view as one document.
    void cmdCopyAgenda_Click();

    // The key of the pet a line's name stands for (see frmagenda_booking.cpp); invalid when no
    // pet can be known for certain.
    QVariant petOfLineKey(const QString& name) const;
    DataControl* m_petView;
    // The key of the pet the window was opened for (the main window's pet), Null without one,
    // and its name as stored when the window opened.
    QVariant m_openedForPet;
    QString m_petName;
    ShowPetIdentification m_showPetId;
    QHash<QString, QAction*> m_keys;
    StatusHints* m_hints = nullptr;
    QString m_citaHour = QStringLiteral("--");
    QString m_citaMinute = QStringLiteral("--");
    QString m_citaDateTime;
    bool m_citaAdded = false;
    bool m_unloaded = false;
};

// Opens the window modally for the pet with the key `pet` (see FrmAgenda).
void ShowAgenda(std::optional<long> pet, DataControl* petView, const ShowPetIdentification& showPetId,
                QWidget* parent);
