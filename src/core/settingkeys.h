#pragma once
// The keys of stored options (storage convention of options.h), read and written.
// KeyReader, for the Get procedures: each key is read on its own, a value that cannot be
// converted gives that key its built-in default and the other keys are still read; the first
// failure is reported once, through ShowError with the procedure's label, when the reader
// goes out of scope.
#include "core/options.h"
#include "core/showerror.h"

#include <exception>
#include <utility>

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
            variable = builtIn;
        }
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
};

// The keys of a Write procedure, stored in their order in one section; the first failure
// stops the rest and is reported through ShowError with the procedure's label.
using SettingValues = QList<std::pair<QString, QString>>;
inline void WriteKeys(const QString& section, const QString& label, const SettingValues& values)
{
    Trapped(label, [&] {
        for (const auto& [key, value] : values)
            SaveSetting(section, key, value);
    });
}
