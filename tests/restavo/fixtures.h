#pragma once
// Fixture folders for Restavo's tests, made with the database layer and Mirvo's own creator.
#include "platform/db/dao.h"
#include "platform/ui/boxes.h"
#include "restavo/toolsstate.h"
#include "support/dbrows.h"
#include "support/programtest.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace rfix {

// A fresh program folder for each test function, Restavo's boxes titled with its name and its
// state as at its start; no database is left open after it.
class RestavoTest : public mirvotest::ProgramTest {
    Q_OBJECT
protected slots:
    void init()
    {
        ProgramTest::init();
        SetDefaultBoxTitle(QStringLiteral("Restavo"));
        restavo::ResetTools();
    }
};

QString mainDb();  // the program folder's MIRVODAT.MDB
QString drugDb();  // and FARMACOS.MDB

// Both databases as Mirvo makes them: `pets` pets ("Mascota 1" ...) with one note each, and two
// drugs. Nothing is left open.
void makeDatabases(int pets = 3);
// The notes table rebuilt without its Required marks, as older files could have it.
void looseNoteKeys();
qint64 addPet(const dao::DatabasePtr& db, const QVariant& name);
struct Note {
    int id;
    QVariant pet;
    QVariant time = QStringLiteral("10:30");
    QVariant text = QStringLiteral("{\\rtf1 Vacuna antirrábica}");
};
void addNote(const dao::DatabasePtr& db, const Note& note);

using mirvotest::digest;
using mirvotest::digestOf;
using mirvotest::rowsOf;
// Pets, notes and drugs of a file, for "same rows" comparisons.
QStringList contentOf(const QString& path);
bool soundDatabase(const QString& path); // the engine's consistency check passes
void writeFile(const QString& path, const QByteArray& data);
// Runs statements straight through SQLite, past the layer's own checks (old files, damage).
void execRaw(const QString& path, const QStringList& statements);
// Overwrites bytes in the middle of the notes table's first page.
void damageNotesTable(const QString& path);
// Overwrites the page that holds marker (a text stored in one row): that page's rows alone are
// lost.
void damagePageHolding(const QString& path, const QByteArray& marker);
// Keeps only the first half of the file.
void cutInHalf(const QString& path);

// Another process on this folder (this test program, run as its OtherProcess class).
class OtherProcess {
public:
    // Opens the database shared as Mirvo's start does, reads its pets and stays idle with it
    // open until the object goes away.
    static std::unique_ptr<OtherProcess> holdingOpen(const QString& path);
    // Tries to open the database shared (as Mirvo does) and gives the error number, 0 when it
    // opened.
    static int openError(const QString& path);
    ~OtherProcess();
    bool ok() const { return m_ok; }

private:
    QProcess m_process;
    bool m_ok = false;
    QByteArray m_seen;
    bool start(const QString& path, const QString& mode);
};

} // namespace rfix
