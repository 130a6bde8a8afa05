// The note key rule on its own, and two Mirvo processes adding notes to one database at once:
// each worker is this test executable run again with a worker class. NoteKeyWorker adds notes
// the way the notes view does (key reserved when the note starts, some typing time, then the
// write under a free key); NoteWindowWorker starts the program on the shared program folder
// and adds its notes through the main window's "Nueva consulta" and "Guardar".
#include "tst_notefixture.h"
#include "tst_workers.h"

#include "recordstore/notekeys.h"

#include "core/globals.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/vberror.h"
#include "platform/ui/richtextbox.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QThread>
#include <cstdio>

using namespace workers;

namespace {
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

class NoteKeyTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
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

namespace {
struct StoredNotes {
    QList<long> keys;
    QStringList texts;
};
// The keys and texts of the stored notes, by key.
StoredNotes readStoredNotes()
{
    StoredNotes notes;
    const dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
    const dao::RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT IDHistoria, HistoriaT FROM Historias ORDER BY IDHistoria"), dao::dbOpenSnapshot);
    for (; rs->HasCurrent(); rs->MoveNext()) {
        notes.keys << long(rs->Value(0).toLongLong());
        notes.texts << rs->Value(1).toString();
    }
    rs->Close();
    db->Close();
    return notes;
}

} // namespace

// Two processes adding notes to one file at the same time never store two notes under one key.
class NoteKeyRaceTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    void twoProcessesNeverShareAKey()
    {
        {
            const dao::DatabasePtr db = makeDatabase();
            db->Close();
        }
        CloseAllDAO();
        const int perProcess = 40;
        const int moved = runTwoWorkers("NoteKeyWorker", perProcess);
        QVERIFY(moved >= 0);
        qInfo("notes that took another key than reserved: %d", moved);

        auto [keys, texts] = readStoredNotes();
        const int rows = int(keys.size());
        QCOMPARE(rows, 2 * perProcess);
        QCOMPARE(QSet<long>(keys.begin(), keys.end()).size(), rows);       // no key twice
        QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), rows);  // no note lost
        QCOMPARE(*std::max_element(keys.begin(), keys.end()), long(rows)); // numbered on without gaps
    }

    // The same through the program itself: two Mirvo windows on one program folder, each
    // writing notes for the same pet with "Nueva consulta" and "Guardar".
    void twoProgramsNeverShareAKey()
    {
        notefixture::makeDatabases({QStringLiteral("Bruno")}, {});
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        const int perProcess = 15;
        const int moved = runTwoWorkers("NoteWindowWorker", perProcess);
        QVERIFY(moved >= 0);
        qInfo("notes stored under another key than the one shown when they were started: %d", moved);

        auto [keys, texts] = readStoredNotes();
        QCOMPARE(keys.size(), 2 * perProcess);
        QCOMPARE(QSet<long>(keys.begin(), keys.end()).size(), keys.size());
        QStringList expected;
        for (const char* name : {"A", "B"})
            for (int i = 0; i < perProcess; ++i)
                expected << QStringLiteral("Nota %1%2").arg(QLatin1String(name)).arg(i);
        texts.sort();
        expected.sort();
        QCOMPARE(texts, expected);
    }

    // Two programs adding notes with an image each: every note names its own file, under its
    // key, holding its own picture (the size tells whose: width 20 + the note's number, height
    // 10 for A and 60 for B); no file is shared and none is left behind.
    void twoProgramsNeverShareAnImageFile()
    {
        notefixture::makeDatabases({QStringLiteral("Bruno")}, {});
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        const int perProcess = 8;
        QVERIFY(runTwoWorkers("NoteWindowWorker", perProcess, true) >= 0);
        const dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
        const dao::RecordsetPtr rs = db->OpenRecordset(
            QStringLiteral("SELECT IDHistoria, HistoriaT, Imagenes FROM Historias"), dao::dbOpenSnapshot);
        QStringList expectedFiles;
        int notes = 0;
        for (; rs->HasCurrent(); rs->MoveNext(), ++notes) {
            const QString key = rs->Value(0).toString();
            const QString text = rs->Value(1).toString(); // "Nota A3"
            const QString file = key + QStringLiteral("_01.jpg");
            QCOMPARE(rs->Value(2).toString(), file + QStringLiteral("\r\nDescripción 01\r\n"));
            const QSize size = QImageReader(AppFolder() + QStringLiteral("Imagenes/") + file).size();
            QCOMPARE(size, QSize(20 + text.mid(6).toInt(), text.at(5) == QLatin1Char('A') ? 10 : 60));
            expectedFiles << file;
        }
        rs->Close();
        db->Close();
        QCOMPARE(notes, 2 * perProcess);
        QStringList files = QDir(AppFolder() + QStringLiteral("Imagenes")).entryList(QDir::Files);
        files.sort();
        expectedFiles.sort();
        QCOMPARE(files, expectedFiles);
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
        waitForGo();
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

// The worker that uses the program: runs only inside a process started by NoteKeyRaceTest.
class NoteWindowWorker : public QObject {
    Q_OBJECT
private slots:
    void addNotesThroughTheWindow()
    {
        const QString home = qEnvironmentVariable(kRaceHome);
        if (home.isEmpty()) QSKIP("runs only as a worker of NoteKeyRaceTest");
        const int count = qEnvironmentVariableIntValue(kRaceCount);
        const QString name = qEnvironmentVariable(kRaceName);
        const bool withImages = qEnvironmentVariableIsSet(kRaceImages);
        // This process's own settings, the shared program folder (and so the shared database).
        qputenv("MIRVO_HOME", home.toLocal8Bit());
        ResetAppFolder();
        ResetProgramState();
        FrmHistoria* w = notefixture::start();
        QVERIFY(w);
        waitForGo();
        int moved = 0;
        connect(w, &FrmHistoria::noteKeyChanged, this, [&] { ++moved; });
        w->Toolbar_ButtonClick(QStringLiteral("Hist"));
        QCOMPARE(Inside(w).frontGroup(), 2);
        for (int i = 0; i < count; ++i) {
            // The first note of a pet without notes is started by the Hist key itself.
            if (!Inside(w)->AddingNote) QTest::mouseClick(Inside(w)->cmdNewHist, Qt::LeftButton);
            QVERIFY(Inside(w)->AddingNote);
            const QString text = QStringLiteral("Nota %1%2").arg(name).arg(i);
            Inside(w)->txtHistory->setFocus();
            notefixture::typeText(Inside(w)->txtHistory, text);
            if (withImages) {
                // One picture, saved while the note is still being written.
                QTest::mouseClick(Inside(w)->imgImagenes[0], Qt::LeftButton);
                QImage picture(20 + i, name == QLatin1String("A") ? 10 : 60, QImage::Format_RGB32);
                picture.fill(Qt::gray);
                Clipboard::SetImage(picture);
                Inside(w).cmdCopyClpb_Click();
                QTest::mouseClick(Inside(w)->cmdSaveIMG, Qt::LeftButton);
                QTest::mouseClick(Inside(w)->cmdExitIMG, Qt::LeftButton);
            }
            QThread::msleep(QRandomGenerator::global()->bounded(4));
            // The note is stored under the key shown when it was started, or under the one it
            // was moved to when another program had taken that key meanwhile.
            long stored = Inside(w)->lblIDHistoria->text().toLong();
            const auto moves = connect(w, &FrmHistoria::noteKeyChanged, this, [&](long, long key) { stored = key; });
            QTest::mouseClick(Inside(w)->cmdSaveHist, Qt::LeftButton);
            disconnect(moves);
            QVERIFY2(!Inside(w)->AddingNote, qPrintable(text));
            QCOMPARE(notefixture::storedNote(stored).value(QStringLiteral("HistoriaT")).toString(), text);
        }
        QCOMPARE(mirvotest::boxes().shown().size(), 0);
        // Left without the exit's compaction: the other program may still be writing.
        DestroyMainWindow();
        CloseAllDAO();
        std::printf("moved=%d\n", moved);
        std::fflush(stdout);
    }
};

MIRVO_TEST_CLASS(NoteKeyTest)
MIRVO_TEST_CLASS(NoteKeyRaceTest)
MIRVO_TEST_CLASS(NoteKeyWorker)
MIRVO_TEST_CLASS(NoteWindowWorker)
#include "tst_notekeys.moc"
