#pragma once
// Fixture databases for the data-store tests, built with the database layer itself.
#include "core/filehelpers.h"
#include "core/globals.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/ui/boxes.h"
#include "support/clinicrows.h"
#include "support/dbrows.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/watchingboxes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QVariant>

namespace fixtures {

// Points the program's paths at the test's program folder.
inline void setPaths()
{
    Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
    Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
}

// Both databases, new and empty, as the start-up makes them.
inline void makeDatabases()
{
    setPaths();
    Prog().NewDbCreated = false;
    EnsureDatabases();
    Prog().NewDbCreated = false;
}

inline dao::DatabasePtr openMain() { return dao::OpenDatabase(Prog().MainDbPath); }

// Older files could hold notes without a pet key: Historias rebuilt, empty, without Required.
inline void looseNoteKeys()
{
    dao::DatabasePtr db = openMain();
    db->DeleteTableDef(QStringLiteral("Historias"));
    db->Execute(
        QStringLiteral("CREATE TABLE Historias (IDHistoria LONG NOT NULL PRIMARY KEY, IDPac LONG, "
                       "FechaDeLaHistoria DATETIME, HoraDeLaHistoria TEXT(5), Historia MEMO, NoDepurable BIT)"));
    db->Close();
}

inline qint64 addPet(const dao::DatabasePtr& db, const QString& name, bool noDepurable = true)
{
    return mirvotest::addPetRow(db, name, noDepurable);
}

struct Note {
    int id;
    QVariant pet;
    bool noDepurable = true;
    QVariant time = QStringLiteral("10:30");
    QVariant text = QStringLiteral("{\\rtf1 Vacuna antirrábica}");
};

inline void addNote(const dao::DatabasePtr& db, const Note& note)
{
    mirvotest::addNoteRow(db, note.id, note.pet, note.time, note.text, note.noDepurable);
}

using mirvotest::digest;
using mirvotest::rows;
using mirvotest::rowsOf;

inline void setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(when, QFileDevice::FileModificationTime);
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

// Another process that holds a database until the object goes away (it runs this test
// program's LockHolder class): open exclusively, or (writing) open shared inside a transaction
// that has begun to write, so that every other writer waits for it, or (spilling) inside a
// transaction that wrote more than the page cache holds, so that the file has changed already,
// or (held) holding the file without opening it, as Restavo holds a damaged one, or (shared)
// simply open, as a workstation that shows a record.
class OtherProcessLock {
public:
    enum class Mode { Exclusive, Writing, Spilling, Held, Shared };
    explicit OtherProcessLock(const QString& path, bool writing = false)
        : OtherProcessLock(path, writing ? Mode::Writing : Mode::Exclusive)
    {}
    OtherProcessLock(const QString& path, Mode mode);
    ~OtherProcessLock();
    bool ok() const { return m_ok; }
    // Ends the process at once, as kill -9 does: its transaction is left with a hot journal.
    void kill();

private:
    QProcess m_process;
    bool m_ok = false;
};

// A fresh program with both databases and one pet, Firulais: the copies' tests. The third copies'
// folder in Documents is not made.
class CopiesTest : public mirvotest::ProgramTest {
    Q_OBJECT
protected:
    QString dir;      // the program folder
    QString db;       // its MIRVODAT.MDB
    QString respaldo; // the third copies' folder

    // Adds a pet to the main database.
    static void addPet(const QString& name)
    {
        dao::DatabasePtr d = openMain();
        fixtures::addPet(d, name);
        d->Close();
    }
    // A copy of the main database by its file name; "BK4" is the third copy, in its own folder.
    QString copyPath(const QString& copy) const
    {
        return copy == QLatin1String("BK4") ? respaldo + QStringLiteral("MIRVODAT.BK4") : dir + copy;
    }

protected slots:
    void init()
    {
        ProgramTest::init();
        dir = AppFolder();
        makeDatabases();
        db = Prog().MainDbPath;
        respaldo = GetMyDocumentsPath() + QStringLiteral("/Respaldo QZ/");
        addPet(QStringLiteral("Firulais"));
    }
};

// The box host that lets a test look at the program as each box comes up.
using WatchingBoxes = mirvotest::WatchingBoxes;

} // namespace fixtures
