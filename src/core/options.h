#pragma once
// The stored options of the core: sections BackUp (general options), HistFont (default note
// font), Report (identification lines of the clinical report) and Work Dir (last folders of
// the picture dialogs), each moved between the settings store and the program-wide variables
// of Prog() by a Get and a Write procedure.
//
// Storage convention (all sections of the program): values are texts under application MIRVO;
// every read passes the default "Not Used", which stands for the built-in default; Booleans
// are written "True"/"False" and read from "True"/"False" (any letter case) or a number.
//
// Reading: each key is read on its own. A value that cannot be converted (DirectPrint "abc",
// a font size out of range) gives that key its built-in default and the other keys are still
// read; the first such failure of a procedure is reported once through ShowError with the
// procedure's label ("modMain/GetOptions", "modMain/GetHistoriaFont",
// "modMain/GetReportOptions"). So a bad value is never kept nor written back at exit.
// Writing: the first key that cannot be written is reported ("modMain/WriteOptions",
// "modMain/ErrorWriteHistoriaFont", "modMain/WriteReportOptions") and ends the procedure.
// GetWorkDirs and WriteWorkDirs have no trap: a failure reaches their caller.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

inline const QString kNotUsed = QStringLiteral("Not Used");
// The window-text system colour, the built-in note colour (written as -2147483640).
constexpr qint32 kWindowTextColor = qint32(0x80000008u);

// VB-style access to the settings store under MIRVO.
// The stored text, or defaultValue when section or key is missing ("" without a default).
QString GetSetting(const QString& section, const QString& key, const QString& defaultValue = QString());
// Raises VbError 75 when the store cannot be written.
void SaveSetting(const QString& section, const QString& key, const QString& value);
// Deletes a key, or the whole section when key is empty; a missing one raises VbError 5.
void DeleteSetting(const QString& section, const QString& key = QString());
// The rows (key, value) of a whole section.
QList<QPair<QString, QString>> GetAllSettings(const QString& section);

// Boolean conversion of the storage convention; VbError 13 for any other text.
bool SettingToBool(const QString& text);
QString BoolToSetting(bool value);

void GetOptions();
void WriteOptions();
void GetHistoriaFont();
void WriteHistoriaFont();
void GetReportOptions();
void WriteReportOptions();
void GetWorkDirs();
void WriteWorkDirs();
