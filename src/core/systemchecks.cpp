#include "core/systemchecks.h"

#include "core/globals.h"

#include <QLocale>
#include <unistd.h>

bool IsWin8() { return false; }
bool IsVistaOrLater() { return IsWin7() || IsWinVista() || IsWin8(); }

QString IsUserAdmin() { return geteuid() == 0 ? QStringLiteral("Si") : QStringLiteral("No"); }

// There is no crash-box setting to switch off here.
void SetNoGPFaultBox() {}

QString GetShortDateFormat() { return QStringLiteral("dd/MM/yyyy"); }

namespace {
// A name the system's locale does not give (the C or POSIX locale names neither language nor
// region) is said to be undefined rather than left blank.
QString capitalised(QString text)
{
    if (text.isEmpty()) return QStringLiteral("Sin definir");
    text[0] = text[0].toUpper();
    return text;
}
} // namespace

QString GetLanguageName()
{
    // The system's language in its own words, with its region where the locale data gives
    // one ("Español de España", "Français"), whatever locale the program runs under.
    return capitalised(QLocale::system().nativeLanguageName());
}

QString GetLocaleString(long localeId, long item)
{
    Q_UNUSED(localeId);
    switch (item) {
    case LocaleLanguage: return GetLanguageName();
    case LocaleCountry: return capitalised(QLocale::system().nativeTerritoryName());
    case LocaleShortDate: return GetShortDateFormat();
    default: return QString();
    }
}

void FillCountryLanguage()
{
    Prog().CountryName = GetLocaleString(0, LocaleCountry);
    Prog().LanguageName = GetLanguageName();
}

// The original made the system's short-date format "dd/MM/yyyy", which its date handling
// needed. Here every date is shown and read as dd/mm/yyyy by the program itself, so the
// format it would check is always right: nothing is read, changed or shown.
void FixShortDate() {}
