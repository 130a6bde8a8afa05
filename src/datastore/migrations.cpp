/*
 * Adds fields and an index that the open clinical database may lack. CheckIDFields and
 * CheckHistFields compare field names and call their Create counterparts only when something is
 * missing. A newly created HistoriaT is then filled from Historia by ProcessHistTField, which
 * shows the progress window around CopyHistTField. Apart from EnsureNoteLookupIndex, these steps
 * catch VbError themselves and tell the user, so the caller goes on.
 */
#include "datastore/migrations.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "platform/db/dao.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"

#include <QProgressBar>

namespace {
using namespace dao;

// The open clinical database (error 91 when it is not open).
const DatabasePtr& mainDb()
{
    if (!Prog().MainDb) RaiseVbError(vberr::ObjectVariableNotSet);
    return Prog().MainDb;
}

// Field names of a table as its definition lists them, compared exactly (letter case
// included). Read from the definition: no row of the table is read.
QStringList fieldNamesOf(const QString& table)
{
    QStringList names;
    for (const Field& f : mainDb()->TableDefs(table)->Fields())
        names << f.Name;
    return names;
}

void report(const QString& location, const VbError& e, const QString& tail)
{
    ShowError(location, e.number(), e.description() + tail);
}

const QString kSearchTail = QStringLiteral(". Error al buscar campo en base de datos.");
const QString kCreateTail = QStringLiteral(". Error al crear campo en base de datos.");

void appendMissing(const TableDefPtr& table, const QStringList& existing, const QString& name, int type, int size)
{
    // Compares with the list taken before any field was added, so one name must not be passed
    // twice with the same list.
    if (existing.contains(name)) return;
    Field f = table->CreateField(name, type, size);
    // Set before the field is appended; a Jet text field otherwise refuses empty strings.
    f.AllowZeroLength = true;
    table->AppendField(f);
}
} // namespace

// Fields are tested one by one, so a table that already has Foto gets only Aviso.
void CreateIDFields()
{
    try {
        TableDefPtr table = mainDb()->TableDefs(QStringLiteral("Identificacion"));
        const QStringList existing = fieldNamesOf(QStringLiteral("Identificacion"));
        appendMissing(table, existing, QStringLiteral("Foto"), dbText, 50);
        appendMissing(table, existing, QStringLiteral("Aviso"), dbText, 210);
    } catch (const VbError& e) {
        report(QStringLiteral("modDB/CreateIDFields"), e, kCreateTail);
    }
}

void CheckIDFields()
{
    try {
        const QStringList names = fieldNamesOf(QStringLiteral("Identificacion"));
        // The usual case: nothing to add, and the pointer is left alone.
        if (names.contains(QStringLiteral("Foto")) && names.contains(QStringLiteral("Aviso"))) return;
        {
            PointerGuard pointer;
            SetHourglass();
            CreateIDFields();
        }
        DoEvents();
    } catch (const VbError& e) {
        SetDefaultPointer();
        report(QStringLiteral("modDB/CheckIDFields"), e, kSearchTail);
    }
}

// Returns true only when this call added HistoriaT; adding Imagenes alone gives false, as there is
// nothing to copy.
bool CreateHistFields()
{
    bool addedText = false;
    try {
        TableDefPtr table = mainDb()->TableDefs(QStringLiteral("Historias"));
        const QStringList existing = fieldNamesOf(QStringLiteral("Historias"));
        if (!existing.contains(QStringLiteral("HistoriaT"))) {
            appendMissing(table, existing, QStringLiteral("HistoriaT"), dbMemo, 0);
            // Set as soon as HistoriaT exists, so the result stays true and the copy still runs
            // even if adding Imagenes then fails.
            addedText = true;
        }
        appendMissing(table, existing, QStringLiteral("Imagenes"), dbMemo, 0);
    } catch (const VbError& e) {
        report(QStringLiteral("modDB/CreateHistFields"), e, kCreateTail);
    }
    return addedText;
}

void CheckHistFields()
{
    try {
        const QStringList names = fieldNamesOf(QStringLiteral("Historias"));
        if (names.contains(QStringLiteral("HistoriaT")) && names.contains(QStringLiteral("Imagenes"))) return;
        {
            PointerGuard pointer;
            SetHourglass();
            // The copy runs only for a column just created. Running it on one already in use would
            // overwrite its contents with Historia.
            if (CreateHistFields()) ProcessHistTField();
        }
        DoEvents();
    } catch (const VbError& e) {
        SetDefaultPointer();
        report(QStringLiteral("modDB/CheckHistFields"), e, kSearchTail);
    }
}

void ProcessHistTField()
{
    PointerGuard pointer;
    try {
        SetHourglass();
        // Removes a progress window left from another operation, so that the new one starts with
        // this text.
        UnloadProgressWindow();
        Prog().ProgressText = QStringLiteral("Procesando datos...");
        FrmSowProcess* window = ShowProgressWindow();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        window->show();
        DoEvents();
        CopyHistTField();
        // Asks for the window again instead of using the earlier pointer, because it may have been
        // closed while events were processed.
        if (FrmSowProcess* w = ProgressWindow()) {
            w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        }
        DoEvents();
        UnloadProgressWindow();
    } catch (const VbError& e) {
        report(QStringLiteral("modDB/ProcessHistTField"), e, kSearchTail);
        UnloadProgressWindow();
    }
}

void CopyHistTField()
{
    try {
        RecordsetPtr rs = mainDb()->OpenRecordset(QStringLiteral("SELECT * FROM Historias"), dbOpenDynaset);
        // An empty table ends here, so MoveLast finds a record and n is at least 1 in the division
        // below.
        if (rs->IsBOF() && rs->IsEOF()) {
            rs->Close();
            return;
        }
        rs->MoveLast();
        const int n = rs->RecordCount();
        // The window is optional: the copy also works when none is shown.
        if (FrmSowProcess* w = ProgressWindow()) w->ProgressBar->setValue(0);
        DoEvents();
        rs->MoveFirst();
        int i = 0;
        while (!rs->IsEOF()) {
            rs->Edit();
            const QVariant text = rs->Value(QStringLiteral("Historia"));
            // A Null note is not copied, which leaves its new field as it was created.
            if (!IsNull(text)) rs->SetValue(QStringLiteral("HistoriaT"), text);
            rs->Update();
            ++i;
            // Row 1 of 3 gives 33 and the last row gives 100; the wider type keeps the product
            // from overflowing.
            int percent = int(qint64(i) * 100 / n);
            ShowProgress(percent);
            rs->MoveNext();
        }
        rs->Close();
        DoEvents();
    } catch (const VbError& e) {
        report(QStringLiteral("modDB/CopyHistTField"), e, QStringLiteral(". Error al copiar datos."));
    }
}

void RepairColorField()
{
    try {
        // Stays at -1 when there is no Color field, which the size test below treats as nothing to
        // do.
        int colorSize = -1;
        for (const Field& f : mainDb()->TableDefs(QStringLiteral("Identificacion"))->Fields()) {
            if (f.Name == QStringLiteral("Color")) {
                colorSize = f.Size;
                break;
            }
        }
        // Only the 10-character field is widened. Once it holds 15, later calls return here
        // without altering the table.
        if (colorSize != 10) return;
        mainDb()->Execute(QStringLiteral("ALTER TABLE Identificacion ALTER COLUMN Color TEXT(15)"), dbFailOnError);
        // The definition is fetched after the ALTER, so the settings are applied to the changed
        // table.
        TableDefPtr table = mainDb()->TableDefs(QStringLiteral("Identificacion"));
        for (const char* name : {"Especie", "Raza", "Color", "Peso"})
            table->SetAllowZeroLength(QString::fromLatin1(name), true);
    } catch (const VbError&) {
        Prog().MessageText = QStringLiteral("Existe error al reparar el campo de otros datos.");
        MsgBox(Prog().MessageText, vb::Information | vb::OKOnly, QStringLiteral("Mirvo"));
    }
}

// Returns quietly when the database is not open, where mainDb() would raise error 91. There is no
// handler, so an error while creating the index reaches the caller.
void EnsureNoteLookupIndex()
{
    if (!Prog().MainDb || !Prog().MainDb->IsOpen()) return;
    PointerGuard pointer;
    SetHourglass();
    Prog().MainDb->EnsureLookupIndex(QStringLiteral("Historias"), QStringLiteral("IDPac"));
}
