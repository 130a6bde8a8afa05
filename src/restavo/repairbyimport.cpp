#include "restavo/repairbyimport.h"

#include "core/shared/databasetables.h"
#include "core/shared/fileattributes.h"
#include "platform/db/indexedrows.h"
#include "platform/db/keymarks.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/copynames.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/doevents.h"
#include "platform/sys/endprogram.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"
#include "restavo/engine.h"
#include "restavo/frmrestavo.h"
#include "restavo/importagenda.h"
#include "restavo/importleftout.h"
#include "restavo/importnotes.h"
#include "restavo/importpets.h"
#include "restavo/newdatabase.h"
#include "restavo/toolsstate.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <algorithm>
#include <array>
#include <optional>
#include <cerrno>
#include <unistd.h>

namespace restavo {

ImportState& ImportRun()
{
    static ImportState state;
    return state;
}

namespace {
const QString ToolsTitle = QStringLiteral("Herramientas de Mirvo");
const QString CrLf = QStringLiteral("\r\n");

int showBox(const QString& text, int style, const QString& title = QString())
{
    Tools().MessageText = text;
    return title.isEmpty() ? MsgBox(text, style) : MsgBox(text, style, title);
}

void importFailedBox()
{
    SetDefaultPointer();
    showBox(QStringLiteral("Existe un error al importar los datos datos."), vb::Critical | vb::OKOnly, ToolsTitle);
}

// The old file kept and the list of what it alone holds, under their names of one import: the
// latest (number 1) "MIRVODAT3.mdb" and "MIRVODAT3 no importados.txt", earlier ones
// "MIRVODAT3-2.mdb" and "MIRVODAT3-2 no importados.txt" ...
QString keptName(int number)
{
    return QStringLiteral("MIRVODAT3") + (number > 1 ? QStringLiteral("-%1").arg(number) : QString()) +
           QStringLiteral(".mdb");
}
QString listName(int number) { return keptName(number).chopped(4) + QStringLiteral(" no importados.txt"); }

// The files of an import, all in the program folder. The temporary ones are named after
// MIRVODAT.MDB, so that the leftovers of any operation on it are cleared together.
struct ImportFiles {
    QString live = AppFolder() + QStringLiteral("MIRVODAT.MDB");
    QString kept = AppFolder() + keptName(1);
    QString list = AppFolder() + listName(1);
    QString built = dbfiles::TemporaryNameFor(live, QStringLiteral("import"));
    QString builtList = dbfiles::TemporaryNameFor(live, QStringLiteral("leftout"));
    QString salvaged = dbfiles::TemporaryNameFor(live, QStringLiteral("salvage"));
    QString keptLink = dbfiles::TemporaryNameFor(live, QStringLiteral("keep"));

    void removeTemporaries() const
    {
        for (const QString& path : {built, builtList, salvaged, keptLink})
            dbfiles::RemoveTemporary(path);
    }
};

// The progress bar runs over the rows read from the old file.
class ImportProgress {
public:
    ImportProgress(FrmRestavo& window, qint64 rows) : m_window(window), m_rows(std::max<qint64>(rows, 1)) {}
    void start()
    {
        m_done = 0;
        int zero = 0;
        ShowProgress(zero);
        m_window.progressBar()->setVisible(true);
    }
    void rowDone()
    {
        int percent = int(++m_done * 100 / m_rows);
        ShowProgress(percent);
    }
    void hide() { m_window.progressBar()->setVisible(false); }

private:
    FrmRestavo& m_window;
    qint64 m_rows;
    qint64 m_done = 0;
};

// The rows of a table by the file's own count, the most its table or any of its indexes counts
// (a table that cannot be counted still has its indexes' count); -1 when none can be read.
qint64 storedCount(const dao::DatabasePtr& db, const QString& table)
{
    dao::TableDefPtr def;
    try {
        def = db->TableDefs(table);
    } catch (const VbError&) {
        return -1;
    }
    qint64 count = -1;
    try {
        count = def->RecordCount();
    } catch (const VbError&) {
    }
    try {
        for (const long long entries : def->IndexEntryCounts())
            count = std::max<qint64>(count, entries);
    } catch (const VbError&) {
    }
    return count;
}
qint64 rowCount(const dao::DatabasePtr& db, const QString& table)
{
    return std::max<qint64>(storedCount(db, table), 0);
}

bool hasTable(const dao::DatabasePtr& db, const QString& table)
{
    return db->TableNames().contains(table, Qt::CaseInsensitive);
}

// The rows of the table only its indexes still name; none where they cannot be read.
QList<QVariantMap> onlyIndexed(const dao::DatabasePtr& db, const QString& table)
{
    try {
        return hasTable(db, table) ? dao::RowsOnlyIndexed(db, table) : QList<QVariantMap>();
    } catch (const VbError&) {
        return {};
    }
}

// What each table of a damaged file holds by its own count (an index may still count rows a
// damaged page no longer yields), -1 where not even that can be read; and the rows only its
// indexes still name.
struct StoredRows {
    qint64 pets = -1, notes = -1, days = -1;
    QList<QVariantMap> petsOnlyIndexed, notesOnlyIndexed, daysOnlyIndexed;
};
StoredRows storedRows(const QString& path)
{
    StoredRows rows;
    try {
        dao::DatabasePtr db = dao::OpenDatabase(path, true, true);
        const QString pets = QStringLiteral("Identificacion"), notes = QStringLiteral("Historias"),
                      days = QStringLiteral("Agenda");
        rows = {storedCount(db, pets),      storedCount(db, notes),     storedCount(db, days),
                onlyIndexed(db, pets), onlyIndexed(db, notes), onlyIndexed(db, days)};
        db->Close();
    } catch (const VbError&) {
    }
    return rows;
}

// The rows a damaged file counts beyond those read from it.
int unread(qint64 stored, int read) { return stored > read ? int(stored - read) : 0; }

struct Transferred {
    PetsTransfer pets;
    NotesTransfer notes;
    AgendaTransfer agenda;
    bool listed = false;                          // rows left out are listed in ImportFiles::builtList
    std::optional<TransferFailure> agendaFailure; // shown after the pets' summary, as it happens
    bool unreadableRows = false;
    qint64 salvagedRows = -1; // rows the salvage read, when the old file was read through it
    int salvagedTables = -1;  // the program's tables the salvage found in it
    QList<dao::PartlyReadRow> partlyRead; // rows the salvage read without some of their fields
    StoredRows stored;        // what the damaged file counts, when it was read through the salvage
    std::array<int, 3> unreadListed{}; // rows only its indexes named, listed: pets, notes, days
};

std::function<void()>& holdTakenHook()
{
    static std::function<void()> hook;
    return hook;
}

// "Cancelar" was pressed while the damaged file was read.
struct ImportCancelled {};

// What can still be read of the damaged file, into a new file of the program's own tables;
// meanwhile the bar shows how far the reading got and "Cancelar" stops it.
dao::SalvageReport salvage(const ImportFiles& files, FrmRestavo& window)
{
    dbfiles::RemoveTemporary(files.salvaged);
    CreateMainDbase(files.salvaged);
    struct Shown {
        FrmRestavo& window;
        Shown(FrmRestavo& w) : window(w)
        {
            window.progressBar()->setVisible(true);
            window.offerCancel(true);
        }
        ~Shown()
        {
            window.offerCancel(false);
            window.progressBar()->setVisible(false);
        }
    } shown(window);
    const dao::SalvageReport report = dao::SalvageDatabase(files.live, files.salvaged, [&window](int percent) {
        ShowProgress(percent);
        DoEvents();
        return !window.cancelRequested();
    });
    if (report.cancelled) throw ImportCancelled();
    return report;
}

bool damaged(const TransferFailure& failure) { return failure.error.number() == jet::DatabaseDamaged; }

// Whether the file's own indexes count other than the rows read from its table: the plain read
// missed rows of a damaged table (or met some twice).
bool indexesDisagree(const dao::DatabasePtr& db, const QString& table, qint64 read)
{
    if (!hasTable(db, table)) return false;
    const QList<long long> counts = db->TableDefs(table)->IndexEntryCounts();
    return std::any_of(counts.begin(), counts.end(), [read](long long count) { return count != read; });
}

// A table of the old file that lacks a field of the program's and holds one the program never
// made: a field's name damaged in the table's definition. Such a file is read through the
// salvage, which finds that field by its place and type.
bool fieldNameDamaged(const dao::DatabasePtr& db)
{
    for (const dao::TableSpec* spec : {&dbtables::Pets(), &dbtables::Notes(), &dbtables::Agenda()}) {
        const QString table = QString::fromLatin1(spec->name);
        if (!hasTable(db, table)) continue;
        QStringList stored, own;
        for (const dao::Field& field : db->TableDefs(table)->Fields())
            stored << field.Name;
        for (const dao::FieldSpec& field : spec->fields)
            own << QString::fromLatin1(field.name);
        const auto notIn = [](const QStringList& names) {
            return [&names](const QString& name) { return !names.contains(name, Qt::CaseInsensitive); };
        };
        if (std::any_of(own.begin(), own.end(), notIn(stored)) && std::any_of(stored.begin(), stored.end(), notIn(own)))
            return true;
    }
    return false;
}

// A day as the list shows it, whether read as a date or as the stored text.
QString listedDay(const QVariant& stored)
{
    const QDate date = QDate::fromString(stored.toString().left(10), Qt::ISODate);
    return date.isValid() ? ListedValue(date) : ListedValue(stored);
}

// Whether the file holds a row of the table whose field has that value.
bool holds(const dao::DatabasePtr& db, const QString& table, const QString& field, const QVariant& value)
{
    return !db->OpenRecordset(QStringLiteral("SELECT %2 FROM %1 WHERE %2 = ?").arg(table, field), dao::dbOpenSnapshot,
                              0, {value})
                ->IsEOF();
}

// A note's pet and owner in the list, as the old file holds them.
void nameNotesPet(const dao::DatabasePtr& oldDb, const QVariant& petKey, LeftOutRow& listed)
{
    dao::RecordsetPtr pet =
        oldDb->OpenRecordset(QStringLiteral("SELECT Mascotas, Propietario FROM Identificacion WHERE IDPac = ?"),
                             dao::dbOpenSnapshot, 0, {petKey});
    if (!pet->IsEOF()) listed.petName = ListedValue(pet->Value(0)), listed.owner = ListedValue(pet->Value(1));
}

// A row carried without some of its fields, as the list names it.
LeftOutRow partlyReadRow(const dao::DatabasePtr& oldDb, const dao::PartlyReadRow& row)
{
    const auto value = [&row](const char* field) { return row.values.value(QLatin1String(field)); };
    const QString reason = row.unreadFields.size() == 1
                               ? QStringLiteral("No pudo leerse el campo %1.").arg(row.unreadFields[0])
                               : QStringLiteral("No pudieron leerse los campos %1.").arg(row.unreadFields.join(", "));
    LeftOutRow listed{row.table, {}, {}, {}, {}, reason};
    if (row.table == QLatin1String("Identificacion")) {
        listed.key = ListedValue(value("IDPac"));
        listed.petName = ListedValue(value("Mascotas"));
        listed.owner = ListedValue(value("Propietario"));
    } else if (row.table == QLatin1String("Historias")) {
        listed.key = ListedValue(value("IDHistoria"));
        listed.noteDate = listedDay(value("FechaDeLaHistoria"));
        nameNotesPet(oldDb, value("IDPac"), listed);
    } else {
        listed.key = listedDay(value("Fecha"));
    }
    return listed;
}

// The rows of each table (pets, notes, days) known only by the indexes of a damaged file.
using UnreadCounts = std::array<int, 3>;

// The rows the damaged file's indexes still name that could not be read from it either (read
// holds what was): listed by their key and what else the indexes keep of them, and counted (an
// index that names them may no longer count to its end).
UnreadCounts listUnreadRows(const dao::DatabasePtr& read, const StoredRows& stored, LeftOutList& list)
{
    UnreadCounts counts{};
    const QString pets = QStringLiteral("Identificacion"), notes = QStringLiteral("Historias"),
                  days = QStringLiteral("Agenda");
    QHash<qint64, QString> lostPetNames;
    for (const QVariantMap& pet : stored.petsOnlyIndexed) {
        const QVariant key = pet.value(QStringLiteral("IDPac")), name = pet.value(QStringLiteral("Mascotas"));
        if (key.isNull() || holds(read, pets, QStringLiteral("IDPac"), key)) continue;
        lostPetNames.insert(key.toLongLong(), ListedValue(name));
        list.add({pets, ListedValue(key), ListedValue(name), {}, {}, NotRead});
        ++counts[0];
    }
    for (const QVariantMap& note : stored.notesOnlyIndexed) {
        const QVariant key = note.value(QStringLiteral("IDHistoria")), pet = note.value(QStringLiteral("IDPac"));
        if (key.isNull() || holds(read, notes, QStringLiteral("IDHistoria"), key)) continue;
        LeftOutRow listed{notes, ListedValue(key), {}, {}, {}, NotRead};
        if (!pet.isNull()) {
            nameNotesPet(read, pet, listed);
            if (listed.petName.isEmpty()) listed.petName = lostPetNames.value(pet.toLongLong());
        }
        list.add(listed);
        ++counts[1];
    }
    for (const QVariantMap& day : stored.daysOnlyIndexed) {
        const QVariant key = day.value(QStringLiteral("Fecha"));
        if (key.isNull() || holds(read, days, QStringLiteral("Fecha"), key)) continue;
        list.add({days, listedDay(key), {}, {}, {}, NotRead});
        ++counts[2];
    }
    return counts;
}

// The new file gives no number the old one gave, to a row carried, left out or deleted before:
// a note's images and a pet's photo are named by it.
void carryNumbersGiven(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb)
{
    for (const auto& [table, key] : {std::pair{"Identificacion", "IDPac"}, std::pair{"Historias", "IDHistoria"}}) {
        const QString name = QLatin1String(table);
        if (!hasTable(oldDb, name)) continue;
        const qint64 given = dao::NextKey(oldDb, name, QLatin1String(key)) - 1;
        if (given > 0) dao::RaiseKeyMark(newDb, name, given);
    }
}

// Builds the new file from source (the live file, or what could be salvaged of it: its notes
// hold HistoriaT where the damaged file had it, and partlyRead names its rows read in part).
Transferred transferFrom(const QString& source, const ImportFiles& files, FrmRestavo& window,
                         const QList<dao::PartlyReadRow>& partlyRead = {}, const StoredRows& stored = {})
{
    dbfiles::RemoveTemporary(files.built);
    dbfiles::RemoveTemporary(files.builtList);
    CreateMainDbase(files.built);
    // The plain read is trusted only with a file SQLite's own check finds sound.
    const bool live = source == files.live;
    if (live) dao::CheckDatabase(source);
    dao::DatabasePtr oldDb = dao::OpenDatabase(source, true, true);
    if (live && fieldNameDamaged(oldDb)) dao::RaiseJetError(jet::DatabaseDamaged);
    dao::DatabasePtr newDb = dao::OpenDatabase(files.built, true, false);
    Transferred result;
    ImportProgress progress(window, rowCount(oldDb, QStringLiteral("Identificacion")) +
                                        rowCount(oldDb, QStringLiteral("Historias")));
    const RowDone rowDone = [&progress] { progress.rowDone(); };
    progress.start();
    struct HideBar {
        ImportProgress& p;
        ~HideBar() { p.hide(); }
    } hideBar{progress};
    // One transaction: the new file is nobody's until it is renamed, and is written once.
    newDb->BeginTrans();
    // Names beyond ASCII are checked against every pet already in: through an index of the
    // layer's own while the pets go in, gone before the file is anybody's.
    const QString pets = QStringLiteral("Identificacion"), petName = QStringLiteral("Mascotas");
    newDb->CreateTextLookupIndex(pets, petName);
    LeftOutList list(files.builtList);
    const LeftOut leftOut = [&list](const LeftOutRow& row) { list.add(row); };
    // Two rows of one name or day are one only in a sound file read as it is; read row by row,
    // each key is a row of its own.
    const SameName sameName = live ? SameName::Join : SameName::KeepApart;
    result.pets = TransferPets(oldDb, newDb, rowDone, leftOut, sameName);
    newDb->DropTextLookupIndex(pets, petName);
    // Notes go with their pets; without pets, every note is left out (and a file without a
    // notes table has none).
    if (result.pets.read > 0 || hasTable(oldDb, QStringLiteral("Historias")))
        result.notes = TransferNotes(oldDb, newDb, result.pets, ImportRun().HistTPresent || source == files.salvaged,
                                     rowDone, leftOut);
    progress.hide();
    try {
        result.agenda = TransferAgendaDays(oldDb, newDb, leftOut, sameName);
    } catch (const TransferFailure& failure) {
        if (damaged(failure)) throw;
        result.agendaFailure = failure;
    }
    if (live && (indexesDisagree(oldDb, pets, result.pets.read) ||
                 indexesDisagree(oldDb, QStringLiteral("Historias"), result.notes.read) ||
                 (!result.agendaFailure && indexesDisagree(oldDb, QStringLiteral("Agenda"), result.agenda.read))))
        dao::RaiseJetError(jet::DatabaseDamaged);
    for (const dao::PartlyReadRow& row : partlyRead)
        list.add(partlyReadRow(oldDb, row));
    result.unreadListed = listUnreadRows(oldDb, stored, list);
    result.partlyRead = partlyRead;
    list.finish();
    result.listed = !list.isEmpty();
    carryNumbersGiven(oldDb, newDb);
    newDb->CommitTrans();
    oldDb->Close();
    newDb->Close();
    return result;
}

// Reads the old file; one that turns out damaged, or holds SQL of its own (which the layer does
// not open), is read through what can be salvaged of it: its stored rows, into the program's
// own tables. Failures other than the file's own reach the caller.
Transferred transferAll(const ImportFiles& files, FrmRestavo& window)
{
    try {
        return transferFrom(files.live, files, window);
    } catch (const TransferFailure& failure) {
        if (!damaged(failure)) throw;
    } catch (const VbError& e) {
        if (e.number() != jet::DatabaseDamaged && e.number() != jet::UnrecognizedFormat) throw;
    }
    dao::CloseAllDatabases();
    const StoredRows stored = storedRows(files.live);
    const dao::SalvageReport salvaged = salvage(files, window);
    Transferred result = transferFrom(files.salvaged, files, window, salvaged.partlyRead, stored);
    dbfiles::RemoveTemporary(files.salvaged);
    result.unreadableRows = salvaged.unreadableRows;
    result.salvagedRows = salvaged.rowsRead;
    result.salvagedTables = salvaged.tablesFound;
    result.stored = stored;
    return result;
}

// An earlier import's MIRVODAT3.mdb and list take the first number free for both; each is
// renamed only onto a free name.
void keepEarlierImport(const ImportFiles& files)
{
    ImportState& run = ImportRun();
    run.EarlierKeptAs.clear();
    run.EarlierListKeptAs.clear();
    const bool kept = QFileInfo::exists(files.kept), listed = QFileInfo::exists(files.list);
    if (!kept && !listed) return;
    const int number =
        FirstFreeNumber([](int n) { return QStringList{AppFolder() + keptName(n), AppFolder() + listName(n)}; });
    if (kept) {
        dbfiles::RenameAsNew(files.kept, AppFolder() + keptName(number));
        run.EarlierKeptAs = keptName(number);
    }
    if (listed) {
        dbfiles::RenameAsNew(files.list, AppFolder() + listName(number));
        run.EarlierListKeptAs = listName(number);
    }
}

// An earlier import's files are kept aside; MIRVODAT3.mdb becomes the live file as it is (a
// second name for it, or a copy where the folder allows none), with the list of this import
// beside it; then the new file takes the live name. Each step is one rename.
void swapIn(const ImportFiles& files, bool listed)
{
    keepEarlierImport(files);
    dbfiles::RemoveTemporary(files.keptLink);
    if (::link(QFile::encodeName(files.live).constData(), QFile::encodeName(files.keptLink).constData()) == 0)
        dbfiles::RenameOver(files.keptLink, files.kept);
    else
        dbfiles::ReplaceWithCopy(files.live, files.kept, {}, QStringLiteral("keep"));
    if (listed) dbfiles::RenameAsNew(files.builtList, files.list);
    dbfiles::RenameOver(files.built, files.live);
    dbfiles::RemoveSideFiles(files.built);
}

void petsBoxes(const Transferred& t)
{
    ImportState& run = ImportRun();
    if (t.pets.read == 0) {
        showBox(QStringLiteral("No hay datos en la identificación."), vb::Information | vb::OKOnly,
                QStringLiteral("Transferencia de datos"));
    } else {
        if (run.PetsTransferred == 0 && run.NotesTransferred == 0)
            showBox(QStringLiteral("No hay mascotas ni historiales que transferir."), vb::Critical | vb::OKOnly,
                    QStringLiteral("Importación de datos de Historias."));
        else
            showBox(QStringLiteral("Transferencia exitosa de ") + QString::number(run.PetsTransferred) +
                        QStringLiteral(" mascotasy ") + QString::number(run.NotesTransferred) +
                        QStringLiteral(" historiales."),
                    vb::Information | vb::OKOnly);
        if (run.BadDateCount > 0)
            showBox(QStringLiteral("Se detectaron ") + QString::number(run.BadDateCount) +
                        QStringLiteral(" errores en la fecha de la historia. ") + CrLf +
                        QStringLiteral("Se aplicó la fecha predeterminada (01/01/1980) a los historiales cOn Error."),
                    vb::Critical | vb::OKOnly);
    }
}

void agendaBox(const Transferred& t)
{
    if (t.agenda.read == 0)
        showBox(QStringLiteral("No hay datos en la Agenda."), vb::Information | vb::OKOnly);
    else
        showBox(QStringLiteral("Importación Exitosa de la Agenda."), vb::Information | vb::OKOnly);
}

// "1 mascota no pudo leerse." / "2 mascotas no pudieron leerse." ... for each table with a
// count: pets, notes, days of the agenda.
QStringList countedLines(const std::array<int, 3>& counts, const QString& what)
{
    static const std::array<std::pair<QString, QString>, 3> names{
        {{QStringLiteral("mascota"), QStringLiteral("mascotas")},
         {QStringLiteral("historial"), QStringLiteral("historiales")},
         {QStringLiteral("día de la agenda"), QStringLiteral("días de la agenda")}}};
    QStringList lines;
    for (size_t table = 0; table < counts.size(); ++table) {
        const int count = counts[table];
        if (count == 1) lines << QStringLiteral("1 %1 no pudo %2").arg(names[table].first, what);
        if (count > 1) lines << QStringLiteral("%1 %2 no pudieron %3").arg(count).arg(names[table].second, what);
    }
    return lines;
}

// What the new file lacks and where it is; where an earlier import's files went.
void leftBehindBox()
{
    const ImportState& run = ImportRun();
    const QStringList partly = countedLines({run.PetsPartlyRead, run.NotesPartlyRead, run.DaysPartlyRead},
                                            QStringLiteral("leerse en todos sus campos."));
    QStringList lines = countedLines({run.PetsLeftOut, run.NotesLeftOut, run.DaysLeftOut},
                                     QStringLiteral("guardarse en la nueva base de datos.")) +
                        partly;
    if (run.PetsRenamed.size() == 1)
        lines << QStringLiteral("1 mascota con el nombre de otra se guardó aparte como \"%1\".").arg(run.PetsRenamed[0]);
    if (run.PetsRenamed.size() > 1)
        lines << QStringLiteral("%1 mascotas con el nombre de otra se guardaron aparte, con el nombre marcado: \"%2\"%3.")
                     .arg(run.PetsRenamed.size())
                     .arg(run.PetsRenamed.mid(0, 3).join(QStringLiteral("\", \"")),
                          run.PetsRenamed.size() > 3 ? QStringLiteral(" ...") : QString());
    if (run.UnreadableRows || run.PetsUnread > 0 || run.NotesUnread > 0 || run.DaysUnread > 0)
        lines << QStringLiteral("Una parte de la base de datos dañada no pudo leerse.")
              << countedLines({run.PetsUnread, run.NotesUnread, run.DaysUnread}, QStringLiteral("leerse."));
    if (run.RowsListed)
        lines << (partly.isEmpty() ? QStringLiteral("La lista de lo que no se guardó está en \"")
                                   : QStringLiteral("La lista de lo que no se guardó o se guardó sin algún campo está "
                                                    "en \"")) +
                     listName(1) + QStringLiteral("\".");
    if (lines.isEmpty() && run.EarlierKeptAs.isEmpty() && run.EarlierListKeptAs.isEmpty()) return;
    lines << QStringLiteral("Los datos originales se conservan completos en MIRVODAT3.mdb.");
    if (!run.EarlierKeptAs.isEmpty())
        lines << QStringLiteral("El MIRVODAT3.mdb de la importación anterior se conserva como ") + run.EarlierKeptAs +
                     u'.';
    if (!run.EarlierListKeptAs.isEmpty())
        lines << QStringLiteral("La lista de la importación anterior se conserva como \"") + run.EarlierListKeptAs +
                     QStringLiteral("\".");
    showBox(lines.join(CrLf), vb::Exclamation | vb::OKOnly, ToolsTitle);
}

void record(const Transferred& t)
{
    ImportState& run = ImportRun();
    run.PetsTransferred = t.pets.added;
    run.NotesTransferred = t.notes.added;
    run.BadDateCount = t.notes.badDates;
    run.NoteCounter += t.notes.added;
    run.PetsLeftOut = t.pets.leftBehind;
    run.PetsRenamed.clear();
    for (const RenamedPet& pet : t.pets.renamed)
        run.PetsRenamed << pet.newName;
    run.NotesLeftOut = t.notes.leftBehind;
    run.DaysLeftOut = t.agenda.leftBehind;
    run.PetsUnread = std::max(unread(t.stored.pets, t.pets.read), t.unreadListed[0]);
    run.NotesUnread = std::max(unread(t.stored.notes, t.notes.read), t.unreadListed[1]);
    run.DaysUnread = std::max(unread(t.stored.days, t.agenda.read), t.unreadListed[2]);
    run.UnreadableRows = t.unreadableRows;
    run.ReadRowByRow = t.salvagedRows >= 0;
    run.RowsListed = t.listed;
    const auto partlyRead = [&t](const char* table) {
        return int(std::count_if(t.partlyRead.begin(), t.partlyRead.end(),
                                 [table](const dao::PartlyReadRow& row) { return row.table == QLatin1String(table); }));
    };
    run.PetsPartlyRead = partlyRead("Identificacion");
    run.NotesPartlyRead = partlyRead("Historias");
    run.DaysPartlyRead = partlyRead("Agenda");
}

// The box of a failure that ends the import; true when the program is to end then (the
// openers of the recordsets and the agenda end it).
bool reportTransferFailure(const TransferFailure& failure)
{
    SetDefaultPointer();
    const bool agenda = failure.step == QLatin1String("TransferAgenda");
    if (!failure.step.isEmpty() && !agenda) {
        showBox(QStringLiteral("Error en: frmImport/") + failure.step + QStringLiteral("()"),
                vb::Critical | vb::OKOnly);
        return true;
    }
    showBox(QStringLiteral("Error: ") + failure.error.description() + QStringLiteral(" en: ") + failure.subject,
            vb::Critical | vb::OKOnly);
    return agenda;
}
} // namespace

void CheckHistTField(const dao::DatabasePtr& oldDb)
{
    try {
        bool present = false;
        for (const dao::Field& field : oldDb->TableDefs(QStringLiteral("Historias"))->Fields())
            if (field.Name == QLatin1String("HistoriaT")) {
                present = true;
                break;
            }
        ImportRun().HistTPresent = present;
    } catch (const VbError& e) {
        ShowError(QStringLiteral("modImport/CheckHistTField"), e.number(),
                  e.description() + QStringLiteral(". Error al buscar campo en base de datos."));
    }
}

void SetHoldTakenHookForTests(std::function<void()> hook) { holdTakenHook() = std::move(hook); }

void RemoveImportLeftovers()
{
    const ImportFiles files;
    dbfiles::RemoveLeftoverTemporaries(files.live);
    dbfiles::RemoveLeftoverTemporaries(files.kept);
}

void RepairByImport(FrmRestavo& window)
{
    const ImportFiles files;
    if (!FileExists(files.live)) {
        showBox(QStringLiteral("La base de datos [MIRVODAT.mdb] no existe."), vb::Exclamation | vb::OKOnly);
        return;
    }
    PointerGuard pointer;
    SetHourglass();
    // Mirvo stays out of the file from here to the end; the file itself is only read.
    dao::FileHoldPtr hold;
    try {
        hold = dao::HoldFile(files.live);
    } catch (const VbError&) {
        importFailedBox();
        return;
    }
    RemoveImportLeftovers();
    if (holdTakenHook()) holdTakenHook()();
    // Another workstation may have taken the file away before the hold.
    if (!FileExists(files.live)) {
        SetDefaultPointer();
        showBox(QStringLiteral("La base de datos no existe.") + CrLf + QStringLiteral("Se cancela la importación."),
                vb::Exclamation | vb::OKOnly);
        return;
    }
    try {
        dao::DatabasePtr oldDb = dao::OpenDatabase(files.live, true, true);
        CheckHistTField(oldDb);
        oldDb->Close();
    } catch (const VbError&) { // not even opened: the transfer tells
    }

    Transferred transferred;
    try {
        transferred = transferAll(files, window);
    } catch (const TransferFailure& failure) {
        dao::CloseAllDatabases();
        if (reportTransferFailure(failure)) {
            EndProgramNow();
            return;
        }
        files.removeTemporaries();
        importFailedBox();
        return;
    } catch (const VbError&) {
        dao::CloseAllDatabases();
        files.removeTemporaries();
        importFailedBox();
        return;
    } catch (const ImportCancelled&) {
        dao::CloseAllDatabases();
        files.removeTemporaries();
        SetDefaultPointer();
        showBox(QStringLiteral("Se cancela la importación."), vb::Exclamation | vb::OKOnly);
        return;
    }
    // A file of other tables is no database of the program's: nothing to import.
    if (transferred.salvagedTables == 0) {
        files.removeTemporaries();
        SetDefaultPointer();
        showBox(QStringLiteral("La base de datos [MIRVODAT.MDB] no tiene las tablas de Mirvo: no hay datos que importar."),
                vb::Exclamation | vb::OKOnly, ToolsTitle);
        return;
    }
    // A damaged file of which not one row could be read gives no new database.
    if (transferred.salvagedRows == 0 && transferred.unreadableRows) {
        files.removeTemporaries();
        importFailedBox();
        return;
    }
    record(transferred);
    SetDefaultPointer();
    petsBoxes(transferred);
    if (transferred.agendaFailure) {
        reportTransferFailure(*transferred.agendaFailure);
        EndProgramNow();
        return;
    }
    agendaBox(transferred);
    SetHourglass();
    try {
        dao::CheckDatabase(files.built);
        swapIn(files, transferred.listed);
    } catch (const VbError&) {
        files.removeTemporaries();
        importFailedBox();
        return;
    }
    hold.reset();
    SetDefaultPointer();
    leftBehindBox();
    showBox(QStringLiteral("Reparación por importación completa."), vb::Exclamation | vb::OKOnly, ToolsTitle);
}

} // namespace restavo
