#include "platform/sys/settingsbackend.h"

#include "platform/sys/vberror.h"

#include <QSettings>

namespace settings {
namespace {
QString keyPath(const QString& section, const QString& key) { return section + '/' + key; }

void flushOrRaise(QSettings& store)
{
    store.sync();
    if (store.status() != QSettings::NoError) RaiseVbError(vberr::PathFileAccessError);
}
} // namespace

QString Get(const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings store;
    const QVariant value = store.value(keyPath(section, key));
    return value.isValid() ? value.toString() : defaultValue;
}

void Save(const QString& section, const QString& key, const QString& value)
{
    QSettings store;
    store.setValue(keyPath(section, key), value);
    flushOrRaise(store);
}

void SaveMany(const QString& section, const QList<QPair<QString, QString>>& values, const QStringList& remove)
{
    QSettings store;
    for (const auto& [key, value] : values)
        store.setValue(keyPath(section, key), value);
    for (const QString& key : remove)
        store.remove(keyPath(section, key));
    flushOrRaise(store);
}

void Delete(const QString& section, const QString& key)
{
    QSettings store;
    if (key.isEmpty()) {
        store.beginGroup(section);
        const bool exists = !store.childKeys().isEmpty() || !store.childGroups().isEmpty();
        store.endGroup();
        if (!exists) RaiseVbError(vberr::InvalidProcedureCall);
        store.remove(section);
    } else {
        if (!store.contains(keyPath(section, key))) RaiseVbError(vberr::InvalidProcedureCall);
        store.remove(keyPath(section, key));
    }
    flushOrRaise(store);
}

QList<QPair<QString, QString>> GetAll(const QString& section)
{
    QSettings store;
    store.beginGroup(section);
    QList<QPair<QString, QString>> out;
    for (const QString& key : store.childKeys())
        out.append({key, store.value(key).toString()});
    store.endGroup();
    return out;
}

bool SectionExists(const QString& section)
{
    QSettings store;
    store.beginGroup(section);
    return !store.childKeys().isEmpty();
}
} // namespace settings
