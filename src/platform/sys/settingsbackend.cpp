/*
 * Reads and writes texts under "section/key" in the default QSettings store. While a batch is
 * open, reads and writes alike use its one shared store, so a read sees changes not yet flushed;
 * otherwise each call makes a store of its own. Writes go through WriteTarget, whose commit()
 * either flushes at once or marks the batch as changed, leaving the flush to the end of the
 * outermost batch.
 */
#include "platform/sys/settingsbackend.h"

#include "platform/sys/vberror.h"

#include <QSettings>
#include <memory>

namespace settings {
namespace {
QString keyPath(const QString& section, const QString& key) { return section + '/' + key; }

int g_writes = 0;
// The open batch: its store, how deep it is nested, whether a write changed something.
std::unique_ptr<QSettings> g_batchStore;
int g_batchDepth = 0;
bool g_batchChanged = false;

void flushOrRaise(QSettings& store)
{
    // Counted before the sync, so a failed write counts too. sync() returns nothing; only status()
    // tells whether it worked.
    ++g_writes;
    store.sync();
    if (store.status() != QSettings::NoError) RaiseVbError(vberr::PathFileAccessError);
}

// The store a write goes to: the open batch's, or one of its own written at once.
class WriteTarget {
public:
    WriteTarget()
    {
        if (!g_batchStore) m_own = std::make_unique<QSettings>();
    }
    QSettings& store() { return m_own ? *m_own : *g_batchStore; }
    // Sets the value unless it is stored already; true when it changed.
    bool set(const QString& path, const QString& value)
    {
        const QVariant stored = store().value(path);
        // Only a stored text equal to the new one counts as unchanged; a value of another type is
        // written again as text.
        if (stored.isValid() && stored.typeId() == QMetaType::QString && stored.toString() == value) return false;
        store().setValue(path, value);
        return true;
    }
    bool remove(const QString& path)
    {
        if (!store().contains(path)) return false;
        store().remove(path);
        return true;
    }
    void commit(bool changed)
    {
        if (!changed) return;
        if (m_own)
            flushOrRaise(*m_own);
        else
            g_batchChanged = true;
    }

private:
    std::unique_ptr<QSettings> m_own;
};
} // namespace

QString Get(const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings own;
    QSettings& store = g_batchStore ? *g_batchStore : own;
    const QVariant value = store.value(keyPath(section, key));
    return value.isValid() ? value.toString() : defaultValue;
}

void Save(const QString& section, const QString& key, const QString& value)
{
    WriteTarget target;
    target.commit(target.set(keyPath(section, key), value));
}

void SaveMany(const QString& section, const QList<QPair<QString, QString>>& values, const QStringList& remove)
{
    WriteTarget target;
    bool changed = false;
    // set() stands before || so that it runs for every pair; the other way round, the first change
    // would skip all later writes.
    for (const auto& [key, value] : values)
        changed = target.set(keyPath(section, key), value) || changed;
    for (const QString& key : remove)
        changed = target.remove(keyPath(section, key)) || changed;
    target.commit(changed);
}

void Delete(const QString& section, const QString& key)
{
    WriteTarget target;
    QSettings& store = target.store();
    if (key.isEmpty()) {
        store.beginGroup(section);
        // QSettings removes a missing group without complaint, so existence is checked first. A
        // section holding only subgroups counts as existing here.
        const bool exists = !store.childKeys().isEmpty() || !store.childGroups().isEmpty();
        store.endGroup();
        if (!exists) RaiseVbError(vberr::InvalidProcedureCall);
        store.remove(section);
    } else {
        if (!store.contains(keyPath(section, key))) RaiseVbError(vberr::InvalidProcedureCall);
        store.remove(keyPath(section, key));
    }
    target.commit(true);
}

QList<QPair<QString, QString>> GetAll(const QString& section)
{
    QSettings own;
    QSettings& store = g_batchStore ? *g_batchStore : own;
    store.beginGroup(section);
    QList<QPair<QString, QString>> out;
    for (const QString& key : store.childKeys())
        out.append({key, store.value(key).toString()});
    store.endGroup();
    return out;
}

bool SectionExists(const QString& section)
{
    QSettings own;
    QSettings& store = g_batchStore ? *g_batchStore : own;
    store.beginGroup(section);
    const bool exists = !store.childKeys().isEmpty();
    store.endGroup();
    return exists;
}

int WriteCount() { return g_writes; }

WriteBatch::WriteBatch()
{
    if (g_batchDepth++ == 0) {
        g_batchStore = std::make_unique<QSettings>();
        g_batchChanged = false;
    }
}

WriteBatch::~WriteBatch()
{
    if (m_finished) return;
    try {
        finish();
    } catch (...) {
        // Left without finish(): the failure was not asked for.
    }
}

void WriteBatch::finish()
{
    if (m_finished) return;
    // Set before the flush: if that throws, the destructor must not lower the depth a second time.
    m_finished = true;
    if (--g_batchDepth > 0) return;
    // Taken out of the global first, so that even after a failed flush later calls find no open
    // batch.
    const std::unique_ptr<QSettings> store = std::move(g_batchStore);
    if (g_batchChanged) flushOrRaise(*store);
}
} // namespace settings
