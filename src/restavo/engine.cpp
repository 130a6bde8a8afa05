#include "restavo/engine.h"

#include "core/shared/fileattributes.h"
#include "core/shared/restorefiles.h"
#include "core/shared/invaliddatabase.h"
#include "core/shared/windowsversion.h"
#include "platform/db/dao.h"
#include "platform/db/maintenance.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/copynames.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"
#include "restavo/toolsstate.h"

#include <QFileInfo>

namespace restavo {
namespace {
const QString CrLf = QStringLiteral("\r\n");
const QString ToolsTitle = QStringLiteral("Herramientas de Mirvo");

int showBox(const QStringList& lines, int style, const QString& title = ToolsTitle)
{
    Tools().MessageText = lines.join(CrLf);
    return MsgBox(Tools().MessageText, style, title);
}

void boxBusy() // A
{
    showBox({QStringLiteral("Otro equipo de computo está usando la base de datos."),
             QStringLiteral("No es posible hacer copia de la base de datos.")},
            vb::Critical | vb::OKOnly);
}

QStringList administratorLines(const QString& windows)
{
    return {QStringLiteral("Para que este programa funcione adecuadamente en ") + windows,
            QStringLiteral("debe de ejecutarlo con privilegios de administrador."),
            QStringLiteral("Efectúe un clic con el botón derecho sobre el ícono de "),
            QStringLiteral("Mirvo y elija la opción de ejecutar como administrador.")};
}

QStringList openFailedLines(const QString& path)
{
    return {QStringLiteral("Se generó un error al intentar abrir la base de datos ") + path,
            QStringLiteral("Cierre por favor todas las aplicaciones que tenga abiertas.")};
}

void boxCopyRefused(const QString& path) // G
{
    showBox(openFailedLines(path) << QStringLiteral("Antes de volver a intentarlo."), vb::Information | vb::OKOnly);
}

void boxRightsOnVista() // E
{
    showBox(administratorLines(QStringLiteral("Windows Vista")), vb::Exclamation | vb::OKOnly);
}

void boxRights() // D
{
    showBox({QStringLiteral("Para que este programa funcione adecuadamente en Windows "),
             QStringLiteral("debe de ejecutarlo teniendo privilegios de administrador.")},
            vb::Exclamation | vb::OKOnly);
}

// A file holding SQL of its own is neither compacted nor copied: the repair by import rebuilds it.
void boxNotTheProgramsDatabase(const QString& path)
{
    showBox({InvalidDatabaseText(path)}, vb::Critical | vb::OKOnly);
    Tools().CancelFlag = true;
}

// The exclusive-open test. The file is held against every other open first (3356 when
// somebody has it open), then opened exclusively through the layer, which tells a missing
// (3024), damaged (3049) or unwritable (3051) file. The hold is kept whatever the open said,
// for the caller to keep Mirvo out until it is done with the file.
struct OpenTest {
    dao::FileHoldPtr hold;
    int error = 0;
    QString description;
};

OpenTest exclusiveOpenTest(const QString& fullPath)
{
    OpenTest test;
    try {
        test.hold = dao::HoldFile(fullPath);
        dao::OpenDatabase(fullPath, true, false)->Close();
    } catch (const VbError& e) {
        test.error = e.number();
        test.description = e.description();
    }
    return test;
}

// The file name shown for a copy: the copy of the path as the caller gave it.
QString shownCopy(const QString& path, const char* code) { return BackupCopyName(path, QString::fromLatin1(code)); }

// The names of each operation's temporary files.
const QString Compaction = QStringLiteral("compact");
const QString Backup = QStringLiteral("backup");

// A copy made by operation, checked before it replaces its target.
void checkedCopy(const QString& source, const QString& target, const QString& operation)
{
    dbfiles::ReplaceWithCopy(source, target, maintenance::CheckTemporaryCopy, operation);
}

// What the box shows in place of the details, for the numbers that have a fixed line.
QString fixedErrorLine(int number)
{
    if (number == jet::FileNotFound)
        return QStringLiteral("No se encuentra La Base de Datos. Verifique que las bases de datos [MIRVODAT.MDB] y "
                              "[FARMACOS.MDB] se encuentren en el mismo folder que el programa de consulta y este "
                              "programa.");
    return FileErrorLine(number);
}

// Every way out of an operation puts the normal pointer back.
struct HourglassWhileWorking {
    HourglassWhileWorking() { SetHourglass(); }
    ~HourglassWhileWorking() { SetDefaultPointer(); }
};
} // namespace

void ShowError(const QString& location, int number, const QString& description)
{
    SetDefaultPointer();
    QString text = fixedErrorLine(number);
    if (text.isEmpty())
        text = QStringLiteral("Error no. ") + QString::number(qint16(number)) + QStringLiteral(" en ") + location +
               QStringLiteral(".") + CrLf + description;
    Tools().MessageText = text;
    MsgBox(Tools().MessageText, vb::Exclamation | vb::OKOnly);
}

CompactionOutcome CompactRepairDbase(const QString& path, bool ask, bool skip)
{
    if (path.isEmpty()) {
        SetDefaultPointer();
        return CompactionOutcome::Failed;
    }
    HourglassWhileWorking pointer;
    const QString full = AppPath(path);

    dao::FileHoldPtr hold;
    if (!skip) {
        OpenTest test = exclusiveOpenTest(full);
        if (test.error == jet::UnrecognizedFormat) {
            boxNotTheProgramsDatabase(path);
            return CompactionOutcome::Failed;
        }
        if (test.error == jet::ExclusiveByOther) {
            boxBusy();
        } else if (test.error == jet::CannotOpen && (IsWinVista() || IsWin7())) {
            showBox(administratorLines(QStringLiteral("Vista o Win 7"))
                        << QString()
                        << QStringLiteral("Error Nº ") + QString::number(test.error) + QStringLiteral(" = ") +
                               test.description + QStringLiteral("."),
                    vb::Critical | vb::OKOnly);
        }
        if (test.error != 0) {
            showBox(openFailedLines(path) << QStringLiteral("Antes de volver a intentarlo o elija botones de "
                                                            "'Forzar reparación'."),
                    vb::Information | vb::OKOnly);
            if (RestavoWindow().enableForceButtons) RestavoWindow().enableForceButtons();
            if (test.error == jet::CannotOpen) boxRights();
            Tools().CancelFlag = true;
            return CompactionOutcome::Failed;
        }
        hold = std::move(test.hold);
    }

    const QString safety = AppPath(shownCopy(path, "BAK"));
    if (ask && showBox({QStringLiteral("Su base de datos ") + path,
                        QStringLiteral(" se copiará. ") + shownCopy(path, "BAK")},
                       vb::Information | vb::OKCancel, QStringLiteral("Compactando la Base de Datos")) != vb::OK)
        return CompactionOutcome::Declined;

    // The safety copy, made while nobody else can open the file (a file in use is refused as
    // Windows refused to copy it: 70); the older safety copy is replaced once this one is whole.
    try {
        if (!hold) {
            try {
                hold = dao::HoldFile(full);
            } catch (const VbError&) {
                RaiseVbError(vberr::PermissionDenied);
            }
        }
        dbfiles::RemoveLeftoverTemporaries(full);
        dbfiles::ReplaceWithCopy(full, safety, {}, Compaction);
    } catch (const VbError& e) {
        if (e.number() == vberr::PermissionDenied) {
            boxCopyRefused(path);
            Tools().CancelFlag = true;
        } else {
            ShowError(QStringLiteral("copiado de ") + path + QStringLiteral(" a ") + shownCopy(path, "BAK"), e.number(),
                      e.description());
        }
        return CompactionOutcome::Failed;
    }
    DoEvents();

    // The layer compacts into a new file (in its one format: the locale and the Jet format
    // options mean nothing to it). The database stays as it is until the new file is checked
    // and renamed over it.
    const QString compacted = dbfiles::TemporaryNameFor(full, Compaction);
    dbfiles::RemoveTemporary(compacted);
    try {
        dbfiles::CallWriteHook(compacted, 0);
        dao::CompactDatabase(full, compacted, dao::dbLangGeneral, dao::dbVersion40 | dao::dbDecrypt);
        dbfiles::CallWriteHook(compacted, QFileInfo(compacted).size());
        maintenance::CheckTemporaryCopy(compacted);
    } catch (const VbError& e) {
        dbfiles::RemoveTemporary(compacted);
        if (e.number() == jet::UnrecognizedFormat)
            boxNotTheProgramsDatabase(path);
        else
            ShowError(QStringLiteral("compactado de la base de datos"), e.number(), e.description());
        return CompactionOutcome::Failed;
    }
    try {
        dbfiles::RenameOver(compacted, full);
    } catch (const VbError& e) {
        dbfiles::RemoveTemporary(compacted);
        ShowError(QStringLiteral(" eliminando la base de datos durante el compactado"), e.number(), e.description());
        return CompactionOutcome::Failed;
    }
    hold.reset();
    SetDefaultPointer();
    if (ask) showBox({QStringLiteral("Compactación y reparación completa.")}, vb::Information | vb::OKOnly);
    return CompactionOutcome::Done;
}

void BackupDbase(const QString& path, bool ask)
{
    if (path.isEmpty()) {
        SetDefaultPointer();
        return;
    }
    HourglassWhileWorking pointer;
    const QString full = AppPath(path);

    OpenTest test = exclusiveOpenTest(full);
    if (test.error == jet::ExclusiveByOther)
        boxBusy();
    else if (test.error == jet::CannotOpen && IsWinVista())
        boxRightsOnVista();
    if (test.error == jet::CannotOpen) {
        boxRights();
        return;
    }
    if (test.error == jet::UnrecognizedFormat) {
        boxNotTheProgramsDatabase(path);
        return;
    }
    if (test.error != 0) {
        ShowError(QStringLiteral("BackupDbase/Error respaldando datos"), test.error, test.description);
        return;
    }

    const QString copyShown = shownCopy(path, "CPY");
    if (ask && showBox({QStringLiteral("Su base de datos [") + path + QStringLiteral("]"),
                        QStringLiteral(" se copiará a [") + copyShown + QStringLiteral("]")},
                       vb::Exclamation | vb::OKCancel, QStringLiteral("Respaldando la Base de Datos: ") + path) != vb::OK)
        return;

    // A copy that is not a sound database never replaces the last backup.
    try {
        dbfiles::RemoveLeftoverTemporaries(full);
        checkedCopy(full, AppPath(copyShown), Backup);
    } catch (const VbError& e) {
        ShowError(QStringLiteral("BackupDbase/Respaldando datos"), e.number(), e.description());
        return;
    }
    test.hold.reset();
    SetDefaultPointer();
    if (ask) showBox({QStringLiteral("Respaldo completo de [") + path + QStringLiteral("]")}, vb::Information | vb::OKOnly);
}

void RestoreDbase(const QString& path, bool ask)
{
    if (path.isEmpty()) {
        SetDefaultPointer();
        return;
    }
    HourglassWhileWorking pointer;
    const QString full = AppPath(path);
    const QString title = QStringLiteral("Restaurando la Base de Datos");

    // A missing database (3024) is recreated from the copy, and a damaged one (3049) or one that
    // is not the program's (3343) is what a restore is for: none of them stops it.
    OpenTest test = exclusiveOpenTest(full);
    if (test.error == jet::ExclusiveByOther)
        boxBusy();
    else if (test.error == jet::CannotOpen && IsWinVista())
        boxRightsOnVista();
    if (test.error != 0 && test.error != jet::FileNotFound && test.error != jet::DatabaseDamaged &&
        test.error != jet::UnrecognizedFormat) {
        ShowError(QStringLiteral("Error recuperando base de datos"), test.error, test.description);
        return;
    }

    const QString copyShown = shownCopy(path, "CPY");
    const QString copy = AppPath(copyShown);
    const QFileInfo copyInfo(copy);
    const QString copyDate =
        copyInfo.exists() ? copyInfo.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
    if (showBox({QStringLiteral("Restaurando: ") + copyShown + QStringLiteral(" de fecha ") + copyDate,
                 QStringLiteral("Esta opción repone la actual base de datos con la copia de respaldo. Puede perder "),
                 QStringLiteral("los últimos datos que anotó. ÚSESE SOLO COMO ÚLTIMO RECURSO.")},
                vb::Critical | vb::OKCancel, title) != vb::OK)
        return;
    if (ask && showBox({QStringLiteral("Su base de datos [") + copyShown + QStringLiteral("]"),
                        QStringLiteral(" se copiará a [") + path + QStringLiteral("]")},
                       vb::Information | vb::OKCancel, title) != vb::OK)
        return;
    if (!FileExists(copy)) {
        SetDefaultPointer();
        showBox({QStringLiteral("No encuentro archivos de respaldo. Respalde sus datos primero.")},
                vb::Exclamation | vb::OKOnly);
        return;
    }

    RestoredFiles kept;
    try {
        dbfiles::RemoveLeftoverTemporaries(full);
        PutBackupCopyInPlace(full, kept);
    } catch (const VbError& e) {
        ShowError(QStringLiteral("Error recuperando base de datos"), e.number(),
                  RestoreFailedText(dao::StandardErrorText(e.number()), kept));
        return;
    }
    test.hold.reset();
    SetDefaultPointer();
    if (ask) showBox(RestoreDoneLines(path, kept), vb::Information | vb::OKOnly);
}

void ShowProgress(int& percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent != Tools().LastProgress) {
        if (RestavoWindow().showProgress) RestavoWindow().showProgress(percent);
        DoEvents();
    }
    Tools().LastProgress = percent;
}

QString GetDbVersion(const QString& path)
{
    try {
        dao::DatabasePtr db = dao::OpenDatabase(AppPath(path), false, false);
        const QString version = db->Version();
        db->Close();
        if (version == QLatin1String("3.0")) return QStringLiteral("97");
        if (version == QLatin1String("4.0")) return QStringLiteral("2000");
        return QStringLiteral("Se ignora");
    } catch (...) {
        return QStringLiteral("Error al obtener versión.");
    }
}

} // namespace restavo
