#include "access/credentials.h"

#include "access/scramble.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/settingsbackend.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace login {
namespace {
const QString kMasterSection = QStringLiteral("MK");
const QString kMasterKey = QStringLiteral("MPW");
const QString kUsersSection = QStringLiteral("2U");

std::function<void(const QString&, const QString&)>& writeHook()
{
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

void store(const QString& section, const QString& key, const QString& value)
{
    if (writeHook()) writeHook()(section, key);
    settings::Save(section, key, value);
}

QString userKey(int index) { return QStringLiteral("User %1").arg(index); }

// The index of a "User n" key, or -1.
int userIndex(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^User (\\d{1,9})$"));
    const auto m = pattern.match(key);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void badMasterKey()
{
    Prog().MasterKey.clear();
    RemoveAllCredentials(false);
    Prog().MessageText = QStringLiteral("Existe un error grave en la contraseña maestra ") + QStringLiteral("\r\n") +
                         QStringLiteral("que la ha desactivado, deberá volver a escribirla.");
    MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
}
} // namespace

const QString PasswordAlphabet =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzáéíóúüÁÉÍÓÚÜñÑ0123456789");

QString LoginKeyText() { return QStringLiteral("Marzipo"); }

float LoginSeed()
{
    const std::uint32_t bits = 0x40D40000u; // 6.625
    float seed;
    std::memcpy(&seed, &bits, sizeof seed);
    return seed;
}

QString ScrambleLogin(const QString& text)
{
    QString key = LoginKeyText();
    return ScrambleText(text, key, LoginSeed());
}

QString EncodeCredential(const QString& plain) { return DigitEncode(ScrambleLogin(plain)); }
QString DecodeCredential(const QString& stored) { return ScrambleLogin(DigitDecode(stored)); }

void GetMainKey()
{
    QString& master = Prog().MasterKey;
    try {
        const QString stored = settings::Get(kMasterSection, kMasterKey, NotUsed);
        master = stored == NotUsed ? QString() : stored;
        if (master.isEmpty()) return;
        QString decoded;
        try {
            decoded = DecodeCredential(master);
        } catch (const VbError&) {
            // A value that no longer decodes is as unreadable as one of the wrong length:
            // keeping it would lock the administrator out for good.
            badMasterKey();
            return;
        }
        master = decoded;
        // A password that cannot be typed would lock the administrator out as surely as one
        // of the wrong length.
        const bool typeable =
            std::all_of(master.begin(), master.end(), [](QChar ch) { return PasswordAlphabet.contains(ch); });
        if (master.size() != PasswordLength || !typeable) badMasterKey();
    } catch (...) {
        ShowCaughtError(QStringLiteral("modPilot/GetMainKey"), std::current_exception());
    }
}

void SaveMainKey()
{
    const QString plain = Prog().MasterKey;
    store(kMasterSection, kMasterKey, plain.isEmpty() ? NotUsed : EncodeCredential(plain));
    Prog().MasterKey = plain;
}

QStringList StoredUserValues()
{
    if (settings::Get(kUsersSection, userKey(0), QString()).isEmpty()) return {};
    QList<QPair<QString, QString>> pairs = settings::GetAll(kUsersSection);
    // The stored order is the order of the indexes; other keys keep the backend's order after them.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        const int ia = userIndex(a.first);
        const int ib = userIndex(b.first);
        if (ia < 0 || ib < 0) return ia >= 0 && ib < 0;
        return ia < ib;
    });
    QStringList values;
    for (const auto& pair : pairs)
        values << pair.second;
    return values;
}

UserRecord SplitUserRecord(const QString& record)
{
    const qsizetype dash = record.indexOf(QLatin1Char('-'));
    const qsizetype star = record.indexOf(QLatin1Char('*'));
    if (dash < 0 || star < dash) RaiseVbError(vberr::InvalidProcedureCall);
    return {record.left(dash), record.mid(dash + 1, star - dash - 1), record.mid(star + 1)};
}

QString JoinUserRecord(const QString& name, const QString& password, const QString& level)
{
    return name + QLatin1Char('-') + password + QLatin1Char('*') + level;
}

QString UserNameProblem(const QString& name)
{
    if (name.contains(QLatin1Char('-')) || name.contains(QLatin1Char('*')))
        return QStringLiteral("El nombre de usuario no puede contener los signos \"-\" ni \"*\".");
    bool ok = false;
    ToCp1252(name, &ok);
    if (!ok) return QStringLiteral("El nombre de usuario contiene caracteres que no se pueden guardar.");
    return QString();
}

void WriteUserSection(const QStringList& records)
{
    if (records.isEmpty() || records.first().isEmpty()) {
        try {
            if (writeHook()) writeHook()(kUsersSection, QString());
            settings::Delete(kUsersSection);
        } catch (const VbError& e) {
            // A section that is not there is already removed; a store that cannot be
            // written is reported, since the users are then still stored.
            if (e.number() != vberr::InvalidProcedureCall) throw;
        }
        return;
    }
    // The new list and the removal of what is left over go to the store in one write, so a
    // store that fails keeps the list it had.
    QList<QPair<QString, QString>> values;
    for (int i = 0; i < records.size(); ++i) {
        if (writeHook()) writeHook()(kUsersSection, userKey(i));
        values.append({userKey(i), EncodeCredential(records[i])});
    }
    QStringList leftOver;
    for (const auto& pair : settings::GetAll(kUsersSection)) {
        const int index = userIndex(pair.first);
        if (index >= 0 && index < records.size() && pair.first == userKey(index)) continue;
        leftOver << pair.first;
    }
    settings::SaveMany(kUsersSection, values, leftOver);
}

void RemoveAllCredentials(bool usersFirst)
{
    const QString first = usersFirst ? kUsersSection : kMasterSection;
    const QString second = usersFirst ? kMasterSection : kUsersSection;
    IgnoringErrors([&] { settings::Delete(first); });
    IgnoringErrors([&] { settings::Delete(second); });
}

void SetCredentialWriteHookForTests(std::function<void(const QString&, const QString&)> hook)
{
    writeHook() = std::move(hook);
}
} // namespace login
