#include "datastore/schema.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "core/shared/databasetables.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/endprogram.h"

#include <QFile>
#include <QFileInfo>

namespace {
using namespace dao;

void createMainTables(const DatabasePtr& db)
{
    AppendTable(db, dbtables::Pets());
    AppendTable(db, dbtables::Notes());
    AppendTable(db, dbtables::Agenda());
}

void createFarmacosTables(const DatabasePtr& db) { AppendTable(db, dbtables::Drugs()); }

enum class Creation { Made, FoundThere, Failed };

// Creates the file and its tables; on failure reports under location, closes what was opened
// and removes the file this call made. A file that another program made meanwhile is left to be
// opened as it is.
Creation createDatabase(const QString& path, void (*tables)(const DatabasePtr&), const QString& location)
{
    DatabasePtr db;
    try {
        db = CreateDatabase(path, DbLocale, dbVersion40);
        tables(db);
        db->Close();
        return Creation::Made;
    } catch (...) {
        const VbError e = CaughtError(std::current_exception());
        if (!db && e.number() == jet::DatabaseExists) return Creation::FoundThere;
        Prog().MessageText = location;
        ShowError(Prog().MessageText, e.number(), e.description());
    }
    if (db) {
        IgnoringErrors([&] { db->Close(); });
        KillFileQuiet(path);
    }
    return Creation::Failed;
}

// A file at path, hidden or not (a directory listing with hidden files included).
bool presentOnDisk(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Clears the read-only state of a stale lock file and deletes it; every error ignored.
void removeLockFile(const QString& path)
{
    IgnoringErrors([&] {
        if (!presentOnDisk(path)) return;
        ClearReadOnly(path);
        KillFileQuiet(path);
    });
}
} // namespace

void KillFileQuiet(const QString& path)
{
    IgnoringErrors([&] {
        if (path.isEmpty()) return;
        QFile::remove(AppPath(path));
    });
}

void CreateMainDbase()
{
    const QString location = QStringLiteral("Error Fatal al crear la Base de Datos de Mirvo. ") +
                             QStringLiteral("\r\n") +
                             QStringLiteral("Causa más probable: errores en el disco donde se encuentra ") +
                             QStringLiteral("Mirvo") + QStringLiteral(".") + QStringLiteral("Imposible Continuar.");
    switch (createDatabase(AppPath(Prog().MainDbPath), createMainTables, location)) {
    case Creation::Made: Prog().NewDbCreated = true; return;
    case Creation::FoundThere: return;
    case Creation::Failed: EndProgramNow(); return;
    }
}

void CreateFarmacosDbase()
{
    const QString location = QStringLiteral("Error al crear la Base de Datos de Fármacos. ") +
                             QStringLiteral("Causa más probable: errores en el disco donde se encuentra ") +
                             QStringLiteral("Mirvo.");
    createDatabase(AppPath(Prog().FarmacosDbPath), createFarmacosTables, location);
}

void EnsureDatabases()
{
    if (!presentOnDisk(AppPath(Prog().MainDbPath))) {
        CreateMainDbase();
        if (ProgramEnded()) return;
    }
    if (!presentOnDisk(AppPath(Prog().FarmacosDbPath))) CreateFarmacosDbase();
    // Stale lock files of the old engine: exactly these two names, nothing else.
    removeLockFile(AppFolder() + QStringLiteral("MIRVODAT.ldb"));
    removeLockFile(AppFolder() + QStringLiteral("farmacos.ldb"));
}

void CloseAllDAO()
{
    IgnoringErrors([] { dao::CloseAllDatabases(); });
    Prog().MainDb.reset();
    Prog().FarmacosDb.reset();
}
