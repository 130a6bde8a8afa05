#include "platform/sys/copynames.h"

namespace {
// Position just after the last folder separator ("/" or "\"), 0 when there is none.
qsizetype fileNameStart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype backslash = path.lastIndexOf(QLatin1Char('\\'));
    return std::max(slash, backslash) + 1;
}
} // namespace

QString CopyFileName(const QString& dbPath, const QString& code)
{
    const QString name = dbPath.mid(fileNameStart(dbPath));
    // A leading "." (a hidden file) is part of the name, not its extension.
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
    const QString stem = dot < 0 ? name : name.left(dot);
    return stem + QLatin1Char('.') + code;
}

QString BackupCopyName(const QString& dbPath, const QString& code)
{
    return dbPath.left(fileNameStart(dbPath)) + CopyFileName(dbPath, code);
}

QString CopyNameIn(const QString& folder, const QString& dbPath, const QString& code)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\'))) dir += QLatin1Char('/');
    return dir + CopyFileName(dbPath, code);
}
