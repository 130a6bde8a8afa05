#include "datastore/compact.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "core/systemchecks.h"
#include "platform/sys/dbfiles.h"
#include "datastore/maintenance_p.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/copynames.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"

#include <QFileInfo>

namespace {
const QString CrLf = QStringLiteral("\r\n");
// The name of this operation's temporary files.
const QString kOperation = QStringLiteral("compact");

int showBox(const QString& text, int style, const QString& title = QStringLiteral("Mirvo"))
{
    Prog().MessageText = text;
    return MsgBox(Prog().MessageText, style, title);
}

// What identifies the file's content for "has anybody written to it meanwhile".
struct Stamp {
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const Stamp&) const = default;
};
Stamp stampOf(const QString& path)
{
    const QFileInfo info(path);
    return {info.lastModified(), info.exists() ? info.size() : -1};
}
} // namespace

void CompactRepairDbase(const QString& pathArg, bool& ask)
{
    Prog().CancelFlag = true;
    const QString path = AppPath(pathArg);

    // Lock test: nobody else may have the file open.
    const int lockError = maintenance::LockTest(path, false);
    switch (lockError) {
    case 0: break;
    case jet::ExclusiveByOther: showBox(maintenance::InUseByOtherText(), vb::Critical | vb::OKOnly); return;
    case jet::NotAPassword: return;
    case jet::FileNotFound:
        showBox(QStringLiteral("No se encuentra la base de datos. ") + pathArg, vb::Information | vb::OKOnly);
        return;
    default:
        if (lockError == jet::CannotOpen && IsVistaOrLater()) {
            showBox(maintenance::AdministratorAdvice(), vb::Exclamation | vb::OKOnly);
            return;
        }
        showBox(QStringLiteral("Se generó un error ") + QString::number(lockError) +
                    QStringLiteral(" al intentar abrir la base de datos: ") + CrLf + pathArg + CrLf +
                    QStringLiteral("Se intentará su reparación. En caso de persistir el error deberá") + CrLf +
                    QStringLiteral("intentar repararla con el programa ") + ToolsProgramFile +
                    QStringLiteral(" que se encuentra") + CrLf +
                    QStringLiteral("en la misma carpeta que este programa."),
                vb::Information | vb::OKOnly);
        ask = true;
        break;
    }

    PointerGuard pointer;
    SetHourglass();
    const QString safetyShown = BackupCopyName(pathArg, QStringLiteral("BAK"));
    const QString safety = BackupCopyName(path, QStringLiteral("BAK"));
    if (ask) {
        const int answer = showBox(QStringLiteral("Su base de datos ") + pathArg + CrLf +
                                       QStringLiteral(" se copiará a: ") + safetyShown,
                                   vb::Information | vb::OKCancel, QStringLiteral("Compactando la Base de Datos"));
        if (answer != vb::OK) return;
    }

    // The safety copy, as the file is now (the older one is replaced only once this is whole),
    // made while nobody can write to it; a file in use since the lock test is told as such.
    try {
        std::unique_ptr<maintenance::ExclusiveHold> hold;
        if (lockError == 0) {
            try {
                hold = std::make_unique<maintenance::ExclusiveHold>(path);
            } catch (const VbError&) {
                RaiseVbError(vberr::PermissionDenied);
            }
            maintenance::RemoveLeftovers(path);
        }
        dbfiles::ReplaceWithCopy(path, safety, {}, kOperation);
    } catch (const VbError& e) {
        SetDefaultPointer();
        if (e.number() == vberr::PermissionDenied) {
            showBox(QStringLiteral("Se generó un error al intentar respaldar la base de datos ") + pathArg + CrLf +
                        QStringLiteral("Cierre por favor todas las aplicaciones que tenga abiertas.") + CrLf +
                        QStringLiteral("Antes de volver a intentarlo."),
                    vb::Information | vb::OKOnly);
        } else {
            ShowError(QStringLiteral("copiado de ") + pathArg + QStringLiteral(" a ") + safetyShown, e.number(),
                      maintenance::StandardText(e.number()));
        }
        return;
    }
    DoEvents();

    // The compaction goes to a temporary file beside the database; the database is untouched.
    const QString compacted = dbfiles::TemporaryNameFor(path, kOperation);
    dbfiles::RemoveTemporary(compacted);
    const Stamp before = stampOf(path);
    try {
        dbfiles::CallWriteHook(compacted, 0);
        dao::CompactDatabase(path, compacted, DbLocale, dao::dbVersion40 | dao::dbEncrypt);
        dbfiles::CallWriteHook(compacted, QFileInfo(compacted).size());
        maintenance::CheckTemporaryCopy(compacted);
    } catch (const VbError& e) {
        dbfiles::RemoveTemporary(compacted);
        SetDefaultPointer();
        ShowError(QStringLiteral("compactado de la base de datos"), e.number(), e.description());
        return;
    }

    // Replace the database by the compacted file while holding it exclusively, and only when
    // nobody wrote to it since the compaction read it.
    try {
        dao::DatabasePtr guard = dao::OpenDatabase(path, true, false);
        const bool unchanged = stampOf(path) == before;
        try {
            if (!unchanged) RaiseVbError(vberr::PermissionDenied);
            dbfiles::RenameOver(compacted, path);
        } catch (...) {
            IgnoringErrors([&] { guard->Close(); });
            throw;
        }
        IgnoringErrors([&] { guard->Close(); });
    } catch (const VbError& e) {
        dbfiles::RemoveTemporary(compacted);
        SetDefaultPointer();
        ShowError(QStringLiteral(" eliminando la base de datos durante el compactado."), e.number(),
                  maintenance::StandardText(e.number()));
        return;
    }
    dbfiles::RemoveTemporary(compacted);
    DoEvents();

    SetDefaultPointer();
    if (ask) showBox(QStringLiteral("Compactación y reparación completa."), vb::Information | vb::OKOnly);
    Prog().CancelFlag = false;
}
