#pragma once
// The per-user application settings (the registry's application area on the original
// platform), kept with QSettings under the application name MIRVO. Values are texts grouped
// in sections. Every write is flushed at once and its status checked.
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
} // namespace settings
