#pragma once
// Jet SQL as the program writes it, and the engine's text rules, usable on their own: the
// translation of a Jet statement into the dialect of the storage engine, the LIKE matcher
// and the Spanish case-insensitive text order.
#include <QString>
#include <QStringList>

namespace dao {

// Translates a Jet statement or criterion into the storage engine's SQL:
// [name] -> "name"; '..' and ".." literals -> '..' (doubled quotes kept); #mm/dd/yyyy[ hh:nn[:ss]]#
// -> 'yyyy-MM-dd[ HH:mm:ss]'; True/False -> -1/0 (1/0 when written into a field); & -> ||; text
// comparisons, ORDER BY, GROUP BY and DISTINCT use the layer's Spanish case-insensitive order;
// LIKE uses Jet wildcards; SELECT DISTINCT without ORDER BY gets one on its columns; Between takes
// its bounds in either order. A Yes/No field (named in yesNoFields; stored as 0/1) compared with a
// number is compared as Jet's -1/0. "?" parameters are kept in order.
// Throws VbError 3075 on an unterminated literal or bracket, or a bad date literal.
QString TranslateJetSql(const QString& jet, const QStringList& yesNoFields = {});

// Jet LIKE: * any run, ? one character, # one digit, [abc] [a-z] one of, [!abc] none of;
// a special character inside brackets is literal ([*], [?], [#], [[]). Case-insensitive for
// accented capitals too, accent-sensitive. The whole text must match.
bool JetLike(const QString& text, const QString& pattern);

// Typed text made literal inside a LIKE pattern: * ? # [ become [*] [?] [#] [[].
QString LikeEscape(const QString& text);

// Spanish, case-insensitive, accent-aware order: < 0, 0, > 0. Equal only for texts that
// differ in case alone.
int CompareText(const QString& a, const QString& b);
// The case folding used by comparisons (accents kept): "ÁNGEL" -> "ángel".
QString FoldCase(const QString& text);

} // namespace dao
