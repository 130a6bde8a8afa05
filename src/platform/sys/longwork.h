#pragma once
// Long work over a whole file (a copy, a compaction, a check): what it has done and what is
// left, told as it runs to whoever shows it (the progress window), so that the screen keeps
// painted and the user sees what the program is busy with.
#include <QString>
#include <functional>

namespace longwork {

// One job's state: what it does to which file ("Copiando", "MIRVODAT.MDB a MIRVODAT.CPY"),
// the bytes done and in all (0 when nothing can be counted).
struct Progress {
    QString action;
    QString file;
    qint64 done = 0;
    qint64 total = 0;
};

// Shown when a job starts, as it goes (at most every tenth of a second) and when it ends.
class Watcher {
public:
    virtual ~Watcher() = default;
    virtual void started(const Progress& job) = 0;
    virtual void advanced(const Progress& job) = 0;
    virtual void ended() = 0;
};
// The one watcher of the program (nullptr: none). Jobs are told on the thread that runs them,
// the window's.
void SetWatcher(Watcher* watcher);

// A job, from its making to its end. Jobs inside a job (a check within a copy) tell their own
// steps under the outer one's window.
class Job {
public:
    Job(const QString& action, const QString& file, qint64 total);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // Bytes done so far; told when it is due.
    void advance(qint64 done);
    // A tenth of a second went by since the last telling (or the start).
    bool due() const;

private:
    Progress m_progress;
    qint64 m_lastTold = -1;
};

} // namespace longwork
