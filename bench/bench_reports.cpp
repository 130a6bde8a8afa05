// mirvo-bench reports: the clinical report of all the notes of one pet on the clinical database
// of the db benchmark (full: 100,000 pets and 1,000,000 notes), that pet given 300 notes of
// rich text (3 to 10 KB of RTF each).
//
//   build: "Todos" in the report view, the report of all 300 notes written into the report box.
//          Reference: the RTF reader loading one RTF file holding the same report (its text and
//          formatting) into a QTextDocument.
//   print: "Imprimir" (no dialog) printing that report into a PDF file. Reference:
//          QTextDocument::print of the reference's document into another PDF file.
// Each side's best of three alternating runs.
#include "bench/bench.h"

#include "core/globals.h"
#include "platform/db/dao.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/printer.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/rtfreader.h"
#include "records/frmhistoria.h"
#include "tests/support/mainwindowaccess.h"
#include "records/programrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextDocument>
#include <cstdio>
#include <memory>

namespace {
constexpr int kNotes = 300;
constexpr int kRuns = 3;

// The current pet's notes become the benchmark's 300 (once: they stay in its program folder).
void giveNotes(long pet)
{
    dao::DatabasePtr db = Prog().MainDb;
    const dao::RecordsetPtr count = db->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Historias WHERE IDPac = ?"), dao::dbOpenSnapshot, 0, {qlonglong(pet)});
    if (count->Value(0).toInt() == kNotes) return;
    std::fprintf(stderr, "writing %d notes of pet %ld ...\n", kNotes, pet);
    const dao::RecordsetPtr last =
        db->OpenRecordset(QStringLiteral("SELECT MAX(IDHistoria) FROM Historias"), dao::dbOpenSnapshot);
    const qlonglong first = last->Value(0).toLongLong() + 1;
    db->BeginTrans();
    db->Execute(QStringLiteral("DELETE FROM Historias WHERE IDPac = ?"), 0, {qlonglong(pet)});
    QRandomGenerator random(21);
    for (int i = 0; i < kNotes; ++i) {
        const QByteArray rtf = bench::RtfNote(3000 + int(random.bounded(7000)), quint32(100 + i));
        QTextDocument plain;
        rtf::ReadRtf(rtf, &plain);
        db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, "
                                   "Historia, HistoriaT, Diagnostico, Tratamiento, NoDepurable, PrimeraVez) "
                                   "VALUES (?,?,?,?,?,?,?,?,False,False)"),
                    0,
                    {first + i, qlonglong(pet), QDate(2015, 1, 1).addDays(i * 11), QStringLiteral("10:30"),
                     rtf::RtfBytesToString(rtf), plain.toPlainText(), QStringLiteral("Otitis externa"),
                     QStringLiteral("Gotas óticas cada 12 horas durante 7 días")});
    }
    db->CommitTrans();
}

double best(double current, double candidate) { return std::min(current, candidate); }

int runReports(bench::Scale scale)
{
    bench::UnattendedBoxes boxes;
    bench::ContinuingWindows windows;
    SetBoxHost(&boxes);
    SetWindowRunner(&windows);
    const QString folder = bench::PreparedProgramFolder(scale, QStringLiteral("reports"), {});
    const QString oursPdf = folder + QStringLiteral("/ours.pdf");
    const QString referencePdf = folder + QStringLiteral("/reference.pdf");
    const QString reportFile = folder + QStringLiteral("/report.rtf");
    bench::UseProgramFolder(folder);
    SetPrinterRouteForTests(PrinterRoute::Pdf, oursPdf);
    bench::StartProgram();
    FrmHistoria* w = MainWindow();
    giveNotes(long(Inside(w)->datID->Recordset()->Value(QStringLiteral("IDPac")).toLongLong()));
    w->Toolbar_ButtonClick(QStringLiteral("Hist"));
    w->Toolbar_ButtonClick(QStringLiteral("Report"));
    Prog().DirectPrint = true;

    double buildOurs = 1e300, buildReference = 1e300, printOurs = 1e300, printReference = 1e300;
    std::unique_ptr<QTextDocument> reference;
    for (int run = 0; run < kRuns; ++run) {
        const auto buildOursOnce = [&] {
            buildOurs = best(buildOurs, bench::TimeMs([&] {
                                 Inside(w)->cmdRpAllHist->click();
                                 QCoreApplication::processEvents();
                             }));
            if (run == 0) {
                QFile file(reportFile);
                file.open(QIODevice::WriteOnly);
                file.write(rtf::RtfStringToBytes(Inside(w)->txtHistoriaRP->TextRTF()));
            }
        };
        const auto buildReferenceOnce = [&] {
            buildReference = best(buildReference, bench::TimeMs([&] {
                                      QFile file(reportFile);
                                      file.open(QIODevice::ReadOnly);
                                      reference = std::make_unique<QTextDocument>();
                                      rtf::ReadRtf(file.readAll(), reference.get());
                                  }));
        };
        // The reference reads the file ours writes in the first run.
        if (run % 2 == 0 || !reference) {
            buildOursOnce();
            buildReferenceOnce();
        } else {
            buildReferenceOnce();
            buildOursOnce();
        }

        const auto printOursOnce = [&] {
            printOurs = best(printOurs, bench::TimeMs([&] { Inside(w)->cmdPrintRp->click(); }));
        };
        const auto printReferenceOnce = [&] {
            printReference = best(printReference, bench::TimeMs([&] {
                                      QPrinter printer(QPrinter::HighResolution);
                                      printer.setOutputFormat(QPrinter::PdfFormat);
                                      printer.setOutputFileName(referencePdf);
                                      reference->print(&printer);
                                  }));
        };
        if (run % 2 == 0) {
            printOursOnce();
            printReferenceOnce();
        } else {
            printReferenceOnce();
            printOursOnce();
        }
    }
    std::fprintf(stderr, "report: %lld characters, RTF file %lld bytes; PDF %lld and %lld bytes\n",
                 qlonglong(Inside(w)->txtHistoriaRP->document()->characterCount()), QFile(reportFile).size(),
                 QFile(oursPdf).size(), QFile(referencePdf).size());
    bench::Report(QStringLiteral("build_all_notes_%1").arg(kNotes), buildOurs, buildReference);
    bench::Report(QStringLiteral("print_all_notes_%1").arg(kNotes), printOurs, printReference);
    bench::StopProgram();
    SetPrinterRouteForTests(PrinterRoute::System);
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}
} // namespace

MIRVO_BENCH_SUBCOMMAND("reports", runReports)
