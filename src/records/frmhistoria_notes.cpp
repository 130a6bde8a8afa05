// The consultation notes view: loading a pet's notes, the date list and navigation, new, save,
// update, cancel and delete, the save question when a changed note is left, the note boxes'
// rules, the editor's size and font, and the toolbar's Hist key.
#include "records/frmhistoria.h"
#include "records/frmfind.h"
#include "records/changedelsewhere_tell.h"
#include "records/typedkeys.h"
#include "recordstore/notedatelist.h"
#include "recordstore/notekeys.h"
#include "recordstore/notestore.h"
#include "reports/noteimages.h"

#include "core/editcommands.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/clock.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/boxes.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <optional>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");
constexpr int kMaxDateEntries = 32500;

// The entry of a note date or time box was just told refused: so it stays until the events of
// this turn are done.
void markTold(NotesViewState& state, QLineEdit* box)
{
    state.ToldBadBox = box;
    state.ToldBadText = box->text();
    QTimer::singleShot(0, box, [&state] { state.ToldBadBox = nullptr; });
}
bool justTold(const NotesViewState& state, const QLineEdit* box)
{
    return box && state.ToldBadBox == box && box->text() == state.ToldBadText;
}
// The enlarged note editor's height, in twips at the window's loading height.
constexpr int kEnlargedEditorTwips = 5565;

QString describe(std::exception_ptr error) { return CaughtError(error).description(); }

// A refused save of a note: said why, in the program's words when another workstation changed it.
void tellRefusedNote(std::exception_ptr error)
{
    const VbError e = CaughtError(error);
    if (!TellIfChangedElsewhere(e.number(), QStringLiteral("esta nota de consulta")))
        MsgBox(e.description(), vb::Critical | vb::OKOnly, kTitle);
}

// Writes the caption of a bound label; the write counts as a change of its field.
void setBoundCaption(QLabel* label, long value) { static_cast<BoundLabel*>(label)->setCaption(QString::number(value)); }

} // namespace

// The key rules, focus colours and focus tests of the note boxes.
class FrmHistoria::NoteBoxRules : public QObject {
public:
    explicit NoteBoxRules(FrmHistoria* window) : QObject(window), w(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click in the note brings the find-text dialog, when shown, back in front of the window.
        if (watched == w->txtHistory->viewport()) {
            if (event->type() == QEvent::MouseButtonRelease) RaiseFindText();
            return false;
        }
        auto* box = qobject_cast<QWidget*>(watched);
        if (!box) return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (box == w->txtHistory) {
                for (QAction* a : {w->mnuEditSearch, w->mnuEditNextSearch, w->mnuToolsFonts, w->mnuToolsHistFont})
                    a->setEnabled(true);
                w->mnuToolsFormato->setEnabled(true);
            }
            break;
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The window losing the activation, or a menu opening, is no leaving of the box.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            if (box == w->txtFechaDeLaHistoria) {
                Trapped(QStringLiteral("frmHistoria/txtFechaDeLaHistoria_LostFocus"),
                        [&] { w->txtFechaDeLaHistoria_LostFocus(); });
            } else if (box == w->txtHoraDeLaHistoria) {
                Trapped(QStringLiteral("frmHistoria/txtHoraDeLaHistoria_LostFocus"),
                        [&] { w->txtHoraDeLaHistoria_LostFocus(); });
            } else {
                if (box == w->txtHistory) {
                    w->LastHistField = 1;
                    for (QAction* a : {w->mnuEditSearch, w->mnuEditNextSearch, w->mnuToolsFonts, w->mnuToolsHistFont})
                        a->setEnabled(false);
                    w->mnuToolsFormato->setEnabled(false);
                } else if (box == w->txtDx) {
                    w->LastHistField = 2;
                } else if (box == w->txtTTO) {
                    w->LastHistField = 3;
                }
            }
            break;
        }
        case QEvent::KeyPress: return keyPress(box, static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            petrules::FilterCommittedText(static_cast<QInputMethodEvent*>(event),
                                          [&](const QString& ch) { return typed(box, ch); });
            break;
        default: break;
        }
        return false;
    }

private:
    // A character typed into a box (a key, or one of a composed text): false when it is
    // dropped. The note and treatment boxes drop the refused characters; the diagnosis drops
    // an apostrophe or a bar.
    bool typed(QWidget* box, const QString& ch) const
    {
        if (ch.isEmpty()) return true;
        if (box == w->txtHistory || box == w->txtTTO) return !w->RefusedKeys.contains(ch);
        if (box == w->txtDx) return ch != QLatin1String("'") && ch != QLatin1String("|");
        return true;
    }

    bool keyPress(QWidget* box, QKeyEvent* key)
    {
        if (key->key() != Qt::Key_Backspace && !typed(box, key->text())) return true;
        if (box == w->txtDx) {
            // Enter types the full stop that separates diagnoses.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                w->txtDx->textCursor().insertText(QStringLiteral("."));
                return true;
            }
        } else if (box == w->txtHistory && key->modifiers() == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_V: EditPaste(); return true;
            case Qt::Key_X: SendCut(w->txtHistory); return true;
            case Qt::Key_Z: SendUndo(w->txtHistory); return true;
            case Qt::Key_Tab: w->txtHistory->insertPlainText(QStringLiteral("\t")); return true;
            default: break;
            }
        }
        return false;
    }

    FrmHistoria* w;
};

// ---- Set-up ----

void FrmHistoria::buildNoteCommands()
{
    connect(cmdNewHist, &QPushButton::clicked, this, &FrmHistoria::cmdNewHist_Click);
    connect(cmdSaveHist, &QPushButton::clicked, this, &FrmHistoria::cmdSaveHist_Click);
    connect(cmdEditHist, &QPushButton::clicked, this, &FrmHistoria::cmdEditHist_Click);
    connect(cmdCancelHist, &QPushButton::clicked, this, &FrmHistoria::cmdCancelHist_Click);
    connect(cmdDeleteHist, &QPushButton::clicked, this, &FrmHistoria::cmdDeleteHist_Click);
    connect(cmdFirstHist, &QPushButton::clicked, this, &FrmHistoria::cmdFirstHist_Click);
    connect(cmdPreviousHist, &QPushButton::clicked, this, &FrmHistoria::cmdPreviousHist_Click);
    connect(cmdNextHist, &QPushButton::clicked, this, &FrmHistoria::cmdNextHist_Click);
    connect(cmdLastHist, &QPushButton::clicked, this, &FrmHistoria::cmdLastHist_Click);
    connect(cmdChangeFont, &QPushButton::clicked, this, &FrmHistoria::cmdChangeFont_Click);
    connect(cmdShowMoreHist, &QPushButton::clicked, this, &FrmHistoria::cmdShowMoreHist_Click);
    connect(cmdShowNormalHist, &QPushButton::clicked, this, &FrmHistoria::cmdShowNormalHist_Click);
    connect(imgCopyDiag, &QToolButton::clicked, this, &FrmHistoria::imgCopyDiag_Click);
    connect(imgCopyTto, &QToolButton::clicked, this, &FrmHistoria::imgCopyTto_Click);
    connect(cboDate, &CodeListBox::Click, this, &FrmHistoria::cboDate_Click);
    connect(datHist, &DataControl::Reposition, this, &FrmHistoria::datHist_Reposition);
    connect(datHist, &DataControl::Validate, this, &FrmHistoria::datHist_Validate);
    // The data control shows no message of its own.
    connect(datHist, &DataControl::Error, this, [](int, int& response) { response = DataControl::ErrContinue; });

    m_noteRules = new NoteBoxRules(this);
    for (QWidget* box : {static_cast<QWidget*>(txtHistory), static_cast<QWidget*>(txtDx), static_cast<QWidget*>(txtTTO),
                         static_cast<QWidget*>(txtFechaDeLaHistoria), static_cast<QWidget*>(txtHoraDeLaHistoria)})
    {
        box->installEventFilter(m_noteRules);
        m_focusColour->watch(box);
    }
    txtHistory->viewport()->installEventFilter(m_noteRules);
    if (BoundControl* dx = datHist->binding(txtDx)) dx->setMaxLength(210);
    txtHoraDeLaHistoria->setMaxLength(11);

    m_hints->add({
        {"cmdPreviousHist", "Muestra la nota de consulta previa."},
        {"cmdNextHist", "Muestra la nota de consulta siguiente."},
        {"cmdLastHist", "Muestra la última nota de consulta (en orden cronológico)."},
        {"lblNameHist", "Nombre de la mascota"},
        {"lblNumHist", "Número de notas de consultas."},
        {"txtHistory", "Sitio para escribir o mostrar el historial clínico o notas de consulta."},
        {"txtDx", "Muestra o permite escribir los diagnósticos. Cada diagnóstico debe ir separado con un punto y un "
                  "espacio."},
        {"txtTTO", "Muestra o permite escribir los tratamientos."},
        {"txtFechaDeLaHistoria", "Fecha de elaboración de Nota de consulta. Ejemplo: 24/12/2005 (día/mes/año)"},
        {"txtHoraDeLaHistoria",
         "Hora de elaboración de la nota de consulta - Ejemplos para modificarla:: 4:30 PM  ó  16:30"},
    });
}

// ---- Loading, listing and counting ----

bool FrmHistoria::TakeNoteCounter()
{
    PointerGuard pointer;
    SetHourglass();
    return Trapped(QStringLiteral("frmHistoria/SetAllFromHistorias"), [&] {
        // The highest key stored or ever given: one read through the key's index.
        LastIDHistoria = HighestNoteKey(Prog().MainDb);
    });
}

bool FrmHistoria::SetHist()
{
    PointerGuard pointer;
    SetHourglass();
    const bool done = Trapped(QStringLiteral("frmHistoria/SetHist"), [&] {
        ProgramState& p = Prog();
        p.CurrentSQL = QStringLiteral("SELECT * FROM Historias WHERE IDPac = ") +
                       QString::number(ShownPet.value_or(0)) +
                       QStringLiteral(" ORDER BY FechaDeLaHistoria,HoraDeLaHistoria");
        WorkRecordset = p.MainDb->OpenRecordset(p.CurrentSQL, dao::dbOpenDynaset);
        datHist->setRecordset(WorkRecordset);
    });
    if (!done) return false;
    FillcboDate();
    CountHist();
    return true;
}

void FrmHistoria::showNoNote()
{
    IgnoringErrors([&] { datHist->setRecordset(nullptr); });
    WorkRecordset.reset();
    NoNotes = true;
    m_selectingEntry = true;
    cboDate->Clear();
    m_selectingEntry = false;
    lblNumHist->setText(QStringLiteral("0"));
    for (QWidget* command : {cmdNewHist, cmdEditHist, cmdDeleteHist})
        command->setEnabled(false);
    setNoteBoxesOpen(false);
}

void FrmHistoria::setNoteBoxesOpen(bool open)
{
    txtHistory->setReadOnly(!open);
    for (QLineEdit* box : {txtFechaDeLaHistoria, txtHoraDeLaHistoria})
        box->setReadOnly(!open);
    for (QPlainTextEdit* box : {txtDx, txtTTO})
        box->setReadOnly(!open);
    for (QCheckBox* box : {checkPrimeraVez, checkNoDepurable})
        box->setEnabled(open);
}

void FrmHistoria::FillcboDate()
{
    PointerGuard pointer;
    SetHourglass();
    Trapped(QStringLiteral("frmHistoria/FillcboDate"), [&] {
        if (SearchView) {
            cboDate->hide();
            return;
        }
        m_selectingEntry = true;
        cboDate->Clear();
        m_selectingEntry = false;
        const dao::RecordsetPtr rs = datHist->Recordset();
        // The entries are the view's own rows in its order, read without loading each note
        // into the boxes (and without running its statement again, bound values and all).
        bool images = false;
        QStringList entries;
        m_undatedEntries.clear();
        const notedates::RowWalk shownNotes = [this](const auto& visit) { datHist->forEachRowQuietly(visit); };
        notedates::ForEachInListOrder(shownNotes, [&](const dao::Recordset& row, bool dated) {
            entries << notedates::EntryText(row.Value(QStringLiteral("FechaDeLaHistoria")),
                                            row.Value(QStringLiteral("HoraDeLaHistoria")));
            if (!dated) m_undatedEntries << entries.last();
            images = images || HasImages(row.Value(QStringLiteral("Imagenes")));
        });
        cboDate->addItems(entries);
        if (rs->RecordCount() > 0) rs->MoveLast();
        imgExistImagenes->setVisible(images);
        cboDate->show();
    });
}

void FrmHistoria::CountHist()
{
    Trapped(QStringLiteral("frmHistoria/CountHist"), [&] {
        WorkRecordset = datHist->Recordset();
        if (!WorkRecordset || !WorkRecordset->HasCurrent()) {
            lblNumHist->setText(QStringLiteral("0"));
            NoNotes = true;
        } else {
            // The layer's count is exact without moving: the shown note stays as it is.
            lblNumHist->setText(QString::number(WorkRecordset->RecordCount()));
            NoNotes = false;
            // Taken away when an update found no note to store.
            cmdEditHist->setEnabled(true);
            cmdDeleteHist->setEnabled(true);
        }
        cmdNewHist->setVisible(!SearchView);
    });
}

QString FrmHistoria::currentNoteEntry() const
{
    const dao::RecordsetPtr rs = datHist->Recordset();
    if (!rs || !rs->HasCurrent() || rs->EditMode() == dao::dbEditAdd) return QString();
    return notedates::EntryText(rs->Value(QStringLiteral("FechaDeLaHistoria")),
                                rs->Value(QStringLiteral("HoraDeLaHistoria")));
}

void FrmHistoria::selectCurrentNoteEntry()
{
    if (!cboDate->isVisible()) return;
    IgnoringErrors([&] { m_shownEntry = currentNoteEntry(); });
    showEntryChosen(m_shownEntry);
}

void FrmHistoria::showEntryChosen(const QString& entry)
{
    if (cboDate->Text() == entry) return;
    m_selectingEntry = true;
    cboDate->setText(entry);
    m_selectingEntry = false;
}

// ---- Sorting the date list ----

void FrmHistoria::SortFecha()
{
    const int n = NoteDateCount;
    for (int gap = n / 2; gap >= 1; gap /= 2) {
        for (int i = gap + 1; i <= n; ++i) {
            const QDateTime v = NoteDates[i];
            int j = i - gap;
            while (j >= 1 && NoteDates[j] > v) {
                NoteDates[j + gap] = NoteDates[j];
                j -= gap;
            }
            NoteDates[j + gap] = v;
        }
    }
}

void FrmHistoria::ConvertComboToArray()
{
    Trapped(QStringLiteral("frmHistoria/ConvertComboToArray"), [&] {
        DateListFull = false;
        NoteDateCount = 0;
        NoteDates.resize(cboDate->ListCount() + 1);
        // A note stored with no date or a time that is none (older files, other tools) keeps its
        // entry as stored, listed after the others. A date stored as text may read as one: the
        // list's filling told which entries are such notes.
        m_unsortedEntries.clear();
        QStringList undated = m_undatedEntries;
        for (int i = 1; i <= cboDate->ListCount(); ++i) {
            if (i > kMaxDateEntries) {
                MsgBox(QStringLiteral("Listado de fechas lleno."), vb::Exclamation | vb::OKOnly, kTitle);
                DateListFull = true;
                break;
            }
            const QString entry = cboDate->List(i - 1);
            const bool listedUndated = undated.removeOne(entry);
            if (const auto moment = listedUndated ? std::nullopt : notedates::EntryMoment(entry))
                NoteDates[++NoteDateCount] = *moment;
            else
                m_unsortedEntries << entry;
        }
        NoteDates.resize(NoteDateCount + 1);
    });
}

void FrmHistoria::ConvertArrayToCombo()
{
    Trapped(QStringLiteral("frmHistoria/ConvertArrayToCombo"), [&] {
        m_selectingEntry = true;
        cboDate->Clear();
        m_selectingEntry = false;
        DateListFull = false;
        for (int i = 1; i <= NoteDateCount && !DateListFull; ++i) {
            if (cboDate->ListCount() < kMaxDateEntries) {
                cboDate->AddItem(Format(NoteDates[i], QStringLiteral("dd/mm/yyyy hh:mm")));
            } else {
                MsgBox(QStringLiteral("Ventana de fecha llena.") + kCrLf +
                           QStringLiteral("No es posible agregar más fechas."),
                       vb::Exclamation | vb::OKOnly, kTitle);
                DateListFull = true;
            }
        }
        for (const QString& entry : m_unsortedEntries) {
            if (cboDate->ListCount() >= kMaxDateEntries) break;
            cboDate->AddItem(entry);
        }
        // Selecting the first entry shows the earliest note.
        if (cboDate->ListCount() > 0) cboDate->setListIndex(0);
    });
}

// ---- The chosen note ----

void FrmHistoria::cboDate_Click()
{
    if (m_selectingEntry) return;
    Trapped(QStringLiteral("frmHistoria/cboDate_Click"), [&] {
        const QString entry = cboDate->Text();
        if (entry.isEmpty()) return;
        // The pick left a date or time box that has just told its entry refused: back to it.
        for (QLineEdit* box : {txtFechaDeLaHistoria, txtHoraDeLaHistoria}) {
            if (!justTold(*this, box)) continue;
            showEntryChosen(m_shownEntry);
            box->setFocus();
            return;
        }
        // The note shown is settled first; kept (its save refused), it stays chosen.
        if (!SettlePending(Asker::RecordView)) {
            showEntryChosen(m_shownEntry);
            txtHistory->setFocus();
            return;
        }
        const dao::RecordsetPtr rs = datHist->Recordset();
        if (!rs) return;
        // The entry is the date, a blank and the time. A note with no date has none before the
        // blank; one whose date is no date (older files, other tools) shows it as stored and is
        // looked for among all the dated notes.
        const int blank = entry.indexOf(QLatin1Char(' '));
        const QString dateText = entry.left(qMax(blank, 0));
        auto day = blank > 0 ? ParseDateText(dateText) : std::nullopt;
        if (day && Format(*day, QStringLiteral("dd/mm/yyyy")) != dateText) day.reset();
        const QString anyDate = QStringLiteral("FechaDeLaHistoria Is Not Null");
        const QString criteria =
            day ? QStringLiteral("FechaDeLaHistoria = #") + Format(day->date(), QStringLiteral("mm/dd/yyyy")) +
                      QStringLiteral("#")
            : blank == 0 ? QStringLiteral("FechaDeLaHistoria Is Null")
                         : anyDate;
        // Goes to the first note the criterion finds whose entry this is (false: leaving the
        // shown note was refused); found tells whether the criterion found any note.
        bool found = false;
        const auto goTo = [&](const QString& where) {
            m_leaveRefused = false;
            rs->FindFirst(where);
            if (m_leaveRefused) return false;
            found = !rs->NoMatch();
            while (!rs->NoMatch() && notedates::EntryText(rs->Value(QStringLiteral("FechaDeLaHistoria")),
                                                          rs->Value(QStringLiteral("HoraDeLaHistoria"))) != entry)
                rs->FindNext(where);
            return true;
        };
        bool moved = goTo(criteria);
        const bool dayFound = found;
        // A date that another tool stored as text reads as the day but is no date to the search.
        if (moved && day && rs->NoMatch()) moved = goTo(anyDate);
        if (!moved) {
            // The shown note kept its changes because their save was refused: it stays chosen.
            m_leaveRefused = false;
            showEntryChosen(m_shownEntry);
            txtHistory->setFocus();
            return;
        }
        if (rs->NoMatch() && !dayFound)
            MsgBox(QStringLiteral("Error no encuentro = FechaDeLaHistoria: ") + dateText, vb::OKOnly, kTitle);
        // A save by the gate may have filled the list again.
        showEntryChosen(entry);
        m_shownEntry = entry;
        txtHistory->setFocus();
    });
}

void FrmHistoria::datHist_Reposition()
{
    const dao::RecordsetPtr rs = datHist->Recordset();
    if (SearchView) {
        long idPac = 0;
        IgnoringErrors([&] {
            if (rs && rs->HasCurrent()) idPac = long(rs->Value(QStringLiteral("IDPac")).toLongLong());
        });
        if (idPac != 0) {
            const dao::RecordsetPtr pets = datID->Recordset();
            IgnoringErrors([&] {
                pets->FindFirst(QStringLiteral("IDPac = ") + QString::number(idPac));
                if (pets->NoMatch())
                    MsgBox(QStringLiteral("Error al encontrar la mascota de esta nota de consulta."),
                           vb::Critical | vb::OKOnly, kTitle);
            });
        }
    }
    bool images = false;
    IgnoringErrors([&] {
        if (rs && rs->HasCurrent() && rs->EditMode() != dao::dbEditAdd)
            images = HasImages(rs->Value(QStringLiteral("Imagenes")));
    });
    imgImagenes[1]->setVisible(images);
    imgImagenes[0]->setVisible(!images);
    (images ? imgImagenes[1] : imgImagenes[0])->raise();
}

void FrmHistoria::datHist_Validate(int& action, bool& save)
{
    if (leavesPendingRow(datHist, action)) {
        action = DataControl::Cancel;
        return;
    }
    if (!save || AddingNote || UpdatingRecord) return;
    if (AskSaveHist(Asker::RecordView)) {
        save = false; // stored or dropped
    } else {
        // The note stays shown with its text, for the user to correct it.
        action = DataControl::Cancel;
        m_leaveRefused = true;
    }
}

// ---- Questions and checks ----

bool FrmHistoria::NoteReadyToStore()
{
    ProgramState& p = Prog();
    notestore::NoteEntry entry;
    entry.date = txtFechaDeLaHistoria->text();
    entry.time = txtHoraDeLaHistoria->text();
    // An empty note is stored with its short default text.
    if (!txtHistory->Text().trimmed().isEmpty()) entry.rtf = txtHistory->TextRTF();
    entry.adding = AddingNote;
    entry.pet = ShownPet.value_or(0);
    const notestore::NoteCheck check = notestore::CheckNote(p.MainDb, entry);
    if (!check.ok()) {
        p.MessageText = check.message;
        MsgBox(p.MessageText, vb::Critical | vb::OKOnly, kTitle);
        switch (check.fault) {
        case notestore::NoteFault::Date:
            markTold(*this, txtFechaDeLaHistoria);
            txtFechaDeLaHistoria->setFocus();
            break;
        case notestore::NoteFault::Time:
            markTold(*this, txtHoraDeLaHistoria);
            txtHoraDeLaHistoria->setFocus();
            break;
        default: txtHistory->setFocus(); break;
        }
        return false;
    }
    const QString time = *notestore::StoredTime(entry.time);
    if (time != txtHoraDeLaHistoria->text()) txtHoraDeLaHistoria->setText(time);
    if (txtHistory->Text().trimmed().isEmpty()) txtHistory->SetText(notestore::DefaultNoteText());
    if (txtDx->toPlainText().trimmed().isEmpty()) txtDx->setPlainText(notestore::DefaultDiagnosis());
    if (txtTTO->toPlainText().trimmed().isEmpty()) txtTTO->setPlainText(notestore::DefaultTreatment());
    return true;
}

void FrmHistoria::SetFocusLastHistField()
{
    IgnoringErrors([&] {
        if (LastHistField == 2)
            txtDx->setFocus();
        else if (LastHistField == 3)
            txtTTO->setFocus();
        else
            txtHistory->setFocus();
    });
}

void FrmHistoria::txtFechaDeLaHistoria_LostFocus()
{
    QLineEdit* box = txtFechaDeLaHistoria;
    if (!box->isVisible()) return;
    if (ParseDateText(box->text())) return;
    if (justTold(*this, box)) {
        QTimer::singleShot(0, box, [box] { box->setFocus(); });
        return;
    }
    Prog().MessageText =
        QStringLiteral("La fecha de la nota de consulta no es válida. Ejemplo: 24/12/2005 (día/mes/año)");
    MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, kTitle);
    const QString today = Format(Today(), QStringLiteral("dd/mm/yyyy"));
    if (box->text().trimmed().isEmpty()) box->setText(today);
    if (BadNoteDateCount >= 1) {
        box->setText(today);
        BadNoteDateCount = 0;
    }
    markTold(*this, box);
    ++BadNoteDateCount;
    QTimer::singleShot(0, box, [box] { box->setFocus(); });
}

void FrmHistoria::txtHoraDeLaHistoria_LostFocus()
{
    QLineEdit* box = txtHoraDeLaHistoria;
    if (!box->isVisible()) return;
    if (const auto time = notestore::StoredTime(box->text())) {
        if (*time != box->text()) box->setText(*time);
        return;
    }
    if (justTold(*this, box)) {
        QTimer::singleShot(0, box, [box] { box->setFocus(); });
        return;
    }
    Prog().MessageText = QStringLiteral("La hora de la nota de consulta no es válida. Ejemplos: 4:30 PM  ó  16:30");
    MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, kTitle);
    const QString now = Format(Now(), QStringLiteral("hh:mm"));
    if (box->text().trimmed().isEmpty()) box->setText(now);
    if (BadNoteTimeCount >= 2) {
        box->setText(now);
        BadNoteTimeCount = 0;
    }
    markTold(*this, box);
    QTimer::singleShot(0, box, [box] { box->setFocus(); });
    ++BadNoteTimeCount;
}

// ---- New note ----

void FrmHistoria::cmdNewHist_Click()
{
    if (!SettlePending()) return;
    New_History();
}

void FrmHistoria::New_History()
{
    PointerGuard pointer;
    SetHourglass();
    const dao::RecordsetPtr rs = datHist->Recordset();
    if (!rs) return; // no notes could be read: there is nothing to add to
    IgnoringErrors([&] {
        if (NoNotes) {
            lblNumHist->setText(QStringLiteral("0"));
        } else {
            rs->MoveLast();
            imgCopyDiag->show();
            imgCopyTto->show();
            const QVariant dx = rs->Value(QStringLiteral("Diagnostico"));
            const QVariant tto = rs->Value(QStringLiteral("Tratamiento"));
            if (!dao::IsNull(dx)) PrevDiagnosis = dx.toString();
            if (!dao::IsNull(tto)) PrevTreatment = tto.toString();
        }
    });
    IgnoringErrors([&] { datHist->UpdateControls(); });
    Trapped(QStringLiteral("frmHistoria/New_History"), [&] {
        rs->AddNew();
        AddingNote = true;
        // The body is written in the default note font, whatever font the previous note used.
        const ProgramState& p = Prog();
        QTextCharFormat font = txtHistory->currentCharFormat();
        if (!p.HistoriaFName.isEmpty()) font.setFontFamilies({p.HistoriaFName});
        if (p.HistoriaFSize > 0) font.setFontPointSize(p.HistoriaFSize);
        font.setFontWeight(p.HistoriaFBold ? QFont::Bold : QFont::Normal);
        font.setFontItalic(p.HistoriaFItalic);
        txtHistory->setCurrentCharFormat(font);
        // The key is reserved now: the note's images are saved under it while it is written.
        LastIDHistoria = ReserveNoteKey(Prog().MainDb, LastIDHistoria);
        setBoundCaption(lblIDHistoria, LastIDHistoria);
        ShownPet = PetKeyOfRow(datID->Recordset());
        txtFechaDeLaHistoria->setText(Format(Today(), QStringLiteral("dd/mm/yyyy")));
        txtHoraDeLaHistoria->setText(Format(Now(), QStringLiteral("h:mm")));
        fraHistEdit->hide();
        fraHistDat->hide();
        fraHistSaveCancel->show();
        mnuToolsActivSearch->setEnabled(false);
        cmdSaveHist->setFocusPolicy(Qt::FocusPolicy(cmdSaveHist->focusPolicy() | Qt::TabFocus));
        cboDate->hide();
        HideSearchTools();
        cmdRecipe->hide();
        cmdRHist->hide();
        DisableAllExits();
        txtHistory->setFocus();
    });
}

// The panel of a note being browsed after a new note was stored or abandoned.
void FrmHistoria::showBrowsingPanel()
{
    fraHistEdit->show();
    fraHistDat->show();
    fraHistSaveCancel->hide();
    cmdSaveHist->setFocusPolicy(Qt::FocusPolicy(cmdSaveHist->focusPolicy() & ~Qt::TabFocus));
    cboDate->show();
    cmdIDAviso->show();
    if (SearchToolsOn) ShowSearchTools();
    cmdRecipe->show();
    cmdRHist->show();
    imgCopyDiag->hide();
    imgCopyTto->hide();
    mnuFileExit->setEnabled(true);
}

void FrmHistoria::cmdSaveHist_Click() { saveNewHist(); }

bool FrmHistoria::saveNewHist()
{
    ProgramState& p = Prog();
    if (!AddingNote) return false;
    if (!NoteReadyToStore()) return false;

    const dao::RecordsetPtr rs = datHist->Recordset();
    const long reserved = LastIDHistoria;
    // The pictures as listed before the save names them under its key.
    const QVariant pendingImages = rs->Value(QStringLiteral("Imagenes"));
    try {
        PointerGuard pointer;
        SetHourglass();
        setPendingSearchText(*rs);
        // The note's images are listed under the key it is stored with, and their files take
        // their names under it in the same step: the row and the names are stored together.
        const NoteImageList images = ReadImageList(rs->Value(QStringLiteral("Imagenes")));
        std::optional<ImageFileChanges> files;
        long stored = 0;
        // The note belongs to the shown pet: the gate settles the note before the view moves.
        const long pet = ShownPet.value_or(0);
        rs->SetValue(QStringLiteral("IDPac"), qlonglong(pet));
        // The row is written last: a failure before it leaves the new note pending, as typed.
        long key = reserved;
        const bool petStored = notestore::WriteWhilePetStored(p.MainDb, pet, [&] {
            stored = StoreNoteUnderFreeKey(
                p.MainDb, reserved,
                [&](long given) {
                    key = given;
                    setBoundCaption(lblIDHistoria, key);
                    if (images.isEmpty()) return;
                    // What a killed save left under this key is settled first.
                    SettleImageChanges(p.MainDb, ImagesFolder, QString::number(key));
                    rs->SetValue(QStringLiteral("Imagenes"), WriteImageList(ImagesUnderKey(images, key)));
                },
                [&] {
                    if (!images.isEmpty()) {
                        files.reset(); // the pictures of a key refused go back first
                        files.emplace(ImagesFolder, QString::number(key));
                        MoveImagesToKey(images, *files, key);
                        files->storing(p.MainDb, WriteImageList(ImagesUnderKey(images, key)));
                        ImageChangeStep(QStringLiteral("antes de guardar"));
                    }
                    rs->Update();
                });
        });
        if (files) {
            ImageChangeStep(QStringLiteral("después de guardar"));
            if (petStored) files->keep();
        }
        if (!petStored) {
            p.MessageText = notestore::PetGoneText();
            MsgBox(p.MessageText, vb::Critical | vb::OKOnly, kTitle);
            txtHistory->setFocus();
            return false;
        }
        ReleaseNewNoteImagePrefix(m_newNoteImagePrefix);
        m_newNoteImagePrefix.clear();
        if (stored != reserved) {
            LastIDHistoria = std::max(LastIDHistoria, stored);
            emit noteKeyChanged(reserved, stored);
        }
    } catch (...) {
        // The note stays open with everything typed; the message says why it was not stored.
        if (rs->EditMode() == dao::dbEditAdd) rs->SetValue(QStringLiteral("Imagenes"), pendingImages);
        MsgBox(describe(std::current_exception()), vb::Critical | vb::OKOnly, kTitle);
        txtHistory->setFocus();
        return false;
    }

    return Trapped(QStringLiteral("frmHistoria/cmdSaveHist_Click"), [&] {
        SetHist();
        AddingNote = false;
        const dao::RecordsetPtr notes = datHist->Recordset();
        if (notes->RecordCount() > 0) notes->MoveLast();
        showBrowsingPanel();
        mnuToolsActivSearch->setEnabled(true);
        SetButtons(2);
        SetFocusLastHistField();
        selectCurrentNoteEntry();
    });
}

// ---- Changes of the shown note ----

void FrmHistoria::cmdEditHist_Click()
{
    if (AddingNote) {
        saveNewHist();
        return;
    }
    saveEditedHist();
}

bool FrmHistoria::saveEditedHist()
{
    const dao::RecordsetPtr rs = datHist->Recordset();
    if (!rs || !rs->HasCurrent()) {
        cmdDeleteHist->setEnabled(false);
        cmdEditHist->setEnabled(false);
        MsgBox(QStringLiteral("No hay notas de consulta por editar."), vb::Critical | vb::OKOnly, kTitle);
        txtHistory->setFocus();
        SetFocusLastHistField();
        return false;
    }
    if (!NoteReadyToStore()) return false;

    try {
        PointerGuard pointer;
        SetHourglass();
        storeShownNote();
    } catch (...) {
        tellRefusedNote(std::current_exception());
        txtHistory->setFocus();
        return false;
    }

    Trapped(QStringLiteral("frmHistoria/cmdEditHist_Click"), [&] {
        if (SearchView) {
            SetFocusLastHistField();
            return;
        }
        const qlonglong key = rs->Value(QStringLiteral("IDHistoria")).toLongLong();
        FillcboDate();
        ConvertComboToArray();
        SortFecha();
        ConvertArrayToCombo();
        rs->MoveFirst();
        rs->FindFirst(QStringLiteral("IDHistoria = ") + QString::number(key));
        if (rs->NoMatch())
            MsgBox(QStringLiteral("No encuentro la nota de consulta. cmdEditHist_Click"), vb::OKOnly, kTitle);
        selectCurrentNoteEntry();
        SetFocusLastHistField();
    });
    return true;
}

void FrmHistoria::setPendingSearchText(dao::Recordset& rs)
{
    if (datHist->DataChanged(txtHistory)) {
        rs.SetValue(QStringLiteral("HistoriaT"), notestore::SearchText(datHist->binding(txtHistory)->storedValue()));
        return;
    }
    // The text is not written from here: its search text is mended only where it is not that of
    // the text stored (a text written elsewhere without it).
    const QVariant searchText = notestore::SearchText(rs.Value(QStringLiteral("Historia")));
    if (rs.EditMode() == dao::dbEditAdd || searchText != rs.Value(QStringLiteral("HistoriaT")))
        rs.SetValue(QStringLiteral("HistoriaT"), searchText);
}

void FrmHistoria::storeShownNote()
{
    const dao::RecordsetPtr rs = datHist->Recordset();
    UpdatingRecord = true;
    try {
        if (rs->EditMode() == dao::dbEditNone) rs->Edit();
        setPendingSearchText(*rs);
        datHist->UpdateRecord();
        UpdatingRecord = false;
    } catch (...) {
        UpdatingRecord = false;
        IgnoringErrors([&] {
            if (rs->EditMode() != dao::dbEditNone) rs->CancelUpdate();
        });
        throw;
    }
}

// ---- Abandoning a new note ----

void FrmHistoria::cmdCancelHist_Click()
{
    try {
        if (AddingNote) deleteNewNoteImages();
        AddingNote = false;
        showBrowsingPanel();
        if (NoNotes) {
            const dao::RecordsetPtr pets = datID->Recordset();
            if (pets && pets->HasCurrent()) LastIDBookmark = pets->Bookmark();
            datHist->UpdateControls();
            datHist->Refresh();
            Toolbar_ButtonClick(QStringLiteral("ID"));
            if (pets && LastIDBookmark.isValid()) pets->SetBookmark(LastIDBookmark.toByteArray());
        } else {
            datHist->UpdateControls();
            mnuToolsActivSearch->setEnabled(true);
            SetButtons(2);
            CountHist();
            SetFocusLastHistField();
            cmdShowNormalHist_Click();
        }
    } catch (...) {
        MsgBox(describe(std::current_exception()), vb::Critical | vb::OKOnly, kTitle);
    }
}

// ---- Deleting the shown note ----

void FrmHistoria::cmdDeleteHist_Click()
{
    ProgramState& p = Prog();
    const dao::RecordsetPtr rs = datHist->Recordset();
    if (!rs || !rs->HasCurrent()) return;
    p.MessageText = QStringLiteral("¿Está seguro que desea eliminar esta consulta?") + kCrLf +
                    QStringLiteral(" Ya que no podrá recuperarla.");
    p.LastAnswer = MsgBox(p.MessageText, vb::OKCancel | vb::Critical | vb::DefaultButton2, kTitle);
    if (p.LastAnswer != vb::OK) {
        txtHistory->setFocus();
        return;
    }
    try {
        // Unsaved changes of the note go with it.
        datHist->UpdateControls();
        rs->Delete();
    } catch (...) {
        // Refused (locked by another workstation, disk error): said so, and nothing else changes.
        MsgBox(describe(std::current_exception()) + kCrLf + QStringLiteral("La nota de consulta no fue eliminada."),
               vb::Critical | vb::OKOnly, kTitle);
        IgnoringErrors([&] { datHist->UpdateControls(); });
        txtHistory->setFocus();
        return;
    }
    // The note image files stay on disk.
    IgnoringErrors([&] {
        rs->MoveNext();
        if (rs->RecordCount() >= 1) {
            if (rs->IsBOF())
                rs->MoveFirst();
            else if (rs->IsEOF())
                rs->MoveLast();
        }
    });
    IgnoringErrors([&] { CountHist(); });
    if (!NoNotes) {
        IgnoringErrors([&] {
            FillcboDate();
            selectCurrentNoteEntry();
            txtHistory->setFocus();
        });
    } else {
        IgnoringErrors([&] {
            datHist->Refresh();
            ShowIDGroup();
            txtAnimalName->setFocus();
        });
    }
}

// ---- Navigation ----

// Runs a move of the notes view when it shows a note, once the note is saved when it has to be.
void FrmHistoria::moveHist(const QString& location, const std::function<void(dao::Recordset&)>& move)
{
    Trapped(location, [&] {
        const dao::RecordsetPtr rs = datHist->Recordset();
        if (!rs || !rs->HasCurrent()) return;
        if (!SettlePending()) return;
        move(*rs);
    });
}

void FrmHistoria::cmdFirstHist_Click()
{
    moveHist(QStringLiteral("frmHistoria/cmdFirstHist_Click"), [&](dao::Recordset& rs) {
        rs.MoveFirst();
        txtHistory->setFocus();
        selectCurrentNoteEntry();
    });
}

// Moves one note back or forward; past either end it stays on the first or last note.
void FrmHistoria::stepHist(const QString& location, bool forward)
{
    moveHist(location, [&](dao::Recordset& rs) {
        const auto atEnd = [&] { return forward ? rs.IsEOF() : rs.IsBOF(); };
        if (!atEnd()) forward ? rs.MoveNext() : rs.MovePrevious();
        if (atEnd()) forward ? rs.MoveLast() : rs.MoveFirst();
        selectCurrentNoteEntry();
        txtHistory->setFocus();
    });
}

void FrmHistoria::cmdPreviousHist_Click() { stepHist(QStringLiteral("frmHistoria/cmdPreviousHist_Click"), false); }

void FrmHistoria::cmdNextHist_Click() { stepHist(QStringLiteral("frmHistoria/cmdNextHist_Click"), true); }

void FrmHistoria::cmdLastHist_Click()
{
    moveHist(QStringLiteral("frmHistoria/cmdLastHist_Click"), [&](dao::Recordset& rs) {
        rs.MoveLast();
        txtHistory->setFocus();
        selectCurrentNoteEntry();
    });
}

// ---- The editor ----

void FrmHistoria::cmdChangeFont_Click()
{
    const ProgramState& p = Prog();
    txtHistory->SetSelStart(0);
    txtHistory->SetSelLength(txtHistory->TextLength());
    if (!p.HistoriaFName.isEmpty()) txtHistory->SetSelFontName(p.HistoriaFName);
    if (p.HistoriaFSize > 0) txtHistory->SetSelFontSize(p.HistoriaFSize);
    txtHistory->SetSelBold(p.HistoriaFBold);
    txtHistory->SetSelItalic(p.HistoriaFItalic);
    txtHistory->setFocus();
}

void FrmHistoria::cmdShowMoreHist_Click()
{
    m_enlargedNote->open(TwipsToPixelsY(qRound(HeightRatio * kEnlargedEditorTwips)));
    cboDate->hide();
    fraHistCboFechas->hide();
    fraHistNumNotas->hide();
    if (SearchToolsOn) {
        HideSearchTools();
        mnuToolsActivSearch->setEnabled(false);
    }
    txtHistory->setFocus();
}

void FrmHistoria::cmdShowNormalHist_Click()
{
    m_enlargedNote->close(TwipsToPixelsY(qRound(HeightRatio * kNoteBoxTwips)));
    fraHistNumNotas->show();
    fraHistCboFechas->show();
    if (SearchToolsOn) {
        ShowSearchTools();
        mnuToolsActivSearch->setEnabled(true);
    }
    // Never while a new note is written: choosing a date would move away from it and drop it.
    if (!cmdNewHist->isHidden() && !AddingNote) cboDate->show();
    txtHistory->setFocus();
}

void FrmHistoria::imgCopyDiag_Click() { txtDx->setPlainText(PrevDiagnosis); }

void FrmHistoria::imgCopyTto_Click() { txtTTO->setPlainText(PrevTreatment); }

// ---- Toolbar keys ----

void FrmHistoria::HistKey()
{
    cmdShowNormalHist_Click();
    // A pet whose changes could not be stored stays shown, with them.
    if (!SettlePending()) return;
    SearchView = false;
    const bool counted = TakeNoteCounter();
    if (IDSearchView) {
        SetAllFromID();
        cmdShowPreviousSearch->setEnabled(true);
    }
    NoNotes = false;
    ShowHistGroup();
    cmdNewHist->setEnabled(true);
    setNoteBoxesOpen(true);
    // Notes that cannot be read leave the view with no note: what is typed there then cannot
    // be stored as a note of another pet.
    try {
        if (!counted || !showPetNotes()) {
            showNoNote();
            return;
        }
    } catch (...) {
        showNoNote();
        throw;
    }
    txtHistory->setFocus();
    selectCurrentNoteEntry();
    ShowPetAlert();
}

bool FrmHistoria::showPetNotes()
{
    // The pet's own notes through the index of their pet's key: what the view holds grows
    // with the pet's history, not the practice's.
    ShownPet = PetKeyOfRow(datID->Recordset());
    if (!SetHist()) return false;
    if (const dao::RecordsetPtr notes = datHist->Recordset(); notes && notes->HasCurrent()) return true;
    NoNotes = true;
    New_History();
    return true;
}

void FrmHistoria::IDKey()
{
    if (!SettlePending()) return;
    ShowIDGroup();
    SearchView = false;
    const dao::RecordsetPtr notes = datHist->Recordset();
    if (notes && notes->HasCurrent() && notes->EditMode() != dao::dbEditAdd) {
        // The shown note's pet, found again in the pets view.
        const long notePet = long(notes->Value(QStringLiteral("IDPac")).toLongLong());
        const dao::RecordsetPtr pets = datID->Recordset();
        pets->FindFirst(QStringLiteral("IDPac = ") + QString::number(notePet));
        if (pets->NoMatch()) Beep();
    }
    dbcboIDShowNames->ReFill();
    dbcboIDShowNames->setText(txtAnimalName->text());
}
