/*
 * Deletes the unmarked notes and then the pets inside one transaction, and asks a second time with
 * the counts before keeping anything. PurgeDbase drives it: it holds the file, deletes the notes,
 * then picks a pet helper by whether a note survived. Both pet helpers clear NoDepurable on marked
 * pets that must go and then run the same PetsDelete statement, so the marks have to be cleared
 * before it. Compaction comes last, with the database closed but the file still held.
 */
#include "datastore/purge.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "datastore/compact.h"
#include "datastore/maintenance_p.h"
#include "datastore/toolshooks.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"

#include <QProgressBar>
#include <QSet>

namespace {
using namespace dao;
const QString CrLf = QStringLiteral("\r\n");

// Goes by the mark alone and knows nothing of notes, so a marked pet without notes is taken only
// after clearMark has changed its row.
const QString PetsDelete = QStringLiteral("DELETE FROM Identificacion WHERE Identificacion.NoDepurable = False");

// A question whose default is Cancel; true on OK.
bool confirm(const QString& text)
{
    Prog().MessageText = text;
    Prog().LastAnswer =
        MsgBox(Prog().MessageText, vb::Critical | vb::OKCancel | vb::DefaultButton2, QStringLiteral("Mirvo"));
    return Prog().LastAnswer == vb::OK;
}

bool askToPurge()
{
    return confirm(
        QStringLiteral("Esta opción le permitirá eliminar todos las mascotas y sus notas de consulta, que NO tengan la "
                       "marca  No depurable.") +
        CrLf + QStringLiteral("Los datos eliminados no son recuperables.") + CrLf +
        QStringLiteral("Le recomendamos que antes de eliminarlas efectúe una copia de su base de datos [") +
        QStringLiteral("MIRVODAT.MDB") + QStringLiteral("]."));
}

int unmarkedNoteCount(const DatabasePtr& db)
{
    // Counted before the transaction, because once the notes are deleted this query would find
    // none to report in the final question.
    Prog().CurrentSQL = QStringLiteral("SELECT * FROM [Historias] WHERE Historias.NoDepurable = False");
    RecordsetPtr doomed = db->OpenRecordset(Prog().CurrentSQL, dbOpenDynaset);
    const int count = maintenance::CountOf(doomed);
    doomed->Close();
    return count;
}

void clearMark(const RecordsetPtr& pets)
{
    pets->Edit();
    pets->SetValue(QStringLiteral("NoDepurable"), false);
    pets->Update();
}

QSet<qint64> ownersOf(const RecordsetPtr& notes)
{
    QSet<qint64> owners;
    // MoveFirst fails on a recordset without rows, so the notes must not be empty here; PurgeDbase
    // takes this path only when at least one remains. A pet with several notes enters the set
    // once.
    for (notes->MoveFirst(); !notes->IsEOF(); notes->MoveNext())
        owners.insert(notes->Value(QStringLiteral("IDPac")).toLongLong());
    return owners;
}

// No note remains: every pet goes, marked or not. Returns how many.
long long deleteEveryPet(const DatabasePtr& db, const RecordsetPtr& pets, int petCount)
{
    if (petCount > 0)
        for (pets->MoveFirst(); !pets->IsEOF(); pets->MoveNext())
            clearMark(pets);
    Prog().CurrentSQL = PetsDelete;
    db->Execute(Prog().CurrentSQL);
    return petCount;
}

// Deletes the unmarked pets and the marked ones left without notes (the marks of those are
// cleared first), with the progress window over the pets. Returns how many went.
long long deletePetsWithoutNotes(const DatabasePtr& db, const RecordsetPtr& pets, const RecordsetPtr& notes,
                                 int petCount)
{
    ShowProgressWindow();
    const QSet<qint64> owners = ownersOf(notes);
    if (petCount > 0) {
        int i = 0;
        for (pets->MoveFirst(); !pets->IsEOF(); pets->MoveNext()) {
            if (!owners.contains(pets->Value(QStringLiteral("IDPac")).toLongLong())) clearMark(pets);
            ++i;
            // Multiplied in 64 bits, since 100 times the row number leaves the int range at about
            // 21 million. The third of 8 pets gives 300 / 8 = 37, and the last one gives exactly
            // 100.
            int percent = int(qint64(i) * 100 / petCount);
            ShowProgress(percent);
        }
    }
    Prog().CurrentSQL = PetsDelete;
    db->Execute(Prog().CurrentSQL, dbFailOnError);
    // Belongs to the delete just executed, so no other statement may come between. With 5 pets, 2
    // of them unmarked and 1 of the 3 marked ones without notes, it returns 3.
    return db->RecordsAffected();
}

// After the commit: the database is compacted and, unless that failed, the purge reported done.
void compactAfterPurge()
{
    CompactRepairDbase(QStringLiteral("MIRVODAT.MDB"), false);
    // A failed compaction has reported itself; the purge is then not complete.
    if (Prog().CancelFlag) return;
    Prog().MessageText = QStringLiteral("Operación Completa.");
    MsgBox(Prog().MessageText, vb::Information | vb::OKOnly, QStringLiteral("Mirvo"));
}
} // namespace

void PurgeDbase()
{
    if (!askToPurge()) return;

    PointerGuard pointer;
    SetHourglass();
    DatabasePtr db;
    FileHoldPtr hold;
    bool inTransaction = false;
    bool toolsClosed = false;
    try {
        const QString path = AppPath(Prog().MainDbPath);
        // Nobody else may have the database open from here to the end of the compaction, which
        // would refuse it after the deletions were kept: the purge is refused before it begins.
        try {
            hold = HoldFile(path);
        } catch (const VbError& e) {
            // Only the in-use case gets its own message; other errors go on to the outer handler,
            // with no transaction begun and no database opened yet.
            if (e.number() != jet::ExclusiveByOther) throw;
            SetDefaultPointer();
            Prog().MessageText = maintenance::InUseByOtherText(QStringLiteral("depurar"));
            MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, QStringLiteral("Mirvo"));
            return;
        }
        db = OpenDatabase(path);
        RecordsetPtr pets = db->OpenRecordset(QStringLiteral("Identificacion"), dbOpenDynaset);
        const int notesGone = unmarkedNoteCount(db);

        BeginTrans();
        inTransaction = true;
        Prog().CurrentSQL = QStringLiteral("DELETE FROM [Historias] WHERE Historias.NoDepurable = False");
        db->Execute(Prog().CurrentSQL);
        Prog().CurrentSQL = QStringLiteral("SELECT * FROM [Historias]");
        // Opened after the delete and within the same transaction, so it holds just the notes that
        // survived.
        RecordsetPtr notes = db->OpenRecordset(Prog().CurrentSQL, dbOpenDynaset);
        // An empty pets table is no error: there is simply no pet to delete.
        const int petCount = maintenance::CountOf(pets);
        Prog().ProgressText = QStringLiteral("Procesando datos...");
        if (FrmSowProcess* w = ProgressWindow()) w->ProgressBar->setValue(0);

        long long petsGone = 0;
        if (notes->IsBOF() || notes->IsEOF()) {
            petsGone = deleteEveryPet(db, pets, petCount);
        } else {
            CloseToolsWindow();
            toolsClosed = true;
            petsGone = deletePetsWithoutNotes(db, pets, notes, petCount);
        }

        SetDefaultPointer();
        // The deletions are already carried out but not committed: OK keeps them, and Cancel
        // brings back notes, pets and cleared marks together.
        const bool purge = confirm(QStringLiteral("Se eliminarán ") + QString::number(notesGone) +
                                   QStringLiteral(" notas de consulta") + QStringLiteral(" y ") +
                                   QString::number(petsGone) + QStringLiteral(" mascotas."));
        if (purge) {
            SetHourglass();
            CommitTrans();
        } else {
            Rollback();
        }
        // The transaction is over either way; left true, a later error would make the handler roll
        // back again.
        inTransaction = false;
        db->Close();
        // The emptied pointer keeps the handler from closing the database a second time if the
        // compaction throws.
        db.reset();
        if (purge) compactAfterPurge();
        hold.reset();
        UnloadProgressWindow();
        SetDefaultPointer();
        // Returns only when the user closes the tools window, so the hold, the progress window and
        // the pointer are dealt with first.
        if (toolsClosed) ShowToolsWindowModal();
    } catch (...) {
        if (inTransaction) IgnoringErrors([] { Rollback(); });
        if (db) IgnoringErrors([&] { db->Close(); });
        hold.reset();
        UnloadProgressWindow();
        Prog().MessageText = QStringLiteral("Existe un error en la Base de Datos.") +
                             QStringLiteral("Se recomienda repararla antes de proceder a una depuración.") +
                             QStringLiteral("Inténtelo otra vez.");
        MsgBox(Prog().MessageText, vb::Information | vb::OKOnly, QStringLiteral("Mirvo"));
        SetDefaultPointer();
    }
}
