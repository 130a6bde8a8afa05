#include "access/usermerge.h"

#include "access/credentials.h"

#include <QLockFile>
#include <QSettings>

namespace login {
namespace {
QString nameOf(const QString& record) { return record.section(QLatin1Char('-'), 0, 0); }

qsizetype indexOfName(const QStringList& records, const QString& name)
{
    for (qsizetype i = 0; i < records.size(); ++i)
        if (nameOf(records[i]) == name) return i;
    return -1;
}
} // namespace

QStringList StoredUserRecords()
{
    QStringList records;
    for (const QString& value : StoredUserValues())
        records << DecodeCredential(value);
    return records;
}

MergedUsers MergeUserLists(const QStringList& loaded, const QStringList& edited, const QStringList& stored)
{
    MergedUsers merged{stored, {}};
    const auto keep = [&](const QString& name) {
        if (!merged.keptElsewhere.contains(name)) merged.keptElsewhere << name;
    };
    for (const QString& record : loaded) {
        if (edited.contains(record)) continue;
        // Removed here: it goes only as it was loaded; one changed elsewhere stays.
        if (merged.records.removeOne(record)) continue;
        if (indexOfName(merged.records, nameOf(record)) >= 0) keep(nameOf(record));
    }
    for (const QString& record : edited) {
        if (record.isEmpty() || loaded.contains(record)) continue;
        const qsizetype there = indexOfName(merged.records, nameOf(record));
        if (there < 0)
            merged.records << record;
        else if (merged.records[there] != record)
            keep(nameOf(record));
    }
    return merged;
}

void WithUserListLocked(const std::function<void()>& body)
{
    QLockFile lock(QSettings().fileName() + QStringLiteral(".users-lock"));
    lock.setStaleLockTime(30000);
    // A lock that cannot be had within a while (a folder that refuses the lock file) does not
    // keep the list from being stored: the merge still keeps the other's accounts.
    const bool locked = lock.tryLock(10000);
    body();
    if (locked) lock.unlock();
}

} // namespace login
