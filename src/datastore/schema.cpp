#include "datastore/schema.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/db/dao.h"
#include "platform/db/tablebuilder.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/endprogram.h"

#include <QFile>
#include <QFileInfo>

const QString DbLocale = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");

namespace {
using namespace dao;

void createMainTables(const DatabasePtr& db)
{
    TableDefPtr pets = db->CreateTableDef(QStringLiteral("Identificacion"));
    AppendFields(pets, {
                           {"IDPac", dbLong, 0, false, false, true},
                           {"Mascotas", dbText, 21, true, false, false},
                           {"BirthDate", dbDate, 0, false, false, false},
                           {"Sexo", dbText, 1, false, true, false},
                           {"Especie", dbText, 10, false, true, false},
                           {"Raza", dbText, 25, false, true, false},
                           {"Color", dbText, 15, false, true, false},
                           {"Peso", dbText, 4, false, true, false},
                           {"Propietario", dbText, 35, false, false, false},
                           {"Domicilio", dbText, 210, false, true, false},
                           {"Tel", dbText, 100, false, true, false},
                           {"Notas", dbMemo, 0, false, true, false},
                           {"ProxCita", dbText, 16, false, true, false},
                           {"NoDepurable", dbBoolean, 0, false, false, false},
                           {"Foto", dbText, 50, false, true, false},
                           {"Aviso", dbText, 210, false, true, false},
                       });
    AppendIndex(pets, "IDPac", true, true);
    AppendIndex(pets, "Mascotas", false, true);
    db->AppendTableDef(pets);

    TableDefPtr notes = db->CreateTableDef(QStringLiteral("Historias"));
    AppendFields(notes, {
                            {"IDHistoria", dbLong, 0, true, false, false},
                            {"IDPac", dbLong, 0, true, false, false},
                            {"FechaDeLaHistoria", dbDate, 0, false, false, false},
                            {"HoraDeLaHistoria", dbText, 5, false, true, false},
                            {"Historia", dbMemo, 0, false, true, false},
                            {"HistoriaT", dbMemo, 0, false, true, false},
                            {"Diagnostico", dbText, 210, false, true, false},
                            {"Tratamiento", dbMemo, 0, false, true, false},
                            {"Imagenes", dbMemo, 0, false, false, false},
                            {"NoDepurable", dbBoolean, 0, false, false, false},
                            {"PrimeraVez", dbBoolean, 0, false, false, false},
                        });
    AppendIndex(notes, "IDHistoria", true, true);
    db->AppendTableDef(notes);

    TableDefPtr agenda = db->CreateTableDef(QStringLiteral("Agenda"));
    AppendFields(agenda, {
                             {"Fecha", dbDate, 0, false, false, false},
                             {"Citas", dbMemo, 0, false, true, false},
                         });
    AppendIndex(agenda, "Fecha", true, true);
    db->AppendTableDef(agenda);
}

void createFarmacosTables(const DatabasePtr& db)
{
    TableDefPtr drugs = db->CreateTableDef(QStringLiteral("Farmacos"));
    AppendFields(drugs, {
                            {"NombreComercial", dbText, 50, false, false, false},
                            {"NombreGenerico", dbText, 50, false, true, false},
                            {"Descripcion", dbMemo, 0, false, true, false},
                            {"Contraindicaciones", dbMemo, 0, false, true, false},
                            {"Presentacion", dbMemo, 0, false, true, false},
                            {"Laboratorio", dbText, 20, false, true, false},
                        });
    AppendIndex(drugs, "NombreComercial", true, true, true);
    db->AppendTableDef(drugs);
}

// Creates the file and its tables; on failure reports under location, closes what was
// opened and removes the file. Returns whether the file was made.
bool createDatabase(const QString& path, void (*tables)(const DatabasePtr&), const QString& location)
{
    DatabasePtr db;
    try {
        db = CreateDatabase(path, DbLocale, dbVersion40);
        tables(db);
        db->Close();
        return true;
    } catch (const VbError& e) {
        Prog().MessageText = location;
        ShowError(Prog().MessageText, e.number(), e.description());
    } catch (const std::exception& e) {
        Prog().MessageText = location;
        ShowError(Prog().MessageText, 5, QString::fromLocal8Bit(e.what()));
    }
    if (db) IgnoringErrors([&] { db->Close(); });
    KillFileQuiet(path);
    return false;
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
    if (createDatabase(AppPath(Prog().MainDbPath), createMainTables, location)) {
        Prog().NewDbCreated = true;
        return;
    }
    EndProgramNow();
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
        Prog().NewDbCreated = true;
    }
    if (!presentOnDisk(AppPath(Prog().FarmacosDbPath))) CreateFarmacosDbase();
    // Stale lock files of the old engine: exactly these two names, nothing else.
    removeLockFile(AppFolder() + QStringLiteral("MIRVODAT.ldb"));
    removeLockFile(AppFolder() + QStringLiteral("farmacos.ldb"));
}

void CloseAllDAO()
{
    IgnoringErrors([] { dao::CloseAllDAO(); });
    Prog().MainDb.reset();
    Prog().FarmacosDb.reset();
}
