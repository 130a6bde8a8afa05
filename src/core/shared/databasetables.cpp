/*
 * Builds the table and database descriptions and answers from them which database a path names and
 * whether a file really is that database. Each table function owns its spec, and the two database
 * specs hold only pointers to those. Both databases are handed to SetProgramDatabases during
 * static initialisation, so linking this code in is enough to put the description into force. A
 * restore picks the expected database with DatabaseOfFile and then tests the backup copy with
 * IsProgramDatabase, which relies on HoldsTablesOf.
 */
#include "core/shared/databasetables.h"

#include <QFileInfo>

#include <algorithm>

// The extern declaration in the header gives this const external linkage; without that include it
// would be private to this file and other users would not link.
const QString DbLocale = dao::dbLangGeneral;

namespace dbtables {
using namespace dao;

// Especie, Raza, Color and Peso take empty text: an emptied box is stored as empty text. Older
// files lack Foto and Aviso, and have Color of 10 characters.
const TableSpec& Pets()
{
    // Built on the first call and kept until the program ends, so the pointer MainDatabase stores
    // stays valid. On Color, 15 is the present size and the trailing 10 the older one.
    static const TableSpec spec{"Identificacion",
                                {
                                    {"IDPac", dbLong, 0, false, false, true},
                                    {"Mascotas", dbText, 21, true, false, false},
                                    {"BirthDate", dbDate, 0, false, false, false},
                                    {"Sexo", dbText, 1, false, true, false},
                                    {"Especie", dbText, 10, false, true, false},
                                    {"Raza", dbText, 25, false, true, false},
                                    {"Color", dbText, 15, false, true, false, 10},
                                    {"Peso", dbText, 4, false, true, false},
                                    {"Propietario", dbText, 35, false, false, false},
                                    {"Domicilio", dbText, 210, false, true, false},
                                    {"Tel", dbText, 100, false, true, false},
                                    {"Notas", dbMemo, 0, false, true, false},
                                    {"ProxCita", dbText, 16, false, true, false},
                                    {"NoDepurable", dbBoolean, 0, false, false, false},
                                    {"Foto", dbText, 50, false, true, false},
                                    {"Aviso", dbText, 210, false, true, false},
                                },
                                {{"IDPac", true, true}, {"Mascotas", false, true}}};
    return spec;
}

// Older files lack HistoriaT and Imagenes.
const TableSpec& Notes()
{
    // The only index is on IDHistoria: IDPac, which carries the pet's number, is not indexed by
    // this description.
    static const TableSpec spec{"Historias",
                                {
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
                                },
                                {{"IDHistoria", true, true}}};
    return spec;
}

const TableSpec& Agenda()
{
    static const TableSpec spec{"Agenda",
                                {
                                    {"Fecha", dbDate, 0, false, false, false},
                                    {"Citas", dbMemo, 0, false, true, false},
                                },
                                {{"Fecha", true, true}}};
    return spec;
}

const TableSpec& Drugs()
{
    // There is no numeric id: the trade name itself is the indexed field.
    static const TableSpec spec{"Farmacos",
                                {
                                    {"NombreComercial", dbText, 50, false, false, false},
                                    {"NombreGenerico", dbText, 50, false, true, false},
                                    {"Descripcion", dbMemo, 0, false, true, false},
                                    {"Contraindicaciones", dbMemo, 0, false, true, false},
                                    {"Presentacion", dbMemo, 0, false, true, false},
                                    {"Laboratorio", dbText, 20, false, true, false},
                                },
                                {{"NombreComercial", true, true, true}}};
    return spec;
}

const DatabaseSpec& MainDatabase()
{
    // Calling the table functions here builds their specs first, whatever the order of static
    // initialisation. A table added to this list is also demanded by HoldsTablesOf, so files
    // without it stop counting as this database.
    static const DatabaseSpec spec{"MIRVODAT.MDB", {&Pets(), &Notes(), &Agenda()}};
    return spec;
}

const DatabaseSpec& DrugsDatabase()
{
    static const DatabaseSpec spec{"FARMACOS.MDB", {&Drugs()}};
    return spec;
}

const DatabaseSpec& DatabaseOfFile(const QString& path)
{
    // Pass the database's own path, not that of a copy: "/x/farmacos.mdb" gives the drug
    // catalogue, but "FARMACOS.BK2" would fall through to the clinical database.
    const bool drugs = QFileInfo(path).fileName().compare(QLatin1String(DrugsDatabase().name), Qt::CaseInsensitive) == 0;
    return drugs ? DrugsDatabase() : MainDatabase();
}

bool HoldsTablesOf(const DatabasePtr& db, const DatabaseSpec& database)
{
    const QStringList names = db->TableNames();
    // Only a missing table gives false; extra tables are not looked at here. Case is ignored, so
    // "AGENDA" counts as Agenda.
    return std::all_of(database.tables.begin(), database.tables.end(), [&names](const TableSpec* table) {
        return names.contains(QString::fromLatin1(table->name), Qt::CaseInsensitive);
    });
}

bool IsProgramDatabase(const QString& path, const DatabaseSpec& database)
{
    try {
        DatabasePtr db = OpenDatabase(path, false, true);
        const bool holds = HoldsTablesOf(db, database);
        db->Close();
        return holds;
    } catch (const VbError& e) {
        // Only these two errors mean that the file is not the database asked for. The rest go on
        // to the caller, so that a missing or held file is not mistaken for a foreign one.
        if (e.number() == jet::UnrecognizedFormat || e.number() == jet::DatabaseDamaged) return false;
        throw;
    }
}

namespace {
// Every file either program opens is held to the two databases: the layer refuses anything else.
[[maybe_unused]] const bool registered = [] {
    // The variable exists only so that its initialiser runs this call.
    SetProgramDatabases({MainDatabase(), DrugsDatabase()});
    return true;
}();
} // namespace

} // namespace dbtables
