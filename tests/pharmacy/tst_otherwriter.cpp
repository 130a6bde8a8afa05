// Runs in a second process, started by drugfixture::OtherWriter: holds a write on the drug
// catalogue named by MIRVOTEST_WRITE_DB (a transaction that has begun to write, so that every
// other writer waits for it) until its standard input closes.
#include "pharmacy/drugfixture.h"
#include "platform/db/dao.h"
#include "support/testmain.h"

#include <QProcess>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace drugfixture {
OtherWriter::OtherWriter(const QString& path)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIRVOTEST_WRITE_DB"), path);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("CatalogueWriter")});
    QByteArray seen;
    while (m_process.waitForReadyRead(10000)) {
        seen += m_process.readAll();
        if (seen.contains("MIRVO-WRITING")) {
            m_ok = true;
            return;
        }
    }
    qWarning("the writing process did not start: %s", seen.constData());
}

OtherWriter::~OtherWriter()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) m_process.kill();
    m_process.waitForFinished(2000);
}
} // namespace drugfixture

class CatalogueWriter : public QObject {
    Q_OBJECT
private slots:
    void write()
    {
        const QString path = qEnvironmentVariable("MIRVOTEST_WRITE_DB");
        if (path.isEmpty()) QSKIP("only run as the writing process");
        dao::DatabasePtr db = dao::OpenDatabase(path);
        db->BeginTrans();
        db->Execute(QStringLiteral("UPDATE Farmacos SET Laboratorio = Laboratorio"));
        std::printf("MIRVO-WRITING\n");
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        db->Rollback();
        db->Close();
    }
};
MIRVO_TEST_CLASS(CatalogueWriter)

#include "tst_otherwriter.moc"
