#pragma once
// The stored credentials of the login (settings sections MK and 2U, application MIRVO).
// Every value is scrambled with the login's key text and seed, then digit-encoded:
//   MK/MPW        "Not Used", or the 8-character master password (32 characters stored);
//   2U/"User n"   one record "name-password*level" per user, n = 0, 1, 2 ... without gaps;
//                 level "1" is full access, anything else partial.
// The values are scrambled, not encrypted: anyone who can edit the settings can read or
// remove them.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace login {
// The 76 characters a password may hold.
extern const QString PasswordAlphabet;
constexpr int PasswordLength = 8;
// The key text and seed of every scrambling of the login.
QString LoginKeyText();
float LoginSeed();

inline const QString NotUsed = QStringLiteral("Not Used");
inline const QString NoUsersLine = QStringLiteral("No hay usuarios registrados");

// Scrambles (or unscrambles) with a fresh copy of the login key.
QString ScrambleLogin(const QString& text);
// Plain -> stored value, and back. Decode raises VbError 5 on a group that is no code.
QString EncodeCredential(const QString& plain);
QString DecodeCredential(const QString& stored);

// Loads the master password into Prog().MasterKey. A stored value that does not decode to
// 8 characters of PasswordAlphabet (or does not decode at all) removes MK and 2U with a
// message; the program then has no master password and no users.
void GetMainKey();
// Stores Prog().MasterKey ("Not Used" when empty). Raises VbError when the store fails.
void SaveMainKey();

// The stored user values in their stored order ("User 2" before "User 10"); empty when
// "User 0" is missing or empty.
QStringList StoredUserValues();

struct UserRecord {
    QString name;
    QString password;
    QString level;
    bool fullAccess() const { return level == QLatin1String("1"); }
};
// Splits at the first "-" and the first "*"; a record without "-", or with no "*" after
// it, raises VbError 5.
UserRecord SplitUserRecord(const QString& record);
QString JoinUserRecord(const QString& name, const QString& password, const QString& level);

// Why a name cannot be stored in a record, or empty when it can.
QString UserNameProblem(const QString& name);

// Replaces the stored user list: the new records and the removal of the keys left over
// are stored in one write, so a failed write keeps the stored list as it was; an empty list
// (or an empty first record) removes section 2U (a section already missing is no error).
// Raises VbError when the store fails.
void WriteUserSection(const QStringList& records);

// Removes every credential, each step with errors ignored: 2U then MK (usersFirst), or MK then 2U.
void RemoveAllCredentials(bool usersFirst);

// Tests: called before every write of a credential with section and key (key empty for the
// removal of the whole user section); may throw.
void SetCredentialWriteHookForTests(std::function<void(const QString&, const QString&)> hook);
} // namespace login
