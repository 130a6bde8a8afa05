/*
 * Builds the names of copies from the text of a path: the folder part is cut after the last
 * separator, and the stem of what follows gets a code after a dot. Only FirstFreeNumber looks at
 * the disk.
 */
#include "platform/sys/copynames.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// Position just after the last folder separator ("/" or "\"), 0 when there is none.
qsizetype fileNameStart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype backslash = path.lastIndexOf(QLatin1Char('\\'));
    // A separator not found counts as -1, so with neither the sum is 0; "a/b\c.mdb" has them at 1
    // and 3 and gives 4.
    return std::max(slash, backslash) + 1;
}

// The file name up to its first "." (a leading "." of a hidden file is part of the name).
QString stemOf(const QString& dbPath)
{
    const QString name = dbPath.mid(fileNameStart(dbPath));
    // The search starts at the second character, so ".mirvo.mdb" gives ".mirvo" and not an empty
    // stem.
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
    return dot < 0 ? name : name.left(dot);
}
} // namespace

QString CopyFileName(const QString& dbPath, const QString& code) { return stemOf(dbPath) + QLatin1Char('.') + code; }

QString BackupCopyName(const QString& dbPath, const QString& code)
{
    return dbPath.left(fileNameStart(dbPath)) + CopyFileName(dbPath, code);
}

QString CopyNameIn(const QString& folder, const QString& dbPath, const QString& code)
{
    QString dir = folder;
    // An empty folder gets no slash, which would turn a relative name into one at the root.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\'))) dir += QLatin1Char('/');
    return dir + CopyFileName(dbPath, code);
}

QString NumberedCopyName(const QString& dbPath, const QString& code, int number)
{
    return dbPath.left(fileNameStart(dbPath)) + stemOf(dbPath) + QStringLiteral("-%1.").arg(number) + code;
}

int FirstFreeNumber(const std::function<QStringList(int number)>& namesFor)
{
    const auto taken = [](const QStringList& names) {
        return std::any_of(names.begin(), names.end(), [](const QString& name) { return QFileInfo::exists(name); });
    };
    int number = 2;
    // One existing name is enough to pass a number over; an empty list counts as free and ends the
    // loop.
    while (taken(namesFor(number)))
        ++number;
    return number;
}
