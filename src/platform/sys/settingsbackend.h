#pragma once
// The per-user application settings (the registry's application area on the original
// platform), kept with QSettings under the application name MIRVO. Values are texts grouped
// in sections. Every write that changes something is flushed at once (or when the write batch
// around it ends) and its status checked; a write that changes nothing does not touch the file.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace settings {
// The value of section/key, or defaultValue when the key is missing.
QString Get(const QString& section, const QString& key, const QString& defaultValue = QString());
// Writes section/key; throws VbError(75) when the store cannot be written.
void Save(const QString& section, const QString& key, const QString& value);
// Deletes one key, or the whole section when key is empty. Deleting a missing section or
// key throws VbError(5), as the original store did; callers that ignore errors catch it.
void Delete(const QString& section, const QString& key = QString());
// Writes the given keys of the section and removes the keys named in `remove`, all in one
// write of the store: either every change is stored or, when the store cannot be written
// (VbError 75), none is.
void SaveMany(const QString& section, const QList<QPair<QString, QString>>& values, const QStringList& remove = {});
// Every key of the section with its value, in the order the backend lists them
// (callers that need a stored order sort themselves). Empty when the section is missing.
QList<QPair<QString, QString>> GetAll(const QString& section);
bool SectionExists(const QString& section);

// How many times this process has written the store's file (each a whole rewrite).
int WriteCount();

// While a batch lives, the writes go to the store in memory and its file is written once, when
// the outermost batch ends, and not at all when nothing changed. finish() ends it and raises
// VbError(75) when that write fails; a batch left without finish() writes what it holds and
// drops a failure.
class WriteBatch {
public:
    WriteBatch();
    ~WriteBatch();
    void finish();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

private:
    bool m_finished = false;
};
} // namespace settings
