/*
 * Makes and restores the copies of the closed database file and talks to the user about them.
 * BackupDbase tests the lock, asks if told to, then holds the file exclusively while
 * WriteBackupCopy makes each copy; RestoreDbase goes the other way, putting the CPY in place of
 * the database. MonthlyCopy decides at start whether BackupDbase runs and learns the outcome from
 * Prog().CancelFlag, since BackupDbase reports its own failures in boxes instead of throwing them.
 * ExitCopy uses the same copy routine but shows nothing.
 */
#include "datastore/backup.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/shared/restorefiles.h"
#include "core/shared/invaliddatabase.h"
#include "core/showerror.h"
#include "core/systemchecks.h"
#include "platform/sys/dbfiles.h"
#include "datastore/maintenance_p.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/copynames.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
const QString CrLf = QStringLiteral("\r\n");

int showBox(const QString& text, int style, const QString& title = QStringLiteral("Mirvo"))
{
    // The text stays in Prog().MessageText after the box has closed, so the last message shown
    // here can be read there.
    Prog().MessageText = text;
    return MsgBox(Prog().MessageText, style, title);
}

// The lock test's message for BackupDbase; returns after showing it.
void reportBackupLockError(int number, const QString& path)
{
    // Numbers with a text of their own return from the switch; the rest fall through to the tests
    // below. CannotOpen gets the administrator advice from Vista on, other positive numbers the
    // general box, and zero or negative ones go to ShowError with their standard text.
    switch (number) {
    case jet::ExclusiveByOther: showBox(maintenance::InUseByOtherText(), vb::Critical | vb::OKOnly); return;
    case jet::NotAPassword:
        showBox(QStringLiteral("La base de datos tiene contraseña desconocida. No es posible copiarla."),
                vb::Critical | vb::OKOnly);
        return;
    case jet::FileNotFound:
        showBox(QStringLiteral("No se encuentra la base de datos.") + path, vb::Exclamation | vb::OKOnly);
        return;
    case jet::UnrecognizedFormat: showBox(InvalidDatabaseText(path), vb::Critical | vb::OKOnly); return;
    default: break;
    }
    if (number == jet::CannotOpen && IsVistaOrLater()) {
        showBox(maintenance::AdministratorAdvice(), vb::Exclamation | vb::OKOnly);
    } else if (number > 0) {
        showBox(QStringLiteral("Se generó un error desconocido al intentar abrir") + CrLf +
                    QStringLiteral("la base de datos. No es posible copiarla.") + path,
                vb::Exclamation | vb::OKOnly);
    } else {
        ShowError(QStringLiteral("BackupDbase/Error respaldando datos"), number, maintenance::StandardText(number));
    }
}

// A copy made by operation ("backup", "restore"), checked before it replaces the older file.
void checkedCopy(const QString& source, const QString& target, const QString& operation)
{
    dbfiles::ReplaceWithCopy(source, target, maintenance::CheckTemporaryCopy, operation);
}
const QString kBackup = QStringLiteral("backup");
} // namespace

void WriteBackupCopy(const QString& source, const QString& target) { checkedCopy(source, target, kBackup); }

void ExitCopy(const QString& dbPathArg, const QString& folder)
{
    const QString path = AppPath(dbPathArg);
    const QString lastCopy = folder + QLatin1Char('/') + QFileInfo(path).fileName();
    const QString older = CopyNameIn(folder, path, QStringLiteral("BK4"));
    // Each step on its own: a missing or failed earlier copy leaves the older one as it was. The
    // last exit's copy, checked when it was written, becomes the older one as it is: a second
    // name of the file where the disk takes one, nothing read or written.
    IgnoringErrors([&] {
        // Must run before the second step, which replaces lastCopy. Where both names share one
        // file, the BK4 still keeps the old contents, because WriteBackupCopy renames a new file
        // over lastCopy and doesn't write into the shared one. When no second name can be made, a
        // full checked copy is made instead.
        if (!dbfiles::ReplaceWithSecondName(lastCopy, older, kBackup)) WriteBackupCopy(lastCopy, older);
    });
    IgnoringErrors([&] {
        // Held until the copy is done, so nobody changes the database midway. If the hold fails,
        // the error ends only this step and lastCopy stays.
        maintenance::ExclusiveHold hold(path);
        WriteBackupCopy(path, lastCopy);
    });
}

QString ThirdCopyFolder()
{
    const QString documents = GetMyDocumentsPath();
    // An empty result means there is no Documents folder; BackupDbase turns it into a PathNotFound
    // failure of the third copy alone.
    if (documents.isEmpty()) return QString();
    return documents + QStringLiteral("/Respaldo QZ");
}

void BackupDbase(const QString& pathArg, bool ask)
{
    Prog().CancelFlag = false;
    if (pathArg.isEmpty()) return;
    PointerGuard pointer;
    SetHourglass();
    // The full path is for the file work; the boxes show pathArg as the caller gave it.
    const QString path = AppPath(pathArg);

    // Tested before the question, so the user isn't asked to confirm a backup that can't be made.
    const int lockError = maintenance::LockTest(path, false);
    if (lockError != 0) {
        reportBackupLockError(lockError, pathArg);
        Prog().CancelFlag = true;
        SetDefaultPointer();
        return;
    }

    const QString cpy = BackupCopyName(path, QStringLiteral("CPY"));
    const QString bk3 = BackupCopyName(path, QStringLiteral("BK3"));
    const QString thirdFolder = ThirdCopyFolder();
    const QString third = CopyNameIn(thirdFolder, path, QStringLiteral("BK4"));
    if (ask) {
        const int answer =
            showBox(QStringLiteral("Su base de datos [") + pathArg + QStringLiteral("]") + CrLf +
                        QStringLiteral(" se copiará a [") + BackupCopyName(pathArg, QStringLiteral("CPY")) +
                        QStringLiteral("]"),
                    vb::Information | vb::OKCancel, QStringLiteral("Respaldando la Base de Datos: ") + pathArg);
        if (answer != vb::OK) {
            Prog().CancelFlag = true;
            SetDefaultPointer();
            return;
        }
    }

    // Stays 0 only when all three copies succeed; with several failures the last one is reported.
    int failure = 0;
    QString failureText;
    try {
        // Taken only after the answer, since the question may stay open for long. It covers the
        // whole loop, so the three copies come from the same state of the database.
        maintenance::ExclusiveHold hold(path);
        maintenance::RemoveLeftovers(path);
        // The CPY last: its date tells the monthly copy that a backup is whole.
        for (const QString& target : {bk3, third, cpy}) {
            // Each copy has its own trap, so one that fails doesn't stop the others. With no
            // Documents folder, for example, the BK3 and the CPY are still written, but failure
            // holds PathNotFound and the backup ends with an error box and CancelFlag True.
            try {
                if (target == third) {
                    if (thirdFolder.isEmpty()) RaiseVbError(vberr::PathNotFound);
                    // mkpath also succeeds when the folder already exists, so this fails only if
                    // it can't be made.
                    if (!QDir().mkpath(thirdFolder)) RaiseVbError(vberr::PathNotFound);
                }
                WriteBackupCopy(path, target);
            } catch (const VbError& e) {
                failure = e.number();
                failureText = maintenance::StandardText(failure);
            }
        }
    } catch (const VbError& e) {
        // Somebody opened the database after the lock test: nothing was copied.
        reportBackupLockError(e.number(), pathArg);
        Prog().CancelFlag = true;
        SetDefaultPointer();
        return;
    }
    if (failure != 0) {
        ShowError(QStringLiteral("BackupDbase/Respaldando datos"), failure, failureText);
        Prog().CancelFlag = true;
        SetDefaultPointer();
        return;
    }
    if (ask)
        showBox(QStringLiteral("Respaldo completo de [") + pathArg + QStringLiteral("]"), vb::Information | vb::OKOnly);
    SetDefaultPointer();
}

void RestoreDbase(const QString& pathArg, bool ask)
{
    if (pathArg.isEmpty()) return;
    PointerGuard pointer;
    SetHourglass();
    const QString path = AppPath(pathArg);
    const QString title = QStringLiteral("Restaurando la Base de Datos");

    // A missing database (3024) can still be restored; so can a damaged one (3049) or one that is
    // not the program's (3343): the restore is the last resort for exactly that.
    const int lockError = maintenance::LockTest(path, false);
    // Kept apart from the other errors because a missing file has nothing to lose; it goes on to
    // the restore just as the damaged and unrecognized ones do.
    const bool databaseMissing = lockError == jet::FileNotFound;
    if (lockError != 0 && !databaseMissing && lockError != jet::DatabaseDamaged &&
        lockError != jet::UnrecognizedFormat) {
        SetDefaultPointer();
        ShowError(QStringLiteral("Error recuperando base de datos"), lockError, maintenance::StandardText(lockError));
        return;
    }

    const QString cpy = BackupCopyName(path, QStringLiteral("CPY"));
    const QString cpyShown = BackupCopyName(pathArg, QStringLiteral("CPY"));
    const QFileInfo cpyInfo(cpy);
    // Empty when there is no CPY; the first box then shows no date, and the missing copy is
    // reported after the questions.
    const QString cpyDate = cpyInfo.exists()
                                ? QLocale().toString(cpyInfo.lastModified(), QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                : QString();
    // Shown whatever ask says, because the restore replaces current data; ask only adds the second
    // question and the closing box.
    int answer = showBox(QStringLiteral("Restaurando: ") + cpyShown + QStringLiteral(" de fecha ") + cpyDate + CrLf +
                             QStringLiteral("Esta opción repone la actual base de datos con la copia de respaldo. "
                                            "Puede perder ") +
                             CrLf + QStringLiteral("los últimos datos que anotó. ÚSESE SOLO COMO ÚLTIMO RECURSO."),
                         vb::Critical | vb::OKCancel, title);
    if (answer != vb::OK) return;
    if (ask) {
        answer = showBox(QStringLiteral("Su base de datos [") + cpyShown + QStringLiteral("]") + CrLf +
                             QStringLiteral(" se copiará a [") + pathArg + QStringLiteral("]"),
                         vb::Information | vb::OKCancel, title);
        if (answer != vb::OK) return;
    }
    // Up to here no file has been changed, so returning leaves the database and its copies as they
    // were.
    if (!FileExists(cpy)) {
        SetDefaultPointer();
        showBox(QStringLiteral("No encuentro archivos de respaldo. Respalde sus datos primero."),
                vb::Exclamation | vb::OKOnly);
        return;
    }

    // Declared outside the try so that the error box can still name the files moved before the
    // failure.
    RestoredFiles kept;
    try {
        // Held without opening it, so that a damaged or missing file is kept from every other
        // program too until it has been replaced.
        const dao::FileHoldPtr hold = dao::HoldFile(path);
        maintenance::RemoveLeftovers(path);
        PutBackupCopyInPlace(path, kept);
    } catch (const VbError& e) {
        SetDefaultPointer();
        ShowError(QStringLiteral("Error recuperando base de datos"), e.number(),
                  RestoreFailedText(maintenance::StandardText(e.number()), kept));
        return;
    }

    SetDefaultPointer();
    if (ask) showBox(RestoreDoneLines(pathArg, kept).join(CrLf), vb::Information | vb::OKOnly);
}

void MonthlyCopy(const QString& copyPathArg, const QString& dbPathArg)
{
    try {
        const QString copyPath = AppPath(copyPathArg);
        const QString dbPath = AppPath(dbPathArg);
        if (!FileExists(copyPath)) {
            // The argument goes on as received, not as dbPath, because BackupDbase resolves it
            // itself and shows it in its boxes.
            BackupDbase(dbPathArg, false);
            return;
        }
        const QFileInfo db(dbPath);
        // Raised to reach the box at the end of this function; without a database there is no date
        // to compare.
        if (!db.exists()) RaiseVbError(vberr::FileNotFound);
        const int dbMonth = db.lastModified().date().month();
        const int copyMonth = QFileInfo(copyPath).lastModified().date().month();
        // Only the month numbers are compared, not the days between: a database changed on 1 April
        // (4) and a copy of 31 March (3) lead to a backup, while 1 and 30 April don't.
        if (dbMonth == copyMonth || Prog().NewDbCreated) return;
        BackupDbase(dbPathArg, true);
        // BackupDbase sets the flag to False at its start and to True on a Cancel or failure, so
        // it has to be read right after the call.
        if (!Prog().CancelFlag) {
            showBox(QStringLiteral("Se efectuó copia mensual automática") + CrLf +
                        QStringLiteral("de la base de datos."),
                    vb::Information | vb::OKOnly);
        }
        // Outside the test above, so the advice about an external copy also appears after a
        // cancelled or failed backup.
        showBox(QStringLiteral("Muy importante:") + CrLf +
                    QStringLiteral("Se recomienda proceder a efectuar un respaldo") + CrLf +
                    QStringLiteral("a un dispositivo de almacenaje externo USB."),
                vb::Critical | vb::OKOnly);
    } catch (const VbError& e) {
        showBox(QStringLiteral("Se generó un error: ") + QString::number(e.number()) + CrLf +
                    QStringLiteral("al hacer la copia automática de la base de datos.") + CrLf +
                    QStringLiteral("Se recomienda efectuar un respaldo de las base de datos en forma manual."),
                vb::Critical | vb::OKOnly);
    }
}
