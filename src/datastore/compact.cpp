#include "datastore/compact.h"

#include "core/globals.h"
#include "core/shared/invaliddatabase.h"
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

namespace {
// The lock test: nobody else may have the file open. False, told, when the compaction cannot
// go on; a file that opens with another error is compacted after the user is told, and then
// asked before its safety copy.
bool PassesLockTest(const QString& path, const QString& pathArg, bool& ask, int& lockError)
{
    lockError = maintenance::LockTest(path, false);
    switch (lockError) {
    case 0: return true;
    case jet::ExclusiveByOther: showBox(maintenance::InUseByOtherText(), vb::Critical | vb::OKOnly); return false;
    case jet::NotAPassword: return false;
    case jet::UnrecognizedFormat:
        // Not the program's: never compacted. A silent compaction (at the exit) leaves the telling
        // to the open that met the file.
        if (ask) showBox(InvalidDatabaseText(pathArg), vb::Critical | vb::OKOnly);
        return false;
    case jet::FileNotFound:
        showBox(QStringLiteral("No se encuentra la base de datos. ") + pathArg, vb::Information | vb::OKOnly);
        return false;
    default:
        if (lockError == jet::CannotOpen && IsVistaOrLater()) {
            showBox(maintenance::AdministratorAdvice(), vb::Exclamation | vb::OKOnly);
            return false;
        }
        showBox(QStringLiteral("Se generó un error ") + QString::number(lockError) +
                    QStringLiteral(" al intentar abrir la base de datos: ") + CrLf + pathArg + CrLf +
                    QStringLiteral("Se intentará su reparación. En caso de persistir el error deberá") + CrLf +
                    QStringLiteral("intentar repararla con el programa ") + ToolsProgramFile +
                    QStringLiteral(" que se encuentra") + CrLf +
                    QStringLiteral("en la misma carpeta que este programa."),
                vb::Information | vb::OKOnly);
        ask = true;
        return true;
    }
}

// The safety copy, as the file is now (the older one is replaced only once this is whole), made
// while nobody can write to it; a file in use since the lock test is told as such. False, told,
// when it could not be made.
bool MakeSafetyCopy(const QString& path, const QString& pathArg, bool lockTestPassed)
{
    const QString safetyShown = BackupCopyName(pathArg, QStringLiteral("BAK"));
    try {
        std::unique_ptr<maintenance::ExclusiveHold> hold;
        if (lockTestPassed) {
            try {
                hold = std::make_unique<maintenance::ExclusiveHold>(path);
            } catch (const VbError&) {
                RaiseVbError(vberr::PermissionDenied);
            }
            maintenance::RemoveLeftovers(path);
        }
        dbfiles::ReplaceWithCopy(path, BackupCopyName(path, QStringLiteral("BAK")), {}, kOperation);
        return true;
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
        return false;
    }
}

// Compacts the database into the temporary file `compacted` beside it; the database is
// untouched. False, told, on failure.
bool CompactToTemporary(const QString& path, const QString& compacted)
{
    try {
        dbfiles::CallWriteHook(compacted, 0);
        dao::CompactDatabase(path, compacted, DbLocale, dao::dbVersion40 | dao::dbEncrypt);
        dbfiles::CallWriteHook(compacted, QFileInfo(compacted).size());
        maintenance::CheckTemporaryCopy(compacted);
        return true;
    } catch (const VbError& e) {
        dbfiles::RemoveTemporary(compacted);
        SetDefaultPointer();
        ShowError(QStringLiteral("compactado de la base de datos"), e.number(), e.description());
        return false;
    }
}

// Replaces the database by the compacted file while holding it exclusively, and only when nobody
// wrote to it since `before`. False, told, when it was not replaced.
bool ReplaceWithCompacted(const QString& path, const QString& compacted, const Stamp& before)
{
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
        return true;
    } catch (const VbError& e) {
        dbfiles::RemoveTemporary(compacted);
        SetDefaultPointer();
        ShowError(QStringLiteral(" eliminando la base de datos durante el compactado"), e.number(),
                  maintenance::StandardText(e.number()));
        return false;
    }
}
} // namespace

void CompactRepairDbase(const QString& pathArg, bool& ask)
{
    Prog().CancelFlag = true;
    const QString path = AppPath(pathArg);
    int lockError = 0;
    if (!PassesLockTest(path, pathArg, ask, lockError)) return;

    PointerGuard pointer;
    SetHourglass();
    if (ask) {
        const int answer = showBox(QStringLiteral("Su base de datos ") + pathArg + CrLf +
                                       QStringLiteral(" se copiará a: ") +
                                       BackupCopyName(pathArg, QStringLiteral("BAK")),
                                   vb::Information | vb::OKCancel, QStringLiteral("Compactando la Base de Datos"));
        if (answer != vb::OK) return;
    }
    if (!MakeSafetyCopy(path, pathArg, lockError == 0)) return;
    DoEvents();

    const QString compacted = dbfiles::TemporaryNameFor(path, kOperation);
    dbfiles::RemoveTemporary(compacted);
    const Stamp before = stampOf(path);
    if (!CompactToTemporary(path, compacted)) return;
    if (!ReplaceWithCompacted(path, compacted, before)) return;
    dbfiles::RemoveTemporary(compacted);
    DoEvents();

    SetDefaultPointer();
    if (ask) showBox(QStringLiteral("Compactación y reparación completa."), vb::Information | vb::OKOnly);
    Prog().CancelFlag = false;
}
