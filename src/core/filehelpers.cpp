/*
 * Path and file lookups for the rest of the program. FindOnDisk is the base: it resolves a path
 * against the program folder and finds the file whatever its letter case, and Extract_Filename and
 * IMGFileExist rely on it. Several functions run their body inside Trapped and use the result only
 * when it returns true, so a failure looks like an empty or negative answer. Some answers are also
 * left in Prog(), where callers read them afterwards.
 */
#include "core/filehelpers.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

QString GetMyDocumentsPath()
{
    // A non-empty MIRVO_DOCUMENTS replaces the desktop's documents folder; whether it exists is
    // not checked.
    const QString fromEnv = qEnvironmentVariable("MIRVO_DOCUMENTS");
    QString folder = !fromEnv.isEmpty() ? fromEnv : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Drops trailing slashes so that callers can append "/" and a name, but keeps a lone "/" as
    // the root.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

QString GetSystemDir() { return QStringLiteral("/usr/bin"); }

// newExt must bring its own dot, since the old one is cut off with the old extension: "list.txt"
// with ".bak" gives "list.bak".
QString ChangeExt(const QString& fileName, const QString& newExt)
{
    QString result;
    const bool ok = Trapped(QStringLiteral("modFile/ChangeExt() "), [&] {
        const QString name = fileName.trimmed();
        const qsizetype slash = name.lastIndexOf('/');
        const qsizetype dot = name.lastIndexOf('.');
        // A dot before the last slash belongs to a folder name. "/data.old/list" with ".bak"
        // therefore becomes "/data.old/list.bak" and not "/data.bak".
        if (dot >= 0 && dot > slash)
            result = name.left(dot) + newExt;
        else
            result = name + newExt;
    });
    return ok ? result : QString();
}

// Gives the folder without its final slash, "/a/b" for "/a/b/c.txt", and the empty text for a name
// with no slash. An empty name is told to the user and also gives the empty text.
QString Path(const QString& fullName)
{
    QString result;
    const bool ok = Trapped(QStringLiteral("modFile/Path"), [&] {
        if (fullName.isEmpty()) {
            Prog().MessageText = QStringLiteral("Error nombre de archivo vacío.");
            MsgBox(Prog().MessageText, vb::OKOnly | vb::Exclamation, QStringLiteral("Mirvo"));
            return;
        }
        const qsizetype slash = fullName.lastIndexOf('/');
        if (slash >= 0) result = fullName.left(slash);
    });
    return ok ? result : QString();
}

namespace {
// VB's Dir knows only "*" and "?"; Qt's wildcards also read "[...]" as a set.
QString dirPattern(QString name)
{
    // Puts each "[" in a set of its own, which matches just that character: "a[1].rtf" becomes
    // "a[[]1].rtf". The "]" then closes nothing and stands for itself.
    name.replace(QStringLiteral("["), QStringLiteral("[[]"));
    return name;
}
} // namespace

// Gives the full path as spelled on disk, or the empty text. Only the last part is searched
// without regard to case; the folder must exist as written. "*" and "?" in the name work as
// wildcards, and a folder of that name does not count as a match.
QString FindOnDisk(const QString& path)
{
    if (path.isEmpty()) return QString();
    const QString full = AppPath(path);
    const qsizetype slash = full.lastIndexOf('/');
    const QString folder = full.left(slash + 1);
    const QString name = full.mid(slash + 1);
    if (name.isEmpty()) return QString();
    const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    if (!dir.exists()) return QString();
    // QDir matches name filters ignoring case unless told otherwise. Sorting by name settles which
    // file is taken when several match.
    const QStringList found = dir.entryList({dirPattern(name)}, QDir::Files, QDir::Name);
    if (found.isEmpty()) return QString();
    // The exact spelling first, when it is there.
    const QString chosen = found.contains(name) ? name : found.first();
    return folder + chosen;
}

QString Extract_Filename(const QString& path)
{
    QString result;
    const bool ok = Trapped(QStringLiteral("modFile/Extract_Filename"), [&] {
        const QString onDisk = FindOnDisk(path);
        if (onDisk.isEmpty()) return;
        const qsizetype slash = onDisk.lastIndexOf('/');
        result = onDisk.mid(slash + 1);
        // Set only when the file was found; otherwise FilePath keeps the value of an earlier call,
        // so callers must test the returned name first.
        Prog().FilePath = onDisk;
    });
    return ok ? result : QString();
}

// The answer is Prog().OverwriteOK: true when the file does not exist or the user accepts, false
// after a No or a failure. LastAnswer changes only when the question was asked.
void ExistFilename(const QString& path)
{
    Prog().OverwriteOK = true;
    const bool ok = Trapped(QStringLiteral("modFile/ExistFilename() "), [&] {
        if (!FileExists(path)) return;
        Prog().MessageText = QStringLiteral("El nombre de ese archivo ya existe en este disco.\r\n"
                                            " ¿Desea Grabarlo con este mismo nombre?");
        Prog().LastAnswer = MsgBox(Prog().MessageText, vb::YesNo | vb::Question, QStringLiteral("Mirvo"));
        if (Prog().LastAnswer == vb::No) Prog().OverwriteOK = false;
    });
    // A file whose existence could not be told is never overwritten.
    if (!ok) Prog().OverwriteOK = false;
}

// Takes the folder as spelled, without FindOnDisk's search across letter case.
bool DirExists(const QString& path)
{
    if (path.isEmpty()) return false;
    return QFileInfo(AppPath(path)).isDir();
}

// The name must match exactly, letter case included. An empty or missing parent raises
// PathNotFound instead of giving false, so false means that the parent was read and has no such
// folder.
bool SubfolderExists(const QString& name, const QString& parent)
{
    PointerGuard guard;
    SetHourglass();
    const QDir dir(AppPath(parent));
    if (parent.isEmpty() || !dir.exists()) RaiseVbError(vberr::PathNotFound);
    bool found = false;
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry == name) found = true;
    SetDefaultPointer();
    return found;
}

// Tells the user itself when the file is missing, so callers need no message of their own for that
// case. Only existence is tested, not whether the file holds an image.
bool IMGFileExist(const QString& path)
{
    bool found = false;
    const bool ok = Trapped(QStringLiteral("modFile/IMGFileExist"), [&] {
        if (!FindOnDisk(path).isEmpty()) {
            found = true;
            return;
        }
        Prog().MessageText = QStringLiteral("Existe un error al obtener el archivo de la imagen.\r\n"
                                            "Verifique que el disco y carpeta de almacenamiento, \r\n"
                                            "no tengan problemas.");
        MsgBox(Prog().MessageText, vb::OKOnly | vb::Critical, QStringLiteral("Mirvo"));
    });
    return ok && found;
}
