// The appointments window's outputs: a day's list printed (key Imprimir of either panel), the
// day's list with the owners' telephones as a document for the word processor (the document
// keys of either panel), and the month the search panel holds as one document (the month
// group's document key).
#include "agenda/frmagenda.h"

#include "agenda/agendabook.h"
#include "core/documents.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/db/dao.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/printer.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/statushints.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("Mirvo");
const QString kCrLf = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');
// Both documents report their failures under the month report's name.
const QString kReportLocation = QStringLiteral("frmAgenda/cmdCopyAgenda");
// The printed lines start at this character column.
constexpr int kPrintColumn = 12;

QStringList itemsOf(const SimpleCombo* list)
{
    QStringList items;
    for (int i = 0; i < list->ListCount(); ++i)
        items << list->List(i);
    return items;
}

// The program's name and the list's heading, as the day's documents start.
void typeHeading(WordDocument& document, const QString& title, int paragraphs)
{
    document.endKey();
    document.setFontSize(14);
    document.setBold(true);
    document.setFontName(QStringLiteral("Arial"));
    document.typeText(title);
    for (int i = 0; i < paragraphs; ++i)
        document.typeParagraph();
    document.setFontName(QStringLiteral("Times New Roman"));
}

void endHeading(WordDocument& document, int paragraphs)
{
    document.setFontSize(12);
    document.setBold(false);
    for (int i = 0; i < paragraphs; ++i)
        document.typeParagraph();
}
} // namespace

void FrmAgenda::buildPrintCommands()
{
    connect(cmdPrintDates, &QPushButton::clicked, this,
            [this] { PrintCitas(lblMainDate->text(), cboCitasAplicadas); });
    connect(cmdPrintDates2, &QPushButton::clicked, this, [this] { PrintCitas(datAgenda->Caption(), cboDepurarCitas); });
    connect(cmdCopy2WordCitas, &QPushButton::clicked, this,
            [this] { CopyCitas2Word(cboCitasAplicadas, lblMainDate->text()); });
    // The search panel's list belongs to the row shown there: its date heads the document.
    connect(cmdCopy2WordCitas2, &QPushButton::clicked, this,
            [this] { CopyCitas2Word(cboDepurarCitas, datAgenda->Caption()); });
    connect(cmdCopyAgenda, &QPushButton::clicked, this, &FrmAgenda::cmdCopyAgenda_Click);
    m_hints->add({
        {"cmdCopyAgenda", " Abre Word de Microsoft y pasa el reporte de mes elegido"},
        {"cmdPrintDates", " Imprime las citas mostradas."},
        {"cmdPrintDates2", " Imprime las citas mostradas."},
    });
}

// ---- Printing ----

void FrmAgenda::PrintCitas(const QString& dateText, SimpleCombo* list)
{
    PointerGuard pointer;
    SetHourglass();
    try {
        if (!Prog().DirectPrint) {
            PrinterDialogRequest setup = Printer().setupRequest();
            ShowPrinterDialog(setup, true);
            Printer().applySetup(setup);
        }
        cmdPrintDates->setEnabled(false);
        cmdPrintDates2->setEnabled(false);
        VbPrinter& printer = Printer();
        printer.setFont(QStringLiteral("Times New Roman"), 14, true);
        printer.print();
        printer.print(QStringLiteral("Mirvo"), kPrintColumn);
        printer.setFont(QStringLiteral("Courier New"), 12, true);
        printer.print();
        printer.print(QStringLiteral("Las citas del día: ") + dateText, kPrintColumn);
        printer.print();
        for (const QString& item : itemsOf(list))
            printer.print(item, kPrintColumn);
        printer.endDoc();
    } catch (const VbError& e) {
        // A failed job is dropped whole; a cancelled dialog ends the command silently.
        try {
            Printer().killDoc();
        } catch (...) {
        }
        if (e.number() != 32755) {
            SetDefaultPointer();
            MsgBox(QStringLiteral("Error al imprimir. Revise su impresora.") + kCrLf + e.description(),
                   vb::Critical | vb::OKOnly, kTitle);
        }
    }
    // Both keys are usable again, the job done, refused or failed.
    cmdPrintDates->setEnabled(true);
    cmdPrintDates2->setEnabled(true);
}

// ---- Documents ----

QString FrmAgenda::GetPetPhones(const QString& petName)
{
    // The name is bound: a pet named "O'Brien" is found like any other.
    const dao::RecordsetPtr rs =
        Prog().MainDb->OpenRecordset(QStringLiteral("SELECT Tel FROM Identificacion WHERE Mascotas = ?"),
                                     dao::dbOpenSnapshot, 0, {petName});
    QString phones;
    if (rs->HasCurrent()) {
        const QVariant tel = rs->Value(0);
        phones = tel.isNull() ? QString() : tel.toString();
        phones.replace(kCrLf, QStringLiteral("   *"));
    }
    rs->Close();
    return phones;
}

void FrmAgenda::CopyCitas2Word(SimpleCombo* list, const QString& dateText)
{
    PointerGuard pointer;
    SetHourglass();
    try {
        WriteOutputDocument(QStringLiteral("Citas"), [&](WordDocument& document) {
            typeHeading(document, QStringLiteral("Ventoral"), 1);
            document.typeText(QStringLiteral("Las citas del día: ") + dateText);
            endHeading(document, 1);
            QString table = QStringLiteral("Hora y nombre\tTeléfonos") + kCrLf;
            for (const QString& item : itemsOf(list))
                table += item + kTab + GetPetPhones(item.mid(7)) + kCrLf;
            document.convertToTable(document.insertAtEnd(table), tablelook::RuledWithHeader);
        });
    } catch (...) {
        SetDefaultPointer();
        ShowCaughtError(kReportLocation, std::current_exception());
    }
}

void FrmAgenda::cmdCopyAgenda_Click()
{
    PointerGuard pointer;
    SetHourglass();
    try {
        WriteOutputDocument(QStringLiteral("Agenda"), [&](WordDocument& document) {
            typeHeading(document, QStringLiteral("Mirvo"), 2);
            document.typeText(QStringLiteral("Reporte de la Agenda del Mes de ") + cboMes->currentText());
            endHeading(document, 3);
            // The rows are read where they stand, none shown on the way: nothing else can run
            // in the window (a purge, a search) while its month is being walked.
            QString table = QStringLiteral("Fecha\tHora y nombre");
            datAgenda->forEachRowQuietly([&](const dao::Recordset& day) {
                QString block = day.Value(QStringLiteral("Fecha")).toDate().toString(QStringLiteral("dd/MM/yyyy"));
                for (const QString& line : agenda::CitaLines(day.Value(QStringLiteral("Citas"))))
                    block += kTab + line + kCrLf;
                table += kCrLf + block;
            });
            if (const dao::RecordsetPtr days = datAgenda->Recordset(); days && days->HasCurrent()) days->MoveFirst();
            document.convertToTable(document.insertAtEnd(table), tablelook::Grid);
        });
    } catch (...) {
        SetDefaultPointer();
        ShowCaughtError(kReportLocation, std::current_exception());
    }
}
