// Two lists of the main window: the notes on view copied to the clipboard as a tab-separated
// list of the period (picture button of the notes view), and the owners directory, a table of
// the pets with an owner in a new document ("Reporte" of the pet search panel).
//
// Both read the rows of a record view without moving it row by row on screen: a list of
// thousands of notes would otherwise load every note into the boxes. The view ends where a
// user walking it would leave it (the last note, the first pet).
#include "records/frmhistoria.h"
#include "records/ownersdirectory.h"
#include "recordstore/notedatelist.h"

#include "core/agetext.h"
#include "core/documents.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSet>

namespace {
const QString kTitle = QStringLiteral("Mirvo");
const QString kCrLf = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');
const QChar kQuote = QLatin1Char('"');
const QString kCopyReport = QStringLiteral("frmHistoria/CopyReport");
const QString kCopyBirthDay = QStringLiteral("frmHistoria/cmdCopyBirthDay");

QString textOf(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

// ---- Notes list ----

struct NoteCells {
    qlonglong pet = 0;
    QString date, time, diagnosis, treatment;
};

// What the notes view's header shows for a pet.
struct PetCells {
    QString name, age, owner;
};

// The header texts of the given pets, read a few hundred at a time.
QHash<qlonglong, PetCells> petHeaders(const dao::DatabasePtr& db, const QList<qlonglong>& ids)
{
    constexpr int kBatch = 500;
    QHash<qlonglong, PetCells> pets;
    for (int at = 0; at < ids.size(); at += kBatch) {
        QVariantList values;
        QStringList marks;
        for (qlonglong id : ids.mid(at, kBatch)) {
            values << id;
            marks << QStringLiteral("?");
        }
        const dao::RecordsetPtr rs =
            db->OpenRecordset(QStringLiteral("SELECT IDPac, Mascotas, BirthDate, Propietario FROM Identificacion "
                                             "WHERE IDPac IN (") +
                                  marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                              dao::dbOpenSnapshot, 0, values);
        for (; !rs->IsEOF(); rs->MoveNext())
            pets.insert(rs->Value(0).toLongLong(), {textOf(rs->Value(1)), AgeText(rs->Value(2)), textOf(rs->Value(3))});
        rs->Close();
    }
    return pets;
}

const QString kClipboardBusy = QStringLiteral("El PORTAPAPELES está ocupado haciendo otra tarea.\r\n"
                                              "¿Deseas que vuelva a intentar pasar los datos?");

// Runs one clipboard step until it works or the user gives up (false).
bool clipboardStep(const std::function<void()>& step)
{
    for (;;) {
        try {
            step();
            return true;
        } catch (...) {
        }
        if (MsgBox(kClipboardBusy, vb::RetryCancel | vb::Question, kTitle) != vb::Retry) return false;
        DoEvents();
    }
}

// ---- Owners directory ----

// A field as one table cell: its line breaks stay inside the cell and a tab, which would
// start the next cell, becomes a blank.
QString cellText(const QVariant& value)
{
    QString text = textOf(value);
    text.replace(kCrLf, QString(QChar(0x2028)));
    text.replace(QLatin1Char('\r'), QChar(0x2028));
    text.replace(QLatin1Char('\n'), QChar(0x2028));
    text.replace(kTab, QLatin1Char(' '));
    return text;
}
} // namespace

void FrmHistoria::buildListCommands()
{
    connect(cmdRHist, &QPushButton::clicked, this, &FrmHistoria::cmdRHist_Click);
    connect(cmdReportEmail, &QPushButton::clicked, this, &FrmHistoria::cmdReportEmail_Click);
}

// ---- Notes list ----

void FrmHistoria::cmdRHist_Click() { CopyReport(); }

QString FrmHistoria::periodListText()
{
    QList<NoteCells> notes;
    QList<qlonglong> petIds;
    QSet<qlonglong> seen;
    // The notes with no date or time that reads as one come last, as the date list has them.
    const notedates::RowWalk shownNotes = [this](const auto& visit) { datHist->forEachRowQuietly(visit); };
    notedates::ForEachInListOrder(shownNotes, [&](const dao::Recordset& note, bool) {
        const NoteCells cells{note.Value(QStringLiteral("IDPac")).toLongLong(),
                              bound::FormatDateValue(note.Value(QStringLiteral("FechaDeLaHistoria"))),
                              textOf(note.Value(QStringLiteral("HoraDeLaHistoria"))),
                              textOf(note.Value(QStringLiteral("Diagnostico"))),
                              textOf(note.Value(QStringLiteral("Tratamiento")))};
        notes << cells;
        if (!seen.contains(cells.pet)) {
            seen.insert(cells.pet);
            petIds << cells.pet;
        }
    });
    const QHash<qlonglong, PetCells> pets = petHeaders(Prog().MainDb, petIds);

    const ProgramState& p = Prog();
    const QString indent = QString(kTab) + kTab;
    QStringList lines{indent + QStringLiteral("CONSULTA VETERINARIA"),
                      indent + QStringLiteral("Fecha Inicial: ") + p.FindDateFrom + kTab + QStringLiteral("Fecha Final: ") +
                          kTab + p.FindDateTo,
                      indent + QStringLiteral("N° Consultas en el periodo:  ") + lblNumHist->text(),
                      QStringLiteral("Mascota\tEdad\tPropietario\tFecha de consulta\tDx Ppal\tTratamiento")};
    lines.reserve(notes.size() + 6);
    for (const NoteCells& note : notes) {
        const PetCells pet = pets.value(note.pet);
        lines << pet.name + kTab + pet.age + kTab + pet.owner + kTab + note.date + QStringLiteral("  ") + note.time +
                     kTab + kQuote + note.diagnosis + kQuote + kTab + kQuote + note.treatment + kQuote;
    }
    lines << QString() << QString();
    return lines.join(kCrLf);
}

void FrmHistoria::CopyReport()
{
    if (!SettlePending()) return;
    QString text;
    std::exception_ptr failure;
    {
        PointerGuard pointer;
        SetHourglass();
        try {
            const dao::RecordsetPtr rs = datHist->Recordset();
            if (!rs || (rs->IsBOF() && rs->IsEOF())) return;
            text = periodListText();
            rs->MoveLast();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        ShowCaughtError(kCopyReport, failure);
        return;
    }
    // A busy clipboard is asked about step by step: Retry repeats the step that failed only.
    for (const std::function<void()>& step : {std::function<void()>([] { Clipboard::Clear(); }),
                                              std::function<void()>([] { DoEvents(); }),
                                              std::function<void()>([&] { Clipboard::SetText(text); })})
        if (!clipboardStep(step)) return;
    MsgBox(QStringLiteral("El Reporte se encuentra en el PORTAPAPELES, y puede pegarlo\r\n"
                          "en Word o en Excel. Active la aplicación Word o Excel y use \r\n"
                          "las teclas [Control] [v], o elija [pegar] en el menú [Edición]"),
           vb::OKOnly, kTitle);
}

// ---- Owners directory ----

void FrmHistoria::cmdReportEmail_Click() { cmdCopyBirthDay(); }

QString FrmHistoria::ownersDirectoryText()
{
    QStringList lines{QStringLiteral("Propietario\tTeléfonos\tDomicilio\tMascota")};
    const auto addRow = [&](const dao::Recordset& pet) {
        const QStringList cells{cellText(pet.Value(QStringLiteral("Propietario"))),
                                cellText(pet.Value(QStringLiteral("Tel"))),
                                cellText(pet.Value(QStringLiteral("Domicilio"))),
                                cellText(pet.Value(QStringLiteral("Mascotas")))};
        lines << cells.join(kTab);
    };
    // The pets view's own statement, its four fields alone, read in one pass in the view's
    // order; walking the view would read each pet's whole row by its key.
    const dao::SqlQuery& source = datID->RecordSourceQuery();
    const QString allFields = QStringLiteral("SELECT * FROM ");
    if (!source.sql.startsWith(allFields)) {
        datID->forEachRowQuietly(addRow);
        return lines.join(kCrLf);
    }
    const dao::RecordsetPtr pets = Prog().MainDb->OpenRecordset(
        QStringLiteral("SELECT Propietario, Tel, Domicilio, Mascotas FROM ") + source.sql.mid(allFields.size()),
        dao::dbOpenSnapshot, 0, source.values);
    lines.reserve(pets->RecordCount() + 1);
    for (; !pets->IsEOF(); pets->MoveNext())
        addRow(*pets);
    pets->Close();
    return lines.join(kCrLf);
}

void TypeOwnersDirectory(WordDocument& document, const QString& table)
{
    document.endKey();
    document.setFontSize(12);
    document.setBold(true);
    document.setFontName(QStringLiteral("Arial"));
    document.typeText(QStringLiteral("Mirvo - Reporte"));
    document.typeParagraph();
    document.setFontName(QStringLiteral("Times New Roman"));
    document.setFontSize(10);
    document.setBold(false);
    document.convertToTable(document.insertAtEnd(table), tablelook::GridWithHeader);
}

void FrmHistoria::cmdCopyBirthDay()
{
    std::exception_ptr failure;
    QString notOpened; // written whole, but the desktop has no program for it
    {
        PointerGuard pointer;
        SetHourglass();
        try {
            // The pets with an owner, through the panel's own search.
            comboSpecialSearchID->setEditText(QStringLiteral("Propietario"));
            comboSpecialSearchID_Click();
            cmdWithData_Click();
            cmdSpecialSearchName_Click();
            WriteOutputDocument(QStringLiteral("Directorio"), [&](WordDocument& document) {
                const QString table = ownersDirectoryText();
                if (const dao::RecordsetPtr rs = datID->Recordset(); rs && rs->HasCurrent()) rs->MoveFirst();
                TypeOwnersDirectory(document, table);
            });
        } catch (const DocumentNotOpened& e) {
            notOpened = e.path();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!notOpened.isEmpty()) MsgBox(DocumentNotOpenedText(notOpened), vb::Exclamation, kTitle);
    if (failure) ShowCaughtError(kCopyBirthDay, failure);
}
