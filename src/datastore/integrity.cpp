#include "datastore/integrity.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "core/windowutils.h"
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
    return qint64(Val(value.toString()));
}

void box(const QString& text, int style)
{
    Prog().MessageText = text;
    MsgBox(Prog().MessageText, style, QStringLiteral("Mirvo"));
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
        RecordsetPtr pets = db->OpenRecordset(QStringLiteral("Identificacion"), dbOpenDynaset);
        RecordsetPtr counting = db->OpenRecordset(QStringLiteral("SELECT * FROM Historias"), dbOpenDynaset);
        if (counting->IsBOF() && counting->IsEOF()) {
            counting->Close();
            db->Close();
            SetDefaultPointer();
            return;
        }
        counting->MoveLast();
        const int n = counting->RecordCount();
        counting->Close();

        // The pets there are, and the highest rescued-pet number already used.
        QSet<qint64> petKeys;
        qint64 k = 0;
        if (!(pets->IsBOF() && pets->IsEOF())) {
            pets->MoveFirst();
            while (!pets->IsEOF()) {
                petKeys.insert(pets->Value(QStringLiteral("IDPac")).toLongLong());
                k = std::max(k, rescuedNumber(pets->Value(QStringLiteral("Mascotas")).toString()));
                pets->MoveNext();
            }
        }

        BeginTrans();
        inTransaction = true;
        RecordsetPtr notes = db->OpenRecordset(QStringLiteral("SELECT * FROM [Historias]"), dbOpenDynaset);
        CloseToolsWindow();
        Prog().ProgressText = QStringLiteral("Procesando datos...");
        FrmSowProcess* progress = ShowProgressWindow();
        progress->ProgressBar->setValue(0);
        DoEvents();

        QHash<qint64, qint64> newOwner; // missing pet key -> the pet created for its notes
        qint64 j = 0;
        int i = 0;
        notes->MoveFirst();
        while (!notes->IsEOF()) {
            const qint64 p = noteOwner(notes->Value(QStringLiteral("IDPac")));
            if (p == 0) {
                box(QStringLiteral("Existe un error grave en uno de los registros de la base de datos.") + CrLf +
                        QStringLiteral("Se eliminará para intentar recuperar la base de datos."),
                    vb::Critical | vb::OKOnly);
                notes->Delete();
            } else {
                if (!petKeys.contains(p)) {
                    auto found = newOwner.constFind(p);
                    qint64 q;
                    if (found != newOwner.constEnd()) {
                        q = found.value();
                    } else {
                        ++k;
                        pets->AddNew();
                        pets->SetValue(QStringLiteral("Mascotas"), RescuedPrefix + QString::number(k));
                        q = pets->Value(QStringLiteral("IDPac")).toLongLong();
                        pets->Update();
                        petKeys.insert(q);
                        newOwner.insert(p, q);
                    }
                    notes->Edit();
                    notes->SetValue(QStringLiteral("IDPac"), q);
                    notes->Update();
                    ++j;
                }
                const QVariant time = notes->Value(QStringLiteral("HoraDeLaHistoria"));
                if (!IsNull(time)) {
                    const QString formatted = Format(time, QStringLiteral("hh:mm"));
                    if (formatted != time.toString()) {
                        notes->Edit();
                        notes->SetValue(QStringLiteral("HoraDeLaHistoria"), formatted);
                        notes->Update();
                    }
                }
                const QVariant text = notes->Value(QStringLiteral("Historia"));
                if (!IsNull(text) && text.toString().size() > NoteSizeLimit) {
                    box(QStringLiteral("Existe un error grave en la base de datos.") + CrLf +
                            QStringLiteral("Existe una gran cantidad de datos en un historial ") + CrLf +
                            QStringLiteral("posiblemente debido a que se guardó una imagen grande.") + CrLf +
                            QStringLiteral("Se eliminará el historial para ") + CrLf +
                            QStringLiteral("intentar recuperar la base de datos."),
                        vb::Critical | vb::OKOnly);
                    notes->Delete();
                }
            }
            ++i;
            int percent = int(qint64(i) * 100 / n);
            ShowProgress(percent);
            DoEvents();
            notes->MoveNext();
        }
        CommitTrans();
        inTransaction = false;
        db->Close();
        db.reset();

        if (j > 0) {
            box(QStringLiteral("Hay problemas de integridad referencial en [") + QStringLiteral("MIRVODAT.MDB") +
                    QStringLiteral("]. ") + QStringLiteral("Se encontraron ") + QString::number(j) +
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
        UnloadProgressWindow();
        ShowToolsWindowModal();
        SetDefaultPointer();
    } catch (...) {
        if (inTransaction) IgnoringErrors([] { Rollback(); });
        if (db) IgnoringErrors([&] { db->Close(); });
        UnloadProgressWindow();
        box(QStringLiteral("Existe un error en la Base de Datos. Trate de repararla primero."),
            vb::Critical | vb::OKOnly);
        Prog().CancelFlag = true;
        SetDefaultPointer();
    }
}
