/*
 * Chooses where an output document goes: it makes sure the output folder exists, turns a label
 * into a legal file name and adds the time and, if needed, a number. It returns a path and does
 * not create the file.
 */
#include "core/outputfiles.h"

#include "core/filehelpers.h"
#include "platform/sys/clock.h"
#include "platform/sys/vberror.h"

#include <QDir>
#include <QFileInfo>

QString SafeOwnerName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        // Replacement is one for one, so the length stays the same: "Ana/Luz" becomes "Ana_Luz".
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            safe.append(QLatin1Char('_'));
        else
            safe.append(c);
    }
    // Starts false for an empty name, which is returned empty. ".." becomes "_", while ".a" is
    // kept.
    bool onlyDots = !safe.isEmpty();
    for (const QChar c : safe)
        onlyDots = onlyDots && c == QLatin1Char('.');
    if (onlyDots) safe = QStringLiteral("_");
    return safe;
}

QString OutputFolder()
{
    const QString documents = GetMyDocumentsPath();
    if (documents.isEmpty()) RaiseVbError(vberr::PathNotFound, VbErrorText(vberr::PathNotFound));
    const QString folder = documents + QStringLiteral("/Mirvo");
    // mkpath() also succeeds when the folder already exists, so repeated calls are harmless.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        RaiseVbError(vberr::PathNotFound, VbErrorText(vberr::PathNotFound) + QStringLiteral(": ") + folder);
    return folder;
}

QString NewOutputFilePath(const QString& label, const QString& extension)
{
    const QString stem = OutputFolder() + QLatin1Char('/') + SafeOwnerName(label) + QLatin1Char(' ') +
                         Now().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString suffix = QLatin1Char('.') + extension;
    QString path = stem + suffix;
    // Numbering starts at 2 because the plain name counts as the first. The name is not reserved:
    // two calls in the same second give the same path until the file exists.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral(" (%1)").arg(n) + suffix;
    return path;
}
