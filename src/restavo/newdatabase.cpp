#include "restavo/newdatabase.h"

#include "platform/db/dao.h"
#include "platform/db/tablebuilder.h"

namespace restavo {
using namespace dao;

namespace {
const QString ClinicalLocale = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");

// Restavo's pets table keeps Notas after NoDepurable. Especie, Raza, Color and Peso take
// empty text as Mirvo's file does: Mirvo stores an emptied box as empty text.
void appendPets(const DatabasePtr& db)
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
                           {"ProxCita", dbText, 16, false, true, false},
                           {"NoDepurable", dbBoolean, 0, false, false, false},
                           {"Notas", dbMemo, 0, false, true, false},
                           {"Foto", dbText, 50, false, true, false},
                           {"Aviso", dbText, 210, false, true, false},
                       });
    AppendIndex(pets, "IDPac", true, true);
    AppendIndex(pets, "Mascotas", false, true);
    db->AppendTableDef(pets);
}

void appendNotes(const DatabasePtr& db)
{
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
}

void appendAgenda(const DatabasePtr& db)
{
    TableDefPtr agenda = db->CreateTableDef(QStringLiteral("Agenda"));
    AppendFields(agenda, {
                             {"Fecha", dbDate, 0, false, false, false},
                             {"Citas", dbMemo, 0, false, true, false},
                         });
    AppendIndex(agenda, "Fecha", true, true);
    db->AppendTableDef(agenda);
}
} // namespace

void CreateMainDbase(const QString& path)
{
    DatabasePtr db = CreateDatabase(path, ClinicalLocale, dbVersion40);
    appendPets(db);
    appendNotes(db);
    appendAgenda(db);
    db->Close();
}

} // namespace restavo
