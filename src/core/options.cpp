/*
 * Copies options between the settings store and the variables of Prog(). In three sections a Get
 * procedure reads key by key through KeyReader and then remembers the texts of the variables, and
 * the matching Write procedure hands the same list of texts to WriteKeys, which stores those that
 * differ from the remembered ones. The Get procedure should therefore run before the Write one, or
 * keys not yet remembered are all stored. The work folders go around this: they are read and saved
 * directly, with no comparison and no error trap.
 */
#include "core/options.h"

#include "core/settingkeys.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/settingsbackend.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"

#include <exception>
#include <functional>

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    return settings::Get(section, key, defaultValue);
}

void SaveSetting(const QString& section, const QString& key, const QString& value)
{
    settings::Save(section, key, value);
}

void DeleteSetting(const QString& section, const QString& key) { settings::Delete(section, key); }

QList<QPair<QString, QString>> GetAllSettings(const QString& section) { return settings::GetAll(section); }

bool SettingToBool(const QString& text) { return CBool(text); }
QString BoolToSetting(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

namespace {
QString colorSetting(const QVariant& color)
{
    // An invalid variant is stored as "", a text exactly as it was read, and a number in decimal:
    // kWindowTextColor becomes "-2147483640".
    if (!color.isValid()) return QString();
    if (color.typeId() == QMetaType::QString) return color.toString();
    return QString::number(color.toLongLong());
}

// Pairs a stored key with the member it fills. GetReportOptions and reportValues both walk the
// table, so one new row makes a flag both read and written.
struct ReportKey {
    const char* key;
    bool ProgramState::*variable;
};
const ReportKey reportKeys[] = {
    {"ReportName", &ProgramState::ReportName},
    {"ReportSex", &ProgramState::ReportSex},
    {"ReportBirthDate", &ProgramState::ReportBirthDate},
    {"ReportEdad", &ProgramState::ReportEdad},
    {"ReportEspecie", &ProgramState::ReportEspecie},
    {"ReportRaza", &ProgramState::ReportRaza},
    {"ReportColor", &ProgramState::ReportColor},
    {"ReportPeso", &ProgramState::ReportPeso},
    {"ReportPropietario", &ProgramState::ReportPropietario},
    {"ReportDom", &ProgramState::ReportDom},
    {"ReportTel", &ProgramState::ReportTel},
    {"ReportDatos", &ProgramState::ReportDatos},
};
} // namespace

namespace {
// Each section's keys with the texts of the program's variables, as they are stored.
SettingValues optionValues()
{
    const ProgramState& p = Prog();
    // This list serves both remember() and WriteKeys, so the text compared is always built the
    // same way. Its order is the order of writing, which stops at the first failure.
    return {{QStringLiteral("BackUpPath"), p.BackUpPath},
            {QStringLiteral("DirectPrint"), BoolToSetting(p.DirectPrint)},
            {QStringLiteral("DatePanelError"), BoolToSetting(p.DatePanelError)},
            {QStringLiteral("ResolutionError"), BoolToSetting(p.ResolutionError)}};
}

SettingValues fontValues()
{
    const ProgramState& p = Prog();
    return {{QStringLiteral("HistoriaFName"), p.HistoriaFName},
            {QStringLiteral("HistoriaFSize"), QString::number(p.HistoriaFSize)},
            {QStringLiteral("HistoriaFBold"), BoolToSetting(p.HistoriaFBold)},
            {QStringLiteral("HistoriaFItalic"), BoolToSetting(p.HistoriaFItalic)},
            {QStringLiteral("HistoriaFColor"), colorSetting(p.HistoriaFColor)}};
}

SettingValues reportValues()
{
    const ProgramState& p = Prog();
    SettingValues values;
    for (const ReportKey& k : reportKeys)
        values.append({QString::fromLatin1(k.key), BoolToSetting(p.*k.variable)});
    return values;
}
} // namespace

void GetOptions()
{
    ProgramState& p = Prog();
    KeyReader reader(QStringLiteral("BackUp"), QStringLiteral("modMain/GetOptions"));
    reader.readText(QStringLiteral("BackUpPath"), p.BackUpPath);
    reader.readBool(QStringLiteral("DirectPrint"), p.DirectPrint);
    reader.readBool(QStringLiteral("DatePanelError"), p.DatePanelError);
    reader.readBool(QStringLiteral("ResolutionError"), p.ResolutionError);
    // Must follow the reads, since optionValues() takes its texts from the variables they fill.
    // What is remembered is the program's own form: a stored "1" gives true and is remembered as
    // "True", so WriteOptions finds no difference and leaves the "1" alone. Keys that failed are
    // not remembered and so get written. A failure is reported after this line, when the reader
    // goes out of scope.
    reader.remember(optionValues());
}

void WriteOptions() { WriteKeys(QStringLiteral("BackUp"), QStringLiteral("modMain/WriteOptions"), optionValues()); }

void GetHistoriaFont()
{
    ProgramState& p = Prog();
    KeyReader reader(QStringLiteral("HistFont"), QStringLiteral("modMain/GetHistoriaFont"));
    reader.readText(QStringLiteral("HistoriaFName"), p.HistoriaFName, QStringLiteral("Arial"));
    // An exception from the conversion is caught in read(), which then sets 12.
    reader.read(QStringLiteral("HistoriaFSize"), p.HistoriaFSize, 12, [](const QString& s) { return CInt(Val(s)); });
    reader.readBool(QStringLiteral("HistoriaFBold"), p.HistoriaFBold);
    reader.readBool(QStringLiteral("HistoriaFItalic"), p.HistoriaFItalic);
    // The colour stays as text, without a check, and colorSetting gives the same text back. The
    // default is wrapped in QVariant because read() deduces one type from both the variable and
    // the default.
    reader.read(QStringLiteral("HistoriaFColor"), p.HistoriaFColor, QVariant(kWindowTextColor),
                [](const QString& s) { return QVariant(s); });
    reader.remember(fontValues());
}

void WriteHistoriaFont()
{
    WriteKeys(QStringLiteral("HistFont"), QStringLiteral("modMain/ErrorWriteHistoriaFont"), fontValues());
}

void GetReportOptions()
{
    ProgramState& p = Prog();
    KeyReader reader(QStringLiteral("Report"), QStringLiteral("modMain/GetReportOptions"));
    for (const ReportKey& k : reportKeys)
        reader.readBool(QString::fromLatin1(k.key), p.*k.variable);
    reader.remember(reportValues());
}

void WriteReportOptions()
{
    WriteKeys(QStringLiteral("Report"), QStringLiteral("modMain/WriteReportOptions"), reportValues());
}

void GetWorkDirs()
{
    ProgramState& p = Prog();
    const QString section = QStringLiteral("Work Dir");
    const QString foto = GetSetting(section, QStringLiteral("FotoWorkDir"), kNotUsed);
    // The marker separates a missing key, which gives the Documents folder, from a key stored as
    // "", which stays empty.
    p.FotoWorkDir = foto == kNotUsed ? GetMyDocumentsPath() : foto;
    const QString img = GetSetting(section, QStringLiteral("IMGWorkDir"), kNotUsed);
    p.IMGWorkDir = img == kNotUsed ? GetMyDocumentsPath() : img;
}

void WriteWorkDirs()
{
    const ProgramState& p = Prog();
    const QString section = QStringLiteral("Work Dir");
    // An empty folder is not stored, so the one saved earlier survives. A folder that is set is
    // written on each call, changed or not.
    if (!p.FotoWorkDir.isEmpty()) SaveSetting(section, QStringLiteral("FotoWorkDir"), p.FotoWorkDir);
    if (!p.IMGWorkDir.isEmpty()) SaveSetting(section, QStringLiteral("IMGWorkDir"), p.IMGWorkDir);
}
