// The appointments window's outputs: a day's list printed from either panel (read back from
// the PDF it went into), the day's list with the owners' telephones and the month of the search
// panel as documents for the word processor (read back from the written file).
#include "agendafixture.h"

#include "agenda/frmagenda.h"

#include "core/globals.h"
#include "core/outputfiles.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clock.h"
#include "platform/sys/desktopopen.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/printer.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/statushints.h"
#include "support/agendawindowaccess.h"
#include "support/faults.h"
#include "support/odtlines.h"
#include "support/testenv.h"
#include "support/outputtext.h"
#include "support/testmain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
const QDate kToday(2026, 12, 12);
const QChar kLineBreak(QChar::LineSeparator);

// Pets and their telephones (Null: none), and day rows as stored.
void makeBook(const QList<QPair<QString, QVariant>>& pets, const QList<QPair<QDate, QVariant>>& days)
{
    Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
    CreateMainDbase();
    dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
    for (const auto& [name, tel] : pets)
        db->Execute(QStringLiteral("INSERT INTO Identificacion (Mascotas, Tel) VALUES (?, ?)"), 0, {name, tel});
    for (const auto& [day, citas] : days)
        db->Execute(QStringLiteral("INSERT INTO Agenda (Fecha, Citas) VALUES (?, ?)"), 0, {day, citas});
    db->Close();
    // The main window's database, which the telephones are read from.
    Prog().MainDb = dao::OpenDatabase(Prog().MainDbPath);
}

// Opens the agenda; `step` works in the open window, which is then closed.
void runAgenda(const std::function<void(FrmAgenda*)>& step)
{
    Prog().CurrentPetName = QStringLiteral("Rex");
    mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
        auto* agenda = qobject_cast<FrmAgenda*>(dialog);
        QVERIFY(agenda);
        step(agenda);
        if (agenda->isVisible()) agenda->close();
    });
    ShowAgenda(std::nullopt, nullptr, {}, nullptr);
    QVERIFY(mirvotest::windows().pending().isEmpty());
}

void clickDay(QCalendarWidget* calendar, const QDate& day)
{
    calendar->setSelectedDate(day);
    auto* days = calendar->findChild<QAbstractItemView*>();
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(days->currentIndex()).center());
}

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The search panel filtered to a month of 2026.
void filterMonth(FrmAgenda* agenda, const QString& month)
{
    Inside(agenda).toolbarButton(QStringLiteral("Buscar"))->trigger();
    QCOMPARE(Inside(agenda).frontPanel(), 2);
    Inside(agenda)->cboAno->setCurrentText(QStringLiteral("2026"));
    QTest::keyClicks(Inside(agenda)->cboMes, month);
    QCOMPARE(Inside(agenda)->cboMes->currentText(), month);
}

QString run(const QString& program, const QStringList& args) { return mirvotest::runTool(program, args); }

// The PDF's text lines without blank ones, each with its blanks reduced to one.
QStringList pdfLines(const QString& pdf)
{
    QStringList lines;
    for (const QString& line : run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                   .split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.simplified();
    return lines;
}

using mirvotest::pdfWords;

double leftOf(const QList<mirvotest::PdfWord>& words, const QString& text)
{
    for (const auto& w : words)
        if (w.text == text) return w.left;
    return -1;
}
} // namespace

class AgendaPrintTest : public agendafixture::AgendaTest {
    Q_OBJECT
    QTemporaryDir m_tmp;
    QString pdf() const { return m_tmp.filePath(QStringLiteral("citas.pdf")); }

private slots:
    void init()
    {
        AgendaTest::init();
        SetPrinterRouteForTests(PrinterRoute::Pdf, pdf());
        QFile::remove(pdf());
        Prog().DirectPrint = true;
    }
    void cleanup()
    {
        SetPrinterRouteForTests(PrinterRoute::Absent);
        AgendaTest::cleanup();
    }

    // The page of each panel: "Mirvo", the heading with the panel's date, the lines in list
    // order (by time); an empty day prints the heading alone. The heading and the lines start at the
    // same column, to the right of the page's edge.
    void theDayOnPaper_data()
    {
        QTest::addColumn<bool>("searchPanel");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("day panel, three lines")
            << false << QDate(2026, 12, 14) << QStringList{"08:15 Toby", "09:00 Rex", "10:30 Luna"};
        QTest::newRow("day panel, no appointments") << false << QDate(2026, 12, 15) << QStringList{};
        QTest::newRow("search panel, the row shown")
            << true << QDate(2026, 12, 14) << QStringList{"08:15 Toby", "09:00 Rex", "10:30 Luna"};
    }
    void theDayOnPaper()
    {
        QFETCH(bool, searchPanel);
        QFETCH(QDate, day);
        QFETCH(QStringList, lines);
        makeBook({}, {{QDate(2026, 12, 14), "09:00  Rex\r\n10:30  Luna\r\n08:15  Toby\r\n"},
                      {QDate(2026, 12, 20), "11:00  Kira\r\n"}});
        runAgenda([&](FrmAgenda* agenda) {
            clickDay(Inside(agenda)->Calendar, day);
            QPushButton* key = Inside(agenda)->cmdPrintDates;
            if (searchPanel) {
                clickDay(Inside(agenda)->Calendar, QDate(2026, 12, 20)); // the day panel names another day
                Inside(agenda).toolbarButton(QStringLiteral("Buscar"))->trigger();
                Inside(agenda)->datAgenda->Recordset()->FindFirst(QStringLiteral("Fecha = ?"), {day});
                QCOMPARE(Inside(agenda)->datAgenda->Caption(), day.toString("dd/MM/yyyy"));
                key = Inside(agenda)->cmdPrintDates2;
            }
            // The key is greyed on a day without appointments; its page is still the heading alone.
            QCOMPARE(key->isEnabled(), !lines.isEmpty());
            key->setEnabled(true);
            click(key);
            QVERIFY(key->isEnabled());
        });
        const QStringList page = QStringList{"Mirvo", "Las citas del día: " + day.toString("dd/MM/yyyy")} + lines;
        QCOMPARE(pdfLines(pdf()), page);
        const auto words = pdfWords(pdf());
        const double heading = leftOf(words, "Las");
        QVERIFY(heading > 0);
        if (!lines.isEmpty()) QCOMPARE(qRound(leftOf(words, "08:15")), qRound(heading));
        // Column 12 of Courier New 12: eleven characters of 7.2 pt in from the printable edge.
        QVERIFY2(heading > 79, qPrintable(QString::number(heading)));
    }

    // Through the printer dialog: accepted it prints; cancelled nothing is printed or said and
    // the keys stay usable.
    void theDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void theDialog()
    {
        QFETCH(bool, accept);
        Prog().DirectPrint = false;
        makeBook({}, {{kToday, "09:00  Rex\r\n"}});
        runAgenda([&](FrmAgenda* agenda) {
            QVERIFY(Inside(agenda)->cmdPrintDates->isEnabled());
            mirvotest::boxes().expectPrinterDialog([&](PrinterDialogRequest&) { return accept; });
            click(Inside(agenda)->cmdPrintDates);
            QVERIFY(Inside(agenda)->cmdPrintDates->isEnabled());
            QVERIFY(!HourglassShown());
        });
        QCOMPARE(QFile::exists(pdf()), accept);
    }

    // Printed, cancelled or failed, a print leaves both print keys enabled, also the one that
    // was off before.
    void bothPrintKeysAfterAPrint_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("printed") << "printed";
        QTest::newRow("dialog cancelled") << "cancelled";
        QTest::newRow("printer missing") << "failed";
    }
    void bothPrintKeysAfterAPrint()
    {
        QFETCH(QString, outcome);
        Prog().DirectPrint = outcome != QLatin1String("cancelled");
        if (outcome == QLatin1String("failed")) SetPrinterRouteForTests(PrinterRoute::Absent);
        makeBook({}, {{QDate(2026, 12, 14), "09:00  Rex\r\n"}});
        runAgenda([&](FrmAgenda* agenda) {
            // The search panel showed today, a day without appointments: its print key is off.
            Inside(agenda).toolbarButton(QStringLiteral("Buscar"))->trigger();
            Inside(agenda).toolbarButton(QStringLiteral("Citas"))->trigger();
            clickDay(Inside(agenda)->Calendar, QDate(2026, 12, 14));
            QVERIFY(Inside(agenda)->cmdPrintDates->isEnabled());
            QVERIFY(!Inside(agenda)->cmdPrintDates2->isEnabled());
            if (outcome == QLatin1String("cancelled"))
                mirvotest::boxes().expectPrinterDialog([](PrinterDialogRequest&) { return false; });
            if (outcome == QLatin1String("failed"))
                mirvotest::boxes().expectMessage(QStringLiteral("Error al imprimir. Revise su impresora.*"));
            click(Inside(agenda)->cmdPrintDates);
            QVERIFY(Inside(agenda)->cmdPrintDates->isEnabled());
            QVERIFY(Inside(agenda)->cmdPrintDates2->isEnabled());
        });
        QCOMPARE(QFile::exists(pdf()), outcome == QLatin1String("printed"));
    }

    void aPrinterErrorIsTold()
    {
        SetPrinterRouteForTests(PrinterRoute::Absent);
        makeBook({}, {{kToday, "09:00  Rex\r\n"}});
        runAgenda([&](FrmAgenda* agenda) {
            mirvotest::boxes().expectMessage(
                QStringLiteral("Error al imprimir. Revise su impresora.\r\nNo hay ninguna impresora instalada."));
            click(Inside(agenda)->cmdPrintDates);
            QVERIFY(Inside(agenda)->cmdPrintDates->isEnabled());
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical | vb::OKOnly));
        });
    }

    void theHints()
    {
        makeBook({}, {});
        runAgenda([&](FrmAgenda* agenda) {
            for (const auto& [key, hint] :
                 {qMakePair(QStringLiteral("cmdPrintDates"), QStringLiteral(" Imprime las citas mostradas.")),
                  qMakePair(QStringLiteral("cmdPrintDates2"), QStringLiteral(" Imprime las citas mostradas.")),
                  qMakePair(QStringLiteral("cmdCopyAgenda"),
                            QStringLiteral(" Abre Word de Microsoft y pasa el reporte de mes elegido"))}) {
                auto* widget = agenda->findChild<QWidget*>(key);
                QVERIFY(widget);
                QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
                QApplication::sendEvent(widget, &enter);
                QCOMPARE(Inside(agenda).statusText(), hint);
            }
        });
    }
};

class AgendaDocumentsTest : public agendafixture::AgendaTest {
    Q_OBJECT
    QString m_opened;

private slots:
    void init()
    {
        AgendaTest::init();
        m_opened.clear();
        SetDesktopOpener([this](const QUrl& url) {
            m_opened = url.toLocalFile();
            return true;
        });
    }
    void cleanup()
    {
        SetDesktopOpener([](const QUrl&) { return true; });
        AgendaTest::cleanup();
    }

    // The day's document: "Ventoral", the heading with the day, then a table of each line and
    // its pet's telephones (two numbers on one line; a pet no longer on file, or one without
    // telephones, an empty cell; a name with an apostrophe found like any other).
    void theDayWithTheTelephones_data()
    {
        QTest::addColumn<bool>("searchPanel");
        QTest::newRow("day panel") << false;
        QTest::newRow("search panel: the row shown") << true;
    }
    void theDayWithTheTelephones()
    {
        QFETCH(bool, searchPanel);
        makeBook({{"Rex", "555-1\r\n555-2"}, {"O'Brien", "777"}, {"Luna", QVariant()}},
                 {{QDate(2026, 12, 14), "09:00  Rex\r\n10:00  Gone\r\n11:00  O'Brien\r\n12:00  Luna\r\n"}});
        runAgenda([&](FrmAgenda* agenda) {
            clickDay(Inside(agenda)->Calendar, QDate(2026, 12, 14));
            QPushButton* key = Inside(agenda)->cmdCopy2WordCitas;
            if (searchPanel) {
                clickDay(Inside(agenda)->Calendar, QDate(2026, 12, 20));
                Inside(agenda).toolbarButton(QStringLiteral("Buscar"))->trigger();
                Inside(agenda)->datAgenda->Recordset()->FindFirst(QStringLiteral("Fecha = ?"), {QDate(2026, 12, 14)});
                key = Inside(agenda)->cmdCopy2WordCitas2;
            }
            QVERIFY(key->isEnabled());
            click(key);
        });
        QCOMPARE(m_opened, OutputFolder() + "/Citas 2026-12-12 10.00.00.odt");
        QCOMPARE(mirvotest::OdtLines(m_opened),
                 (QStringList{"Ventoral", "Las citas del día: 14/12/2026", "[table]", "Hora y nombre\tTeléfonos",
                              "09:00  Rex\t555-1   *555-2", "10:00  Gone\t", "11:00  O'Brien\t777", "12:00  Luna\t"}));
    }

    void anEmptyDayGivesTheHeaderRowAlone()
    {
        makeBook({}, {});
        runAgenda([&](FrmAgenda* agenda) { click(Inside(agenda)->cmdCopy2WordCitas); });
        QCOMPARE(mirvotest::OdtLines(m_opened),
                 (QStringList{"Ventoral", "Las citas del día: 12/12/2026", "[table]", "Hora y nombre\tTeléfonos"}));
    }

    // The month: a block per day row in date order, a day's second line under its first, an
    // empty row closing a day with lines, a day without appointments its date alone (today's
    // placeholder row too, while the window is open). The record view is back on its first row.
    void theMonth()
    {
        makeBook({}, {{QDate(2026, 11, 30), "08:00  Otro\r\n"},
                      {QDate(2026, 12, 3), "09:00  Rex\r\n10:30  Luna\r\n"},
                      {QDate(2026, 12, 5), "No hay citas"},
                      {QDate(2026, 12, 9), "16:00  Kira\r\n"}});
        runAgenda([&](FrmAgenda* agenda) {
            QVERIFY(!Inside(agenda)->cmdCopyAgenda->isEnabled());
            filterMonth(agenda, "Diciembre");
            QVERIFY(Inside(agenda)->cmdCopyAgenda->isEnabled());
            Inside(agenda)->datAgenda->Recordset()->MoveLast();
            click(Inside(agenda)->cmdCopyAgenda);
            QCOMPARE(Inside(agenda)->datAgenda->Caption(), QStringLiteral("03/12/2026"));
            QCOMPARE(Inside(agenda)->cboDepurarCitas->ListCount(), 2);
        });
        QCOMPARE(m_opened, OutputFolder() + "/Agenda 2026-12-12 10.00.00.odt");
        QCOMPARE(mirvotest::OdtLines(m_opened),
                 (QStringList{"Mirvo", "", "Reporte de la Agenda del Mes de Diciembre", "", "", "[table]",
                              "Fecha\tHora y nombre", "03/12/2026\t09:00  Rex", "\t10:30  Luna", "\t", "05/12/2026\t",
                              "09/12/2026\t16:00  Kira", "\t", "12/12/2026\t"}));
    }

    // A document that cannot be written is reported under the month report's name, for both.
    void aDocumentThatCannotBeWritten()
    {
        makeBook({}, {{QDate(2026, 12, 3), "09:00  Rex\r\n"}});
        faults::ReadOnlyFolder locked(OutputFolder());
        if (!locked.ok()) QSKIP("the output folder cannot be made read-only here");
        runAgenda([&](FrmAgenda* agenda) {
            for (QPushButton* key : {Inside(agenda)->cmdCopy2WordCitas, Inside(agenda)->cmdCopyAgenda}) {
                if (key == Inside(agenda)->cmdCopyAgenda) filterMonth(agenda, "Diciembre");
                mirvotest::boxes().expectMessage(QStringLiteral("Error no. *"));
                click(key);
                QVERIFY2(mirvotest::boxes().shown().last().text.contains(" en frmAgenda/cmdCopyAgenda.\r\n"),
                         qPrintable(mirvotest::boxes().shown().last().text));
                QVERIFY(!HourglassShown());
            }
        });
        QVERIFY(m_opened.isEmpty());
    }
};

MIRVO_TEST_CLASS(AgendaPrintTest)
MIRVO_TEST_CLASS(AgendaDocumentsTest)
#include "tst_agendaoutputs.moc"
