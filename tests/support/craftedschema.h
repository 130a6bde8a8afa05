#pragma once
// Crafted database files: SQL of the file's own put into a file of the program (a view in place
// of a table, a trigger, a generated column ...), straight through SQLite as any other tool
// would, and a guard that turns a hang into a failure. For tests that link SQLite.
#include <QFile>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace crafted {

// An endless query: every read of the view runs for ever and fills the temporary folder when
// sorted.
inline QString EndlessRows()
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) ");
}

// The table replaced by a view of the same name over an endless query, whose columns are named
// as the table's were (values: the row number).
inline QStringList TableAsEndlessView(const QString& table, const QStringList& columns)
{
    QStringList selected;
    for (const QString& column : columns)
        selected << QStringLiteral("i AS \"%1\"").arg(column);
    return {QStringLiteral("DROP TABLE \"%1\"").arg(table),
            QStringLiteral("CREATE VIEW \"%1\" AS ").arg(table) + EndlessRows() + QStringLiteral("SELECT ") +
                selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM n")};
}

// Runs the statements on the file; an empty answer when all ran, else SQLite's message.
inline QString Run(const QString& path, const QStringList& statements)
{
    sqlite3* db = nullptr;
    QString failure;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) failure = QStringLiteral("cannot open");
    for (const QString& sql : statements) {
        if (!failure.isEmpty()) break;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            failure = sql + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return failure;
}

// Ends the test program with a failure when it is still alive after the given time: a test of
// something that must not hang fails instead of hanging the suite.
class HangGuard {
public:
    HangGuard(int seconds, const char* what) : m_what(what)
    {
        m_thread = std::thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) return;
            std::fprintf(stderr, "FAIL!  : %s did not end within %d s\n", m_what, seconds);
            std::fflush(stderr);
            std::_Exit(3);
        });
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    const char* m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace crafted
