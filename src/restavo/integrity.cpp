#include "restavo/integrity.h"

#include "platform/db/dao.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"
#include "restavo/engine.h"
#include "restavo/toolsstate.h"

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

int deleteOrphanNotes(const dao::RecordsetPtr& notes, long long found)
{
    int deleted = 0;
    eachRow(notes, found, [&] {
        if (emptyText(notes->Value(QStringLiteral("IDPac")))) {
            notes->Delete();
            ++deleted;
        }
    });
    return deleted;
}

// Notes with pet key 0 or too long a text go; every other note gets its time as "hh:mm".
void repairRemainingNotes(const dao::RecordsetPtr& notes, long long found)
{
    eachRow(notes, found, [&] {
        const qint32 key = CLng(Val(notes->Value(QStringLiteral("IDPac")).toString()));
        if (key == 0) {
            showBox({QStringLiteral("Existe un error grave en uno de los registros de la base de datos."),
                     QStringLiteral("Se eliminará para intentar recuperar la base de datos.")},
                    vb::Critical | vb::OKOnly);
            notes->Delete();
            return;
        }
        // A Null time cannot be read as text: the run fails (and keeps nothing).
        const QVariant time = notes->Value(QStringLiteral("HoraDeLaHistoria"));
        if (dao::IsNull(time)) RaiseVbError(vberr::InvalidProcedureCall);
        const QString written = time.toString();
        const QString formatted = Format(QVariant(written), QStringLiteral("hh:mm"));
        if (formatted != written) {
            notes->Edit();
            notes->SetValue(QStringLiteral("HoraDeLaHistoria"), formatted);
            notes->Update();
        }
        if (notes->Value(QStringLiteral("Historia")).toString().size() > MaxNoteLength) {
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
        showBox({QStringLiteral("Hay problemas de integridad referencial en [") + file + QStringLiteral("]. "),
                 QStringLiteral("Se encontraron ") + QString::number(orphans) + QStringLiteral(" historias huérfanas. "),
                 QStringLiteral("Las que se eliminaron, ya que es imposible enlazarlas con "),
                 QStringLiteral("la identificación de una mascota. ")},
                vb::Information | vb::OKOnly);
    } else if (show) {
        showBox({QStringLiteral("No hay problemas de integridad referencial en [") + file + QStringLiteral("]. ")},
                vb::Information | vb::OKOnly, QString());
    }
}

void checkOpenDatabase(const dao::DatabasePtr& db, bool show)
{
    dao::RecordsetPtr pets = db->OpenRecordset(QStringLiteral("Identificacion"), dao::dbOpenDynaset);
    dao::RecordsetPtr notes = db->OpenRecordset(QStringLiteral("SELECT * FROM Historias"), dao::dbOpenDynaset);
    if (notes->IsBOF() && notes->IsEOF()) return; // nothing to check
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
    // With every note gone as an orphan there is nothing left to look at.
    if (notes->RecordCount() > 0) repairRemainingNotes(notes, notesFound);
    db->CommitTrans();
}
} // namespace

void CheckDbIntegrity(bool show)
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
