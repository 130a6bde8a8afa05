#pragma once
// The keys of stored options (storage convention of options.h), read and written.
// KeyReader, for the Get procedures: each key is read on its own, a value that cannot be
// converted gives that key its built-in default and the other keys are still read; the first
// failure is reported once, through ShowError with the procedure's label, when the reader
// goes out of scope.
//
// Several programs may share one settings store (two Mirvo windows of one user account): a
// Write procedure stores only the keys whose text differs from the one this program read or
// wrote last (Prog().SettingsSeen), so a key another program changed meanwhile keeps its change
// unless this program's user changed that key too (then the last to store it wins). A key
// whose stored text could not be read is written back in its built-in form.
#include "core/globals.h"
#include "core/options.h"
#include "core/showerror.h"

#include <QStringList>
#include <exception>
#include <utility>

using SettingValues = QList<std::pair<QString, QString>>;

inline QString SettingPath(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

class KeyReader {
public:
    KeyReader(QString section, QString label) : m_section(std::move(section)), m_label(std::move(label)) {}
    ~KeyReader()
    {
        if (!m_error) return;
        try {
            ShowCaughtError(m_label, m_error);
        } catch (...) {
            // The report itself failed: the keys already hold their values, nothing more to do.
        }
    }
    KeyReader(const KeyReader&) = delete;
    KeyReader& operator=(const KeyReader&) = delete;

    template <class T, class Convert> void read(const QString& key, T& variable, const T& builtIn, Convert convert)
    {
        try {
            const QString stored = GetSetting(m_section, key, kNotUsed);
            variable = stored == kNotUsed ? builtIn : convert(stored);
        } catch (...) {
            if (!m_error) m_error = std::current_exception();
            m_failed << key;
            variable = builtIn;
        }
    }
    // The keys' texts as read (the Write procedure's texts of the variables just read), so
    // that the Write procedure stores only what changes here; keys that failed are left out.
    void remember(const SettingValues& values) const
    {
        for (const auto& [key, text] : values)
            if (!m_failed.contains(key)) Prog().SettingsSeen.insert(SettingPath(m_section, key), text);
    }
    void readBool(const QString& key, bool& variable, bool builtIn = false)
    {
        read(key, variable, builtIn, SettingToBool);
    }
    void readText(const QString& key, QString& variable, const QString& builtIn = QString())
    {
        read(key, variable, builtIn, [](const QString& s) { return s; });
    }

private:
    QString m_section;
    QString m_label;
    std::exception_ptr m_error;
    QStringList m_failed;
};

// The keys of a Write procedure that changed here, stored in their order in one section; the
// first failure stops the rest and is reported through ShowError with the procedure's label.
inline void WriteKeys(const QString& section, const QString& label, const SettingValues& values)
{
    Trapped(label, [&] {
        QHash<QString, QString>& seen = Prog().SettingsSeen;
        for (const auto& [key, value] : values) {
            const QString path = SettingPath(section, key);
            const auto known = seen.constFind(path);
            if (known != seen.cend() && *known == value) continue;
            SaveSetting(section, key, value);
            seen.insert(path, value);
        }
    });
}
