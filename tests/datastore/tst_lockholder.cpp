// Runs in a second process, started by fixtures::OtherProcessLock: holds the database named
// by MIRVOTEST_HOLD_DB (open exclusively, shared, writing, or held unopened) until its standard
// input closes.
#include "fixtures.h"
#include "support/looseschema.h"
#include "support/testmain.h"

#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace fixtures {
// Starts this same program again with LockHolder as its argument and returns once that process
// prints its ready line. m_ok is set only then; a failure line, or 10 seconds without output, ends
// the wait with a warning instead. A mode without a line below sets no variable, and hold() then
// opens the database exclusively.
OtherProcessLock::OtherProcessLock(const QString& path, Mode mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIRVOTEST_HOLD_DB"), path);
    if (mode == Mode::Writing) env.insert(QStringLiteral("MIRVOTEST_HOLD_WRITING"), QStringLiteral("1"));
    if (mode == Mode::Spilling) env.insert(QStringLiteral("MIRVOTEST_HOLD_WRITING"), QStringLiteral("spill"));
    if (mode == Mode::Held) env.insert(QStringLiteral("MIRVOTEST_HOLD_WRITING"), QStringLiteral("held"));
    if (mode == Mode::Shared) env.insert(QStringLiteral("MIRVOTEST_HOLD_WRITING"), QStringLiteral("shared"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("LockHolder")});
    // Output is gathered across reads, since the marker may arrive in pieces or after other text.
    QByteArray seen;
    while (m_process.waitForReadyRead(10000)) {
        seen += m_process.readAll();
        if (seen.contains("MIRVO-LOCK-READY")) {
            m_ok = true;
            return;
        }
        if (seen.contains("MIRVO-LOCK-FAILED")) break;
    }
    qWarning("lock holder did not start: %s", seen.constData());
}

// The holder gets no chance to close or roll back, so what it left on disk stays. The wait lets
// the caller look at the files once the process has gone.
void OtherProcessLock::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

// Closing the channel ends the read loop in hold(), which then closes the database itself. Killing
// is the fallback after 10 seconds; after kill() there is nothing left to end.
OtherProcessLock::~OtherProcessLock()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) m_process.kill();
    m_process.waitForFinished(2000);
}
} // namespace fixtures

class LockHolder : public QObject {
    Q_OBJECT
private slots:
    void hold()
    {
        const QString path = qEnvironmentVariable("MIRVOTEST_HOLD_DB");
        if (path.isEmpty()) QSKIP("only run as the lock-holding process");
        // It fills the file with a table of its own to reach the disk.
        const mirvotest::LooseSchema loose;
        // Both live outside the try block, so that the hold lasts through the read loop below.
        dao::DatabasePtr db;
        dao::FileHoldPtr held;
        try {
            const QString writing = qEnvironmentVariable("MIRVOTEST_HOLD_WRITING");
            if (writing == QLatin1String("held")) {
                held = dao::HoldFile(path);
            } else if (writing == QLatin1String("shared")) {
                db = dao::OpenDatabase(path);
            } else if (writing == QLatin1String("spill")) {
                // 20,000 rows of 1,000 characters make about 20 million, and the transaction is
                // never committed.
                db = dao::OpenDatabase(path);
                db->BeginTrans();
                db->Execute(QStringLiteral("CREATE TABLE Relleno (Texto MEMO)"));
                // More than the layer's page cache (16 MB), so that pages reach the file.
                for (int i = 0; i < 20000; ++i)
                    db->Execute(QStringLiteral("INSERT INTO Relleno (Texto) VALUES (?)"), 0,
                                {QString(1000, QChar('a' + i % 26))});
            } else if (!writing.isEmpty()) {
                db = dao::OpenDatabase(path);
                db->BeginTrans();
                db->Execute(QStringLiteral("DELETE FROM Agenda WHERE Fecha = #01/01/1900#"));
            } else {
                db = dao::OpenDatabase(path, true, false);
            }
        } catch (const VbError& e) {
            std::printf("MIRVO-LOCK-FAILED %d\n", e.number());
            std::fflush(stdout);
            return;
        }
        std::printf("MIRVO-LOCK-READY\n");
        // Standard output is a pipe here, so without the flush the line could sit in the buffer
        // while the starting process waits.
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        // db is null when the file is held unopened.
        if (db) db->Close();
    }
};
MIRVO_TEST_CLASS(LockHolder)

#include "tst_lockholder.moc"
