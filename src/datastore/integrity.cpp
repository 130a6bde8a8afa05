/*
 * Walks the notes of the clinical database once and repairs or deletes those that break its rules.
 * CheckDbIntegrity loads the pet keys into a PetKeys, then hands each note to repairNote, which
 * may add pets through the same PetKeys. Pets and notes change inside one transaction, so a
 * failure undoes both. The result is reported only after the commit, with the database closed.
 */
#include "datastore/integrity.h"

#include "core/globals.h"
#include "core/shared/notesizelimit.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "datastore/maintenance_p.h"
#include "datastore/toolshooks.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"

#include <QHash>
#include <QProgressBar>
#include <QSet>

namespace {
using namespace dao;
const QString CrLf = QStringLiteral("\r\n");
const QString RescuedPrefix = QStringLiteral("AA_Mascota");

// The number of a rescued pet's name ("AA_Mascota12" gives 12), 0 for any other name.
qint64 rescuedNumber(const QString& name)
{
    // Letter case is ignored, so "aa_mascota7" gives 7. The bare prefix, "AA_MascotaXX" and
    // "AA_Mascota-3" give 0 and do not affect the numbering.
    if (!name.startsWith(RescuedPrefix, Qt::CaseInsensitive)) return 0;
    const QString digits = name.mid(RescuedPrefix.size());
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// The pet key of a note as the numeric value of its text (Null or no number gives 0).
qint64 noteOwner(const QVariant& value)
{
    if (IsNull(value)) return 0;
    // The cast drops a fraction, so 12.7 becomes key 12. A result of 0 makes repairNote delete the
    // note.
    return qint64(Val(value.toString()));
}

void box(const QString& text, int style)
{
    Prog().MessageText = text;
    MsgBox(Prog().MessageText, style, QStringLiteral("Mirvo"));
}

// The pets there are, the highest rescued-pet number already used, and the pet created for
// the notes of each missing pet key.
struct PetKeys {
    // Stays open for the whole pass because rescuedOwner adds its pets through it.
    RecordsetPtr table;
    QSet<qint64> keys;
    qint64 lastRescued = 0;
    // Maps a missing pet key to the key of the pet created in its place.
    QHash<qint64, qint64> rescuedFor;
};

PetKeys readPets(const RecordsetPtr& table)
{
    PetKeys pets{table, {}, 0, {}};
    // Moving to the first record of an empty recordset raises an error, hence the test; numbering
    // then starts at AA_Mascota1.
    if (table->IsBOF() && table->IsEOF()) return pets;
    for (table->MoveFirst(); !table->IsEOF(); table->MoveNext()) {
        pets.keys.insert(table->Value(QStringLiteral("IDPac")).toLongLong());
        pets.lastRescued = std::max(pets.lastRescued, rescuedNumber(table->Value(QStringLiteral("Mascotas")).toString()));
    }
    return pets;
}

// The pet that takes the notes of a missing pet key: one "AA_MascotaN" per missing key.
qint64 rescuedOwner(PetKeys& pets, qint64 missing)
{
    const auto found = pets.rescuedFor.constFind(missing);
    // With lastRescued at 7, two notes of missing pet 40 both go to AA_Mascota8, and a note of
    // missing pet 51 goes to AA_Mascota9.
    if (found != pets.rescuedFor.constEnd()) return found.value();
    ++pets.lastRescued;
    pets.table->AddNew();
    pets.table->SetValue(QStringLiteral("Mascotas"), RescuedPrefix + QString::number(pets.lastRescued));
    // The key is not set here but filled in by the engine on AddNew. It has to be read before
    // Update, after which the new record is no longer the current one.
    const qint64 key = pets.table->Value(QStringLiteral("IDPac")).toLongLong();
    pets.table->Update();
    pets.keys.insert(key);
    pets.rescuedFor.insert(missing, key);
    return key;
}

// The note's time stored as "hh:mm".
void normaliseTime(const RecordsetPtr& notes)
{
    const QVariant time = notes->Value(QStringLiteral("HoraDeLaHistoria"));
    if (IsNull(time)) return;
    const QString formatted = Format(time, QStringLiteral("hh:mm"));
    // A time already in the right form is not written again, which spares an Edit and Update for
    // that note.
    if (formatted == time.toString()) return;
    notes->Edit();
    notes->SetValue(QStringLiteral("HoraDeLaHistoria"), formatted);
    notes->Update();
}

// A text of exactly kMaxNoteRtfLength characters is kept; one more and the note goes. The user is
// told before the deletion but has no choice in it.
void deleteOversizedNote(const RecordsetPtr& notes)
{
    const QVariant text = notes->Value(QStringLiteral("Historia"));
    if (IsNull(text) || text.toString().size() <= kMaxNoteRtfLength) return;
    box(QStringLiteral("Existe un error grave en la base de datos.") + CrLf +
            QStringLiteral("Existe una gran cantidad de datos en un historial ") + CrLf +
            QStringLiteral("posiblemente debido a que se guardó una imagen grande.") + CrLf +
            QStringLiteral("Se eliminará el historial para ") + CrLf +
            QStringLiteral("intentar recuperar la base de datos."),
        vb::Critical | vb::OKOnly);
    notes->Delete();
}

// Repairs the current note: one without an owner key is deleted; one whose pet is missing
// moves to a rescued pet (counted in orphans); its time is normalised; an oversized one is
// deleted.
void repairNote(const RecordsetPtr& notes, PetKeys& pets, qint64& orphans)
{
    const qint64 owner = noteOwner(notes->Value(QStringLiteral("IDPac")));
    if (owner == 0) {
        box(QStringLiteral("Existe un error grave en uno de los registros de la base de datos.") + CrLf +
                QStringLiteral("Se eliminará para intentar recuperar la base de datos."),
            vb::Critical | vb::OKOnly);
        // The record is gone after Delete, so nothing below may read it.
        notes->Delete();
        return;
    }
    if (!pets.keys.contains(owner)) {
        const qint64 rescued = rescuedOwner(pets, owner);
        notes->Edit();
        notes->SetValue(QStringLiteral("IDPac"), rescued);
        notes->Update();
        // Counts notes, not pets: three notes of one missing pet add 3 but create a single pet.
        ++orphans;
    }
    normaliseTime(notes);
    // Comes last because it may delete the current record, which the steps above still need.
    deleteOversizedNote(notes);
}

// The number of notes, 0 when there is none.
int noteCount(const DatabasePtr& db)
{
    RecordsetPtr counting = db->OpenRecordset(QStringLiteral("SELECT * FROM Historias"), dbOpenDynaset);
    const int n = maintenance::CountOf(counting);
    counting->Close();
    return n;
}

// Orphans are reported whatever show says; show matters only when there were none.
void reportOrphans(qint64 orphans, bool show)
{
    if (orphans > 0) {
        box(QStringLiteral("Hay problemas de integridad referencial en [") + QStringLiteral("MIRVODAT.MDB") +
                QStringLiteral("]. ") + QStringLiteral("Se encontraron ") + QString::number(orphans) +
                QStringLiteral(" notas de consulta huérfanas. ") +
                QStringLiteral("A las que se les asignaron nombres de mascotas AA_MascotaXX.") + CrLf +
                QStringLiteral("Revíselas con Mirvo y si los datos no son útiles ") +
                QStringLiteral("puede eliminarlas."),
            vb::Critical | vb::OKOnly);
    } else if (show) {
        box(QStringLiteral("No hay problemas de integridad referencial en [") + QStringLiteral("MIRVODAT.MDB") +
                QStringLiteral("]. "),
            vb::Information | vb::OKOnly);
    }
}
} // namespace

void CheckDbIntegrity(bool show)
{
    PointerGuard pointer;
    SetHourglass();
    DatabasePtr db;
    bool inTransaction = false;
    try {
        db = OpenDatabase(AppPath(Prog().MainDbPath));
        RecordsetPtr table = db->OpenRecordset(QStringLiteral("Identificacion"), dbOpenDynaset);
        const int n = noteCount(db);
        // Leaving here, before the transaction, guarantees that MoveFirst finds a record and that
        // the percentage below never divides by 0.
        if (n == 0) {
            db->Close();
            SetDefaultPointer();
            return;
        }
        PetKeys pets = readPets(table);

        BeginTrans();
        // Tells the handler whether there is a transaction to undo; cleared right after the
        // commit, so a later error does not attempt a rollback.
        inTransaction = true;
        RecordsetPtr notes = db->OpenRecordset(QStringLiteral("SELECT * FROM [Historias]"), dbOpenDynaset);
        CloseToolsWindow();
        Prog().ProgressText = QStringLiteral("Procesando datos...");
        FrmSowProcess* progress = ShowProgressWindow();
        progress->ProgressBar->setValue(0);
        DoEvents();

        qint64 orphans = 0;
        int i = 0;
        for (notes->MoveFirst(); !notes->IsEOF(); notes->MoveNext()) {
            repairNote(notes, pets, orphans);
            ++i;
            // Widened before multiplying, as an int would overflow past 21,474,836 notes. Note 50
            // of 200 gives 25.
            int percent = int(qint64(i) * 100 / n);
            ShowProgress(percent);
            DoEvents();
        }
        CommitTrans();
        inTransaction = false;
        db->Close();
        // An empty pointer keeps the handler from closing the database a second time if reporting
        // fails.
        db.reset();

        reportOrphans(orphans, show);
        UnloadProgressWindow();
        ShowToolsWindowModal();
        SetDefaultPointer();
    } catch (...) {
        // Rollback comes before closing, while the database is still open. Errors of either step
        // are ignored so that the remaining clean-up and the message still happen.
        if (inTransaction) IgnoringErrors([] { Rollback(); });
        if (db) IgnoringErrors([&] { db->Close(); });
        UnloadProgressWindow();
        box(QStringLiteral("Existe un error en la Base de Datos. Trate de repararla primero."),
            vb::Critical | vb::OKOnly);
        Prog().CancelFlag = true;
        SetDefaultPointer();
    }
}
