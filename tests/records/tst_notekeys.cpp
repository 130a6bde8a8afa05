// The note key rule on its own, and two Mirvo processes adding notes to one database at once:
// each worker is this test executable run again with the class NoteKeyWorker, which adds notes
// the way the notes view does (key reserved when the note starts, some typing time, then the
// write under a free key).
#include "records/notekeys.h"

#include "core/globals.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vberror.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>
#include <cstdio>

namespace {
const char* kRaceDb = "MIRVO_NOTE_RACE_DB";
const char* kRaceCount = "MIRVO_NOTE_RACE_COUNT";
const char* kRaceGo = "MIRVO_NOTE_RACE_GO";
const char* kRaceName = "MIRVO_NOTE_RACE_NAME";

dao::DatabasePtr makeDatabase()
{
    Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
    Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
    EnsureDatabases();
    CloseAllDAO();
    dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
    db->Execute(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('Bruno')"));
    return db;
}

void insertNote(const dao::DatabasePtr& db, long key)
{
    db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac) VALUES (?, 1)"), 0, {qlonglong(key)});
}

// Adds one note as the notes view does; returns the key stored.
long addNote(const dao::DatabasePtr& db, const dao::RecordsetPtr& rs, long& lastReserved, const QString& text,
             int typingMs, int* moved = nullptr)
{
    const long reserved = ReserveNoteKey(db, lastReserved);
    lastReserved = reserved;
    rs->AddNew();
    rs->SetValue(QStringLiteral("IDPac"), 1);
    rs->SetValue(QStringLiteral("FechaDeLaHistoria"), QDate(2026, 3, 5));
    rs->SetValue(QStringLiteral("HoraDeLaHistoria"), QStringLiteral("09:07"));
    rs->SetValue(QStringLiteral("HistoriaT"), text);
    if (typingMs > 0) QThread::msleep(typingMs);
    const long stored = StoreNoteUnderFreeKey(
        db, reserved, [&](long key) { rs->SetValue(QStringLiteral("IDHistoria"), qlonglong(key)); },
        [&] { rs->Update(); });
    lastReserved = std::max(lastReserved, stored);
    if (moved && stored != reserved) ++*moved;
    return stored;
}
} // namespace

class NoteKeyTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        mirvotest::freshProgramFolder();
        ResetProgramState();
        CloseAllDAO();
    }
    void cleanup() { CloseAllDAO(); }

    void reserveTakesTheHighestKeyPlusOne_data()
    {
        QTest::addColumn<QList<int>>("stored"); // in the order written
        QTest::addColumn<int>("lastReserved");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty table") << QList<int>{} << 0 << 1;
        QTest::newRow("highest not last") << QList<int>{5, 40, 12} << 0 << 41;
        QTest::newRow("abandoned number above") << QList<int>{5, 40, 12} << 44 << 45;
        QTest::newRow("older counter below") << QList<int>{5, 40, 12} << 20 << 41;
    }
    void reserveTakesTheHighestKeyPlusOne()
    {
        QFETCH(QList<int>, stored);
        QFETCH(int, lastReserved);
        QFETCH(int, expected);
        const dao::DatabasePtr db = makeDatabase();
        for (int key : stored)
            insertNote(db, key);
        QCOMPARE(ReserveNoteKey(db, lastReserved), long(expected));
    }

    void aTakenKeyIsReplacedByTheNextFreeOne()
    {
        const dao::DatabasePtr db = makeDatabase();
        const dao::RecordsetPtr rs =
            db->OpenRecordset(QStringLiteral("SELECT * FROM Historias WHERE IDHistoria = 0"), dao::dbOpenDynaset);
        long last = 0;
        QCOMPARE(addNote(db, rs, last, QStringLiteral("uno"), 0), 1L);
        // Another workstation stores 2 and 3 while this note is being written under 2.
        const long reserved = ReserveNoteKey(db, last);
        QCOMPARE(reserved, 2L);
        insertNote(db, 2);
        insertNote(db, 3);
        rs->AddNew();
        rs->SetValue(QStringLiteral("IDPac"), 1);
        rs->SetValue(QStringLiteral("HistoriaT"), QStringLiteral("dos"));
        QList<long> tried;
        const long stored = StoreNoteUnderFreeKey(
            db, reserved,
            [&](long key) {
                tried << key;
                rs->SetValue(QStringLiteral("IDHistoria"), qlonglong(key));
            },
            [&] { rs->Update(); });
        QCOMPARE(stored, 4L);
        QCOMPARE(tried, QList<long>{4});

        // Taken between the check and the write: the unique index refuses it, the next key is used.
        rs->AddNew();
        rs->SetValue(QStringLiteral("IDPac"), 1);
        rs->SetValue(QStringLiteral("HistoriaT"), QStringLiteral("tres"));
        tried.clear();
        bool first = true;
        const long again = StoreNoteUnderFreeKey(
            db, 5, [&](long key) { tried << key, rs->SetValue(QStringLiteral("IDHistoria"), qlonglong(key)); },
            [&] {
                if (first) {
                    first = false;
                    insertNote(db, 5);
                }
                rs->Update();
            });
        QCOMPARE(again, 6L);
        QCOMPARE(tried, (QList<long>{5, 6}));

        // Any other failure is raised with the row still pending.
        rs->AddNew();
        rs->SetValue(QStringLiteral("IDPac"), 1);
        bool raised = false;
        try {
            StoreNoteUnderFreeKey(
                db, 7, [&](long key) { rs->SetValue(QStringLiteral("IDHistoria"), qlonglong(key)); },
                [&] { RaiseVbError(3186); });
        } catch (const VbError& e) {
            raised = e.number() == 3186;
        }
        QVERIFY(raised);
        QCOMPARE(rs->EditMode(), int(dao::dbEditAdd));
        rs->CancelUpdate();
    }
};

// Two processes adding notes to one file at the same time never store two notes under one key.
class NoteKeyRaceTest : public QObject {
    Q_OBJECT
private slots:
    void twoProcessesNeverShareAKey()
    {
        mirvotest::freshProgramFolder();
        ResetProgramState();
        {
            const dao::DatabasePtr db = makeDatabase();
            db->Close();
        }
        CloseAllDAO();
        const int perProcess = 40;
        const QString go = AppFolder() + QStringLiteral("go");
        QList<QProcess*> workers;
        for (const char* name : {"A", "B"}) {
            auto* p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QLatin1String(kRaceDb), Prog().MainDbPath);
            env.insert(QLatin1String(kRaceCount), QString::number(perProcess));
            env.insert(QLatin1String(kRaceGo), go);
            env.insert(QLatin1String(kRaceName), QLatin1String(name));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("NoteKeyWorker")});
            QVERIFY(p->waitForStarted(10000));
            workers << p;
        }
        {
            QFile flag(go);
            QVERIFY(flag.open(QIODevice::WriteOnly));
        }
        int moved = 0;
        for (QProcess* p : workers) {
            QVERIFY(p->waitForFinished(120000));
            const QString output = QString::fromLocal8Bit(p->readAll());
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(output));
            const qsizetype at = output.indexOf(QLatin1String("moved="));
            QVERIFY2(at >= 0, qPrintable(output));
            moved += output.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
        }
        qInfo("notes that took another key than reserved: %d", moved);

        const dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
        const dao::RecordsetPtr rs = db->OpenRecordset(
            QStringLiteral("SELECT IDHistoria, HistoriaT FROM Historias ORDER BY IDHistoria"), dao::dbOpenSnapshot);
        QSet<long> keys;
        QSet<QString> texts;
        int rows = 0;
        for (; rs->HasCurrent(); rs->MoveNext(), ++rows) {
            keys.insert(long(rs->Value(0).toLongLong()));
            texts.insert(rs->Value(1).toString());
        }
        QCOMPARE(rows, 2 * perProcess);
        QCOMPARE(keys.size(), rows);                                       // no key twice
        QCOMPARE(texts.size(), rows);                                      // no note lost
        QCOMPARE(*std::max_element(keys.begin(), keys.end()), long(rows)); // numbered on without gaps
    }
};

// The worker side: runs only inside a process started by NoteKeyRaceTest.
class NoteKeyWorker : public QObject {
    Q_OBJECT
private slots:
    void addNotes()
    {
        const QString path = qEnvironmentVariable(kRaceDb);
        if (path.isEmpty()) QSKIP("runs only as a worker of NoteKeyRaceTest");
        const int count = qEnvironmentVariableIntValue(kRaceCount);
        const QString name = qEnvironmentVariable(kRaceName);
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(qEnvironmentVariable(kRaceGo)) && wait.elapsed() < 30000)
            QThread::msleep(2);
        const dao::DatabasePtr db = dao::OpenDatabase(path);
        const dao::RecordsetPtr rs =
            db->OpenRecordset(QStringLiteral("SELECT * FROM Historias WHERE IDHistoria = 0"), dao::dbOpenDynaset);
        long last = 0;
        int moved = 0;
        for (int i = 0; i < count; ++i)
            addNote(db, rs, last, name + QString::number(i), int(QRandomGenerator::global()->bounded(4)), &moved);
        db->Close();
        std::printf("moved=%d\n", moved);
        std::fflush(stdout);
    }
};

MIRVO_TEST_CLASS(NoteKeyTest)
MIRVO_TEST_CLASS(NoteKeyRaceTest)
MIRVO_TEST_CLASS(NoteKeyWorker)
#include "tst_notekeys.moc"
