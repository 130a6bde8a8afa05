#include "core/shared/restorefiles.h"

#include "core/shared/databasetables.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/db/maintenance.h"
#include "platform/sys/copynames.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/vberror.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString Restore = QStringLiteral("restore");

bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    if (first.size() != second.size()) return false;
    constexpr qint64 chunk = 1 << 20;
    while (!first.atEnd())
        if (first.read(chunk) != second.read(chunk)) return false;
    return true;
}

// The BK2 an earlier restore left goes to the first free numbered name when it is the only copy
// of what it holds. Returns the name it took, empty when it stays.
QString keepEarlierReplaced(const QString& path, const QString& replaced, const QString& backup)
{
    if (!QFileInfo::exists(replaced) || sameBytes(replaced, path) || sameBytes(replaced, backup)) return {};
    const auto numbered = [&path](int number) { return NumberedCopyName(path, QStringLiteral("BK2"), number); };
    const QString aside = numbered(FirstFreeNumber([&numbered](int number) { return QStringList{numbered(number)}; }));
    dbfiles::RenameAsNew(replaced, aside);
    return QFileInfo(aside).fileName();
}
} // namespace

void PutBackupCopyInPlace(const QString& path, RestoredFiles& kept)
{
    const QString backup = BackupCopyName(path, QStringLiteral("CPY"));
    const QString replaced = BackupCopyName(path, QStringLiteral("BK2"));
    // The copy must be sound, and that database of the program, before it replaces anything.
    dao::CheckDatabase(backup);
    if (!dbtables::IsProgramDatabase(backup, dbtables::DatabaseOfFile(path))) dao::RaiseJetError(jet::UnrecognizedFormat);
    kept = {};
    const bool databaseThere = QFileInfo::exists(path);
    if (databaseThere) {
        // Without the safety copy of the database as it is, nothing is replaced.
        kept.earlierKeptAs = keepEarlierReplaced(path, replaced, backup);
        dbfiles::ReplaceWithCopy(path, replaced, {}, Restore);
        kept.replacedKeptAs = QFileInfo(replaced).fileName();
    }
    dbfiles::ReplaceWithCopy(backup, path, maintenance::CheckTemporaryCopy, Restore);
    // The CPY now keeps the database as it was, so that a second restore undoes the first; when
    // that database is not sound (or there was none), the CPY stays the backup it was.
    if (databaseThere) {
        try {
            dbfiles::ReplaceWithCopy(replaced, backup, maintenance::CheckTemporaryCopy, Restore);
        } catch (const VbError&) {
        }
    }
}

QStringList RestoreDoneLines(const QString& shownPath, const RestoredFiles& kept)
{
    QStringList lines{QStringLiteral("Restauración completa de [") + shownPath + QStringLiteral("]")};
    if (!kept.replacedKeptAs.isEmpty())
        lines << QStringLiteral("La base de datos reemplazada se conserva en ") + kept.replacedKeptAs + u'.';
    if (!kept.earlierKeptAs.isEmpty())
        lines << QStringLiteral("La que se conservaba de la restauración anterior pasó a ") + kept.earlierKeptAs +
                     u'.';
    return lines;
}

QString RestoreFailedText(const QString& errorText, const RestoredFiles& kept)
{
    if (kept.earlierKeptAs.isEmpty()) return errorText;
    return errorText + QStringLiteral("\r\nLa base de datos que se conservaba de la restauración anterior pasó a ") +
           kept.earlierKeptAs + u'.';
}
