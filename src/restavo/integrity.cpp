#include "restavo/integrity.h"

#include "core/shared/notesizelimit.h"
#include "platform/db/dao.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"
#include "restavo/engine.h"
#include "restavo/toolsstate.h"

#include <optional>

namespace restavo {
namespace {
const QString ToolsTitle = QStringLiteral("Herramientas de Mirvo");

void showBox(const QStringList& lines, int style, const QString& title = ToolsTitle)
{
    Tools().MessageText = lines.join(QStringLiteral("\r\n"));
    MsgBox(Tools().MessageText, style, title);
}

bool emptyText(const QVariant& value) { return dao::IsNull(value) || value.toString().isEmpty(); }

// One pass over a recordset from its first row: visit decides about the current row (and may
// delete it); the progress bar runs from 0 to 100 over `found` rows.
template <class Visit> void eachRow(const dao::RecordsetPtr& rs, long long found, Visit visit)
{
    rs->MoveFirst();
    long long rows = 0;
    while (!rs->IsEOF()) {
        visit();
        ++rows;
        // Window events run where the bar moves (ShowProgress), every hundredth of the pass:
        // often enough for the window, without paying for them on each of a million rows.
        int percent = int(RoundHalfEven(double(rows) * 100.0 / double(found)));
        ShowProgress(percent);
        rs->MoveNext();
    }
}

int deletePetsWithoutName(const dao::RecordsetPtr& pets, long long found)
{
    int deleted = 0;
    eachRow(pets, found, [&] {
        if (emptyText(pets->Value(QStringLiteral("Mascotas")))) {
            pets->Delete();
            ++deleted;
        }
    });
    return deleted;
}

// The pet key of a note as the last pass reads it, none where it is beyond a Long.
std::optional<qint32> notePetKey(const QVariant& key)
{
    try {
        return CLng(Val(key.toString()));
    } catch (const VbError&) {
        return std::nullopt;
    }
}

// Deletes the notes without a pet key. A note whose key no Long holds (a pet under such a key
// is carried by the repair by import under a new one) fails the check before anything is told.
int deleteOrphanNotes(const dao::RecordsetPtr& notes, long long found)
{
    int deleted = 0;
    bool keyBeyondLong = false;
    eachRow(notes, found, [&] {
        const QVariant key = notes->Value(0); // IDPac, the query's one field
        if (emptyText(key)) {
            notes->Delete();
            ++deleted;
        } else if (!notePetKey(key)) {
            keyBeyondLong = true;
        }
    });
    if (keyBeyondLong) RaiseVbError(vberr::Overflow);
    return deleted;
}

// A time already written as "hh:mm" (hours 00 to 23, minutes 00 to 59), which Format would
// give back as it is: most notes, spared the parsing.
bool writtenAsHhMm(const QString& time)
{
    if (time.size() != 5 || time.at(2) != QLatin1Char(':')) return false;
    for (int i : {0, 1, 3, 4})
        if (!time.at(i).isDigit() || time.at(i).unicode() > '9') return false;
    return time.left(2).toInt() < 24 && time.mid(3).toInt() < 60;
}

// The notes of the last pass, and their fields by position (spares a lookup by name on each of
// a million rows).
const QString RemainingNotesSql =
    QStringLiteral("SELECT IDPac, HoraDeLaHistoria, Len(Historia) AS Largo FROM Historias ORDER BY IDHistoria");
enum RemainingNoteField { PetKey, NoteTime, NoteLength };

// Notes with pet key 0 or too long a text go; every other note gets its time as "hh:mm".
void repairRemainingNotes(const dao::RecordsetPtr& notes, long long found)
{
    eachRow(notes, found, [&] {
        if (notePetKey(notes->Value(PetKey)) == 0) {
            showBox({QStringLiteral("Existe un error grave en uno de los registros de la base de datos."),
                     QStringLiteral("Se eliminará para intentar recuperar la base de datos.")},
                    vb::Critical | vb::OKOnly);
            notes->Delete();
            return;
        }
        // A note without a time (older and damaged files hold them) is left as it is.
        const QVariant time = notes->Value(NoteTime);
        const QString written = time.toString();
        if (!dao::IsNull(time) && !writtenAsHhMm(written)) {
            const QString formatted = Format(QVariant(written), QStringLiteral("hh:mm"));
            if (formatted != written) {
                notes->Edit();
                notes->SetValue(QStringLiteral("HoraDeLaHistoria"), formatted);
                notes->Update();
            }
        }
        if (notes->Value(NoteLength).toLongLong() > kMaxNoteRtfLength) {
            showBox({QStringLiteral("Existe un error grave en la base de datos."),
                     QStringLiteral("Existe una gran cantidad de datos en un historial "),
                     QStringLiteral("posiblemente debido a que se guardó una imagen grande."),
                     QStringLiteral("Se eliminará el historial para "),
                     QStringLiteral("intentar recuperar la base de datos.")},
                    vb::Critical | vb::OKOnly);
            notes->Delete();
        }
    });
}

void reportOrphans(int orphans, bool show)
{
    const QString file = QStringLiteral("MIRVODAT.MDB");
    if (orphans > 0) {
        showBox(
            {QStringLiteral("Hay problemas de integridad referencial en [") + file + QStringLiteral("]. "),
             QStringLiteral("Se encontraron ") + QString::number(orphans) + QStringLiteral(" historias huérfanas. "),
             QStringLiteral("Las que se eliminaron, ya que es imposible enlazarlas con "),
             QStringLiteral("la identificación de una mascota. ")},
            vb::Information | vb::OKOnly);
    } else if (show) {
        showBox({QStringLiteral("No hay problemas de integridad referencial en [") + file + QStringLiteral("]. ")},
                vb::Information | vb::OKOnly, QString());
    }
}

// Each pass reads only the fields it looks at, in key order, which the engine reads in one go
// with the query instead of row by row: the note texts (half a gigabyte in a large practice)
// are only measured, and only by the last pass.
void checkOpenDatabase(const dao::DatabasePtr& db, bool show)
{
    dao::RecordsetPtr pets =
        db->OpenRecordset(QStringLiteral("SELECT IDPac, Mascotas FROM Identificacion"), dao::dbOpenDynaset);
    dao::RecordsetPtr notes =
        db->OpenRecordset(QStringLiteral("SELECT IDPac FROM Historias ORDER BY IDHistoria"), dao::dbOpenDynaset);
    if (notes->IsBOF() && notes->IsEOF()) return;                                 // nothing to check
    if (pets->IsBOF() && pets->IsEOF()) dao::RaiseJetError(jet::NoCurrentRecord); // notes but no pets
    pets->MoveLast();
    const long long petsFound = pets->RecordCount();
    notes->MoveLast();
    const long long notesFound = notes->RecordCount();

    db->BeginTrans();
    const int unnamed = deletePetsWithoutName(pets, petsFound);
    if (unnamed > 0) {
        showBox({QStringLiteral("Hay problemas de integridad en la base de datos [MIRVODAT.MDB]. "),
                 QStringLiteral("Se encontraron ") + QString::number(unnamed) +
                     QStringLiteral(" identificaciones sin nombre. "),
                 QStringLiteral("Las que se eliminaron, ya que un registro siempre debe "),
                 QStringLiteral("llevar nombre de la mascota. ")},
                vb::Information | vb::OKOnly);
    }
    reportOrphans(deleteOrphanNotes(notes, notesFound), show);
    // The notes left; with every note gone as an orphan there is nothing left to look at.
    dao::RecordsetPtr remaining = db->OpenRecordset(RemainingNotesSql, dao::dbOpenDynaset);
    if (!remaining->IsEOF()) repairRemainingNotes(remaining, notesFound);
    db->CommitTrans();
}
} // namespace

void CheckClinicalIntegrity(bool show)
{
    SetHourglass();
    dao::DatabasePtr db;
    try {
        db = dao::OpenDatabase(Tools().MainDbPath, false, false);
        checkOpenDatabase(db, show);
        db->Close();
        SetDefaultPointer();
    } catch (...) {
        if (db) {
            try {
                if (db->InTransaction()) db->Rollback();
                db->Close();
            } catch (...) {
            }
        }
        showBox({QStringLiteral("Existe un error en la Base de Datos. Trate de repararla primero.")},
                vb::Critical | vb::OKOnly, QString());
        Tools().CancelFlag = true;
        SetDefaultPointer();
    }
}

} // namespace restavo
