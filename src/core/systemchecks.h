#pragma once
// What the program asks the system about itself.
//
// The Windows version tests answer False here: there is no Windows version to compare, and
// the advice and the date-change permission they select are the ones for other systems.
// IsUserAdmin answers "Si" for the superuser (effective user id 0) and "No" otherwise.
// Language and country are the system's own (its locale's), in their own words, while the
// program itself runs in Spanish (Spain's when the system's language is not Spanish).
//
// The program shows and reads every date as dd/mm/yyyy and every time as hh:mm by itself,
// whatever the system's locale, so its short-date format is always "dd/MM/yyyy":
// FixShortDate finds nothing to change, changes no system setting and shows nothing, and
// SetShortDate changes nothing.
#include "core/shared/windowsversion.h"

#include <QString>

bool IsWin8();
bool IsVistaOrLater();
QString IsUserAdmin();
void SetNoGPFaultBox();

// The locale items the program asks for.
enum LocaleItem { LocaleLanguage = 2, LocaleCountry = 6, LocaleShortDate = 0x1F };
// "dd/MM/yyyy".
QString GetShortDateFormat();
// The system language's own name, first letter capital ("Español de España").
QString GetLanguageName();
// The locale text of item (LocaleItem) for the system's locale; "" for other items. The
// locale id is not used.
QString GetLocaleString(long localeId, long item);
// Prog().CountryName and Prog().LanguageName.
void FillCountryLanguage();
void FixShortDate();
