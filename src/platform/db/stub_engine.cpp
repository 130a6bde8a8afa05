// Temporary engine entry points until the SQLite engine lands.
#include "platform/db/dao.h"
#include "platform/db/jetsql.h"

namespace dao {
// RaiseJetError does not return, so the bodies that promise a DatabasePtr need no return
// statement.
DatabasePtr CreateDatabase(const QString&, const QString&, int) { RaiseJetError(jet::OperationNotSupported); }
DatabasePtr OpenDatabase(const QString&, bool, bool, const QString&) { RaiseJetError(jet::OperationNotSupported); }
void CompactDatabase(const QString&, const QString&, const QString&, int, const QString&)
{
    RaiseJetError(jet::OperationNotSupported);
}
void CopyDatabase(const QString&, const QString&) { RaiseJetError(jet::OperationNotSupported); }
void Idle(int) {}
void CloseAllDAO() {}
QList<DatabasePtr> OpenDatabases() { return {}; }
void BeginTrans() {}
void CommitTrans() {}
void Rollback() {}
static int g_timeout = 5000;
void SetLockTimeout(int ms) { g_timeout = ms; }
int LockTimeout() { return g_timeout; }
// Makes an SQL text literal. The quotes inside are doubled first and the outer pair is added
// after, so the outer ones stay single: O'Brien becomes 'O''Brien', and an empty text becomes ''.
QString SqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}
QString SqlDate(const QDateTime& m)
{
    // Midnight counts as no time: 5 March 2024 at 00:00 gives #03/05/2024#, month first, while
    // 14:30 on the same day gives #03/05/2024 14:30:00#.
    if (m.time() == QTime(0, 0)) return m.toString(QStringLiteral("#MM/dd/yyyy#"));
    return m.toString(QStringLiteral("#MM/dd/yyyy HH:mm:ss#"));
}
QString TranslateJetSql(const QString& jet) { return jet; }
bool JetLike(const QString&, const QString&) { return false; }
int CompareText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }
QString FoldCase(const QString& text) { return text.toLower(); }
} // namespace dao
