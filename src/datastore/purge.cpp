#include "datastore/purge.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "datastore/compact.h"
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

int countOf(const RecordsetPtr& rs)
{
    if (rs->IsBOF() && rs->IsEOF()) return 0;
    rs->MoveLast();
    return rs->RecordCount();
}
} // namespace

void PurgeDbase()
{
    Prog().MessageText =
        QStringLiteral("Esta opción le permitirá eliminar todos las mascotas y sus notas de consulta, que NO tengan la "
                       "marca  No depurable.") +
        CrLf + QStringLiteral("Los datos eliminados no son recuperables.") + CrLf +
        QStringLiteral("Le recomendamos que antes de eliminarlas efectúe una copia de su base de datos [") +
        QStringLiteral("MIRVODAT.MDB") + QStringLiteral("].");
    Prog().LastAnswer =
        MsgBox(Prog().MessageText, vb::Critical | vb::OKCancel | vb::DefaultButton2, QStringLiteral("Mirvo"));
    if (Prog().LastAnswer != vb::OK) return;

    PointerGuard pointer;
    SetHourglass();
    DatabasePtr db;
    bool inTransaction = false;
    bool toolsClosed = false;
    try {
        db = OpenDatabase(AppPath(Prog().MainDbPath));
        RecordsetPtr pets = db->OpenRecordset(QStringLiteral("Identificacion"), dbOpenDynaset);

        Prog().CurrentSQL = QStringLiteral("SELECT * FROM [Historias] WHERE Historias.NoDepurable = False");
        RecordsetPtr doomed = db->OpenRecordset(Prog().CurrentSQL, dbOpenDynaset);
        const int h = countOf(doomed);
        doomed->Close();

        BeginTrans();
        inTransaction = true;
        Prog().CurrentSQL = QStringLiteral("DELETE FROM [Historias] WHERE Historias.NoDepurable = False");
        db->Execute(Prog().CurrentSQL);
        Prog().CurrentSQL = QStringLiteral("SELECT * FROM [Historias]");
        RecordsetPtr notes = db->OpenRecordset(Prog().CurrentSQL, dbOpenDynaset);
        // An empty pets table is no error: there is simply no pet to delete.
        const int p = countOf(pets);
        Prog().ProgressText = QStringLiteral("Procesando datos...");
        if (FrmSowProcess* w = ProgressWindow()) w->ProgressBar->setValue(0);

        long long d = 0;
        const QString petsDelete =
            QStringLiteral("DELETE FROM Identificacion WHERE Identificacion.NoDepurable = False");
        if (notes->IsBOF() || notes->IsEOF()) {
            if (p > 0) {
                d = p;
                pets->MoveFirst();
                while (!pets->IsEOF()) {
                    pets->Edit();
                    pets->SetValue(QStringLiteral("NoDepurable"), false);
                    pets->Update();
                    pets->MoveNext();
                }
            }
            Prog().CurrentSQL = petsDelete;
            db->Execute(Prog().CurrentSQL);
        } else {
            CloseToolsWindow();
            toolsClosed = true;
            ShowProgressWindow();
            // The owners of the notes that remain.
            QSet<qint64> owners;
            notes->MoveFirst();
            while (!notes->IsEOF()) {
                owners.insert(notes->Value(QStringLiteral("IDPac")).toLongLong());
                notes->MoveNext();
            }
            if (p > 0) {
                int i = 0;
                pets->MoveFirst();
                while (!pets->IsEOF()) {
                    if (!owners.contains(pets->Value(QStringLiteral("IDPac")).toLongLong())) {
                        pets->Edit();
                        pets->SetValue(QStringLiteral("NoDepurable"), false);
                        pets->Update();
                    }
                    ++i;
                    int percent = int(qint64(i) * 100 / p);
                    ShowProgress(percent);
                    pets->MoveNext();
                }
            }
            Prog().CurrentSQL = petsDelete;
            db->Execute(Prog().CurrentSQL, dbFailOnError);
            d = db->RecordsAffected();
        }

        SetDefaultPointer();
        Prog().MessageText = QStringLiteral("Se eliminarán ") + QString::number(h) +
                             QStringLiteral(" notas de consulta") + QStringLiteral(" y ") + QString::number(d) +
                             QStringLiteral(" mascotas.");
        Prog().LastAnswer =
            MsgBox(Prog().MessageText, vb::Critical | vb::OKCancel | vb::DefaultButton2, QStringLiteral("Mirvo"));
        if (Prog().LastAnswer == vb::OK) {
            SetHourglass();
            CommitTrans();
            inTransaction = false;
            db->Close();
            db.reset();
            CompactRepairDbase(QStringLiteral("MIRVODAT.MDB"), false);
            // A failed compaction has reported itself; the purge is then not complete.
            if (!Prog().CancelFlag) {
                Prog().MessageText = QStringLiteral("Operación Completa.");
                MsgBox(Prog().MessageText, vb::Information | vb::OKOnly, QStringLiteral("Mirvo"));
            }
        } else {
            Rollback();
            inTransaction = false;
            db->Close();
            db.reset();
        }
        UnloadProgressWindow();
        SetDefaultPointer();
        if (toolsClosed) ShowToolsWindowModal();
    } catch (...) {
        if (inTransaction) IgnoringErrors([] { Rollback(); });
        if (db) IgnoringErrors([&] { db->Close(); });
        UnloadProgressWindow();
        Prog().MessageText = QStringLiteral("Existe un error en la Base de Datos.") +
                             QStringLiteral("Se recomienda repararla antes de proceder a una depuración.") +
                             QStringLiteral("Inténtelo otra vez.");
        MsgBox(Prog().MessageText, vb::Information | vb::OKOnly, QStringLiteral("Mirvo"));
        SetDefaultPointer();
    }
}
