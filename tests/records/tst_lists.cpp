// The main window's two lists: the notes on view copied to the clipboard as the consultations
// of a period, and the owners directory written as a table for the word processor.
#include "tst_notefixture.h"

#include "core/globals.h"
#include "core/outputfiles.h"
#include "records/searchdialogs.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/sys/desktopopen.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "support/faults.h"
#include "support/odtlines.h"
#include "support/testmain.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QUrl>

using namespace notefixture;

namespace {
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
const QString kCopied = QStringLiteral("El Reporte se encuentra en el PORTAPAPELES, y puede pegarlo\r\n"
                                       "en Word o en Excel. Active la aplicación Word o Excel y use \r\n"
                                       "las teclas [Control] [v], o elija [pegar] en el menú [Edición]");
const QString kBusy = QStringLiteral("El PORTAPAPELES está ocupado haciendo otra tarea.\r\n"
                                     "¿Deseas que vuelva a intentar pasar los datos?");
const QString kHeader = QStringLiteral("Mascota\tEdad\tPropietario\tFecha de consulta\tDx Ppal\tTratamiento");
const QString kUntouched = QStringLiteral("lo que había");

// The first three lines of the list: title, range and count.
QStringList heading(const QString& from, const QString& to, int count)
{
    return {"\t\tCONSULTA VETERINARIA", "\t\tFecha Inicial: " + from + "\tFecha Final: \t" + to,
            "\t\tN° Consultas en el periodo:  " + QString::number(count)};
}
} // namespace

class PeriodListTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // Bruno (born 15/01/2020, 6a on the clock's day) with three notes, Luna with one, Toby none.
    void startClinic()
    {
        makeDatabases({"Bruno", "Luna", "Toby"},
                      {{1, 1, QDate(2005, 11, 20), "08:15", "Vómito", "Gastritis", "Dieta"},
                       {2, 1, QDate(2005, 12, 10), "10:00", "Oído", "Otitis \"media\"", "Gotas\r\nReposo"},
                       {3, 2, QDate(2005, 12, 10), "09:30", "Tos", "Traqueítis", "Jarabe"},
                       {4, 1, QDate(2005, 12, 31), "18:45", "Control", "", "Alta"}});
        {
            dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + "MIRVODAT.MDB");
            db->Execute("UPDATE Historias SET Diagnostico = Null WHERE IDHistoria = 4");
            db->Execute("UPDATE Identificacion SET BirthDate = ? WHERE IDPac = 2", 0, {QDate(2025, 10, 1)});
            db->Close();
            CloseAllDAO();
        }
        QVERIFY(startProgram());
        openNotes();
        QCOMPARE(Inside(w)->lblNameHist->text(), QString("Bruno"));
    }
    void dateSearch(const QString& from, const QString& to)
    {
        mirvotest::windows().expect("frmFindDate", [&](QDialog* dialog) {
            auto* d = static_cast<FrmFindDate*>(dialog);
            d->txtDateStart->selectAll();
            typeText(d->txtDateStart, from);
            d->txtDateEnd->selectAll();
            typeText(d->txtDateEnd, to);
            click(d->cmdExec);
        });
        click(Inside(w)->imgSearchDateHist);
        QVERIFY(Inside(w)->SearchView);
    }
    QStringList copied()
    {
        mirvotest::boxes().expectMessage(kCopied);
        click(Inside(w)->cmdRHist);
        return Clipboard::GetText().split("\r\n");
    }

private slots:
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(kNow);
        Clipboard::SetText(kUntouched);
    }
    void cleanup()
    {
        Clipboard::SetWriteHookForTests({});
        MainWindowFixture::cleanup();
    }

    // One note in a month's date search: the seven lines, the last two empty.
    void aMonthWithOneNote()
    {
        startClinic();
        dateSearch("20/11/2005", "20/11/2005");
        const QStringList expected = heading("20/11/2005", "20/11/2005", 1) +
                                     QStringList{kHeader,
                                                 "Bruno\t6a\tDueño de Bruno\t20/11/2005  08:15\t\"Gastritis\"\t\"Dieta\"",
                                                 "", ""};
        QCOMPARE(copied(), expected);
    }

    // A date search over several pets: each row names its own note's pet, in the view's order;
    // quotes and line breaks stay as typed inside the quoted cells; the view ends on its last
    // note with the header on that note's pet.
    void aNoteSearchNamesEachNotesPet()
    {
        startClinic();
        dateSearch("01/12/2005", "31/12/2005");
        const QStringList expected = heading("01/12/2005", "31/12/2005", 3) +
                               QStringList{kHeader,
                                           "Luna\t5m4d\tDueño de Luna\t10/12/2005  09:30\t\"Traqueítis\"\t\"Jarabe\"",
                                           "Bruno\t6a\tDueño de Bruno\t10/12/2005  10:00\t\"Otitis \"media\"\"\t\"Gotas",
                                           "Reposo\"",
                                           "Bruno\t6a\tDueño de Bruno\t31/12/2005  18:45\t\"\"\t\"Alta\"", "", ""};
        QCOMPARE(copied(), expected);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QString("4"));
        QCOMPARE(Inside(w)->lblNameHist->text(), QString("Bruno"));
        QCOMPARE(Inside(w)->txtTTO->toPlainText(), QString("Alta"));
    }

    // Before any date search the range stays empty; a pet's own notes each name that pet.
    void aPetsOwnNotesBeforeAnyDateSearch()
    {
        startClinic();
        const QStringList lines = copied();
        QCOMPARE(lines.mid(0, 3), heading("", "", 3));
        QCOMPARE(lines.size(), 3 + 1 + 4 + 2); // the treatment's line break makes one row two lines
        for (const QString& row : {lines.at(4), lines.at(5), lines.at(7)})
            QVERIFY2(row.startsWith("Bruno\t6a\tDueño de Bruno\t"), qPrintable(row));
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QString("4"));
    }

    // A view without notes: nothing copied, nothing said.
    void anEmptyViewCopiesNothing()
    {
        startClinic();
        Inside(w)->ShownPet = 3; // Toby
        QVERIFY(Inside(w).SetHist());
        click(Inside(w)->cmdRHist);
        QCOMPARE(Clipboard::GetText(), kUntouched);
    }

    // A busy clipboard is asked about; Retry repeats the step that failed and goes on, Cancel
    // ends with nothing said.
    void aBusyClipboard_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<bool>("copiedToIt");
        QTest::newRow("text refused once, retried") << "SetText" << QList<int>{vb::Retry}
                                                    << QStringList{"Clear", "SetText", "SetText"} << true;
        QTest::newRow("clearing refused twice, retried") << "Clear" << QList<int>{vb::Retry, vb::Retry}
                                                         << QStringList{"Clear", "Clear", "Clear", "SetText"} << true;
        QTest::newRow("cancelled") << "Clear" << QList<int>{vb::Cancel} << QStringList{"Clear"} << false;
    }
    void aBusyClipboard()
    {
        QFETCH(QString, failing);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, writes);
        QFETCH(bool, copiedToIt);
        startClinic();
        QStringList seen;
        int refusals = int(answers.size());
        Clipboard::SetWriteHookForTests([&](const QString& operation) {
            seen << operation;
            if (operation == failing && refusals-- > 0) throw VbError(521, "No se puede abrir el Portapapeles");
        });
        for (int answer : answers)
            mirvotest::boxes().expectMessage(kBusy, answer);
        if (copiedToIt) mirvotest::boxes().expectMessage(kCopied);
        click(Inside(w)->cmdRHist);
        QCOMPARE(seen, writes);
        QCOMPARE(Clipboard::GetText().startsWith("\t\tCONSULTA VETERINARIA"), copiedToIt);
        const RecordedBox question = mirvotest::boxes().shown().at(mirvotest::boxes().shown().size() - (copiedToIt ? 2 : 1));
        QCOMPARE(question.style, int(vb::RetryCancel | vb::Question));
        QCOMPARE(question.title, QString("Mirvo"));
    }

    // Notes whose stored date or time reads as none (older files, other tools) come after the
    // others, their stored text shown: in a pet's notes and in a date search.
    void oddlyDatedNotesAreListedLast_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QStringList>("rows");
        const auto row = [](const QString& when, int n) {
            return "Luna\t6a\tDueño de Luna\t" + when + "\t\"D" + QString::number(n) + "\"\t\"T" +
                   QString::number(n) + "\"";
        };
        QTest::newRow("the pet's notes") << false
                                         << QStringList{row("28/02/2026  9:05", 6), row("02/03/2026  10:00", 1),
                                                        row("  09:00", 2),           row("02/03/2026  11:00", 8),
                                                        row("01/03/2026  ", 3),
                                                        row("01/03/2026  99:99", 4), row("03/03/2026  1O:3O", 5),
                                                        row("31/02/2026  08:00", 7)};
        QTest::newRow("a date search") << true
                                       << QStringList{row("02/03/2026  10:00", 1), row("01/03/2026  ", 3),
                                                      row("01/03/2026  99:99", 4), row("03/03/2026  1O:3O", 5)};
    }
    void oddlyDatedNotesAreListedLast()
    {
        QFETCH(bool, searched);
        QFETCH(QStringList, rows);
        makeOddlyDatedNotes();
        QVERIFY(startProgram());
        w->Toolbar_ButtonClick("Hist");
        if (searched) dateSearch("01/03/2026", "03/03/2026");
        const QStringList lines = copied();
        QCOMPARE(lines.mid(4, rows.size()), rows);
        QCOMPARE(lines.size(), 4 + rows.size() + 2);
    }

    // The button goes with the notes that can be browsed: hidden while a note is being added.
    void hiddenWhileANoteIsAdded()
    {
        startClinic();
        QVERIFY(Inside(w)->cmdRHist->isVisible());
        QVERIFY(Inside(w)->cmdRHist->text().isEmpty());
        click(Inside(w)->cmdNewHist);
        QVERIFY(!Inside(w)->cmdRHist->isVisible());
        click(Inside(w)->cmdCancelHist);
        QVERIFY(Inside(w)->cmdRHist->isVisible());
    }
};

class OwnersDirectoryTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    QString m_opened;

    struct Owner {
        const char* pet;
        QVariant owner, tel, address;
    };
    // Pets in name order; owners Null (the file refuses an empty one), line breaks and a tab in
    // the fields.
    void startClinic(const QList<Owner>& owners)
    {
        QStringList names;
        for (const Owner& o : owners)
            names << QString::fromUtf8(o.pet);
        makeDatabases(names, {});
        dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + "MIRVODAT.MDB");
        for (const Owner& o : owners)
            db->Execute("UPDATE Identificacion SET Propietario = ?, Tel = ?, Domicilio = ? WHERE Mascotas = ?", 0,
                        {o.owner, o.tel, o.address, QString::fromUtf8(o.pet)});
        db->Close();
        CloseAllDAO();
        QVERIFY(startProgram());
        click(Inside(w)->cmdSearchName);
        QVERIFY(Inside(w)->cmdReportEmail->isVisible());
        QCOMPARE(Inside(w)->cmdReportEmail->text(), QString("Reporte"));
    }
    QStringList petsListed()
    {
        QStringList names;
        for (int i = 0; i < Inside(w)->DBComboIDNames->ListCount(); ++i)
            names << Inside(w)->DBComboIDNames->ListText(i);
        return names;
    }

private slots:
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(kNow);
        m_opened.clear();
        SetDesktopOpener([this](const QUrl& url) {
            m_opened = url.toLocalFile();
            return true;
        });
    }
    void cleanup()
    {
        MainWindowFixture::cleanup();
        SetDesktopOpener([](const QUrl&) { return true; });
    }

    // The pets with an owner, one row each in name order; empty cells kept; an address or
    // telephones on several lines stay in their cell, a tab becomes a blank. The pets view is
    // left as the search found them, on the first.
    void theOwnersWithTheirPets()
    {
        startClinic({{"Bobby", "Ana Sol", "555-1\r\n555-2", "Calle 3\r\nCentro"},
                     {"Coco", QVariant(), "111", "Nada 1"},
                     {"Fido", "Luis\tPérez", QVariant(), QVariant()},
                     {"Kira", "Eva", "", "Av. 5"}});
        click(Inside(w)->cmdReportEmail);
        QCOMPARE(m_opened, OutputFolder() + "/Directorio 2026-03-05 09.07.00.odt");
        const QChar br(QChar::LineSeparator);
        QCOMPARE(mirvotest::OdtLines(m_opened),
                 (QStringList{"Mirvo - Reporte", "[table]", "Propietario\tTeléfonos\tDomicilio\tMascota",
                              QString("Ana Sol\t555-1") + br + "555-2\tCalle 3" + br + "Centro\tBobby",
                              "Luis Pérez\t\t\tFido", "Eva\t\tAv. 5\tKira"}));
        QCOMPARE(petsListed(), (QStringList{"Bobby", "Fido", "Kira"}));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QString("Bobby"));
        QVERIFY(Inside(w)->IDSearchView);
        QCOMPARE(Inside(w)->txtTextToFind->text(), QString("Que contenga datos"));
        QCOMPARE(Inside(w)->comboSpecialSearchID->currentText(), QString("Propietario"));
    }

    // No pet has an owner: the search says so and brings every pet back, all of them listed.
    void noOwnerAnywhere()
    {
        startClinic({{"Bobby", QVariant(), "1", QVariant()}, {"Coco", QVariant(), "", "Sur"}});
        mirvotest::boxes().expectMessage("No encontré los datos buscados.");
        click(Inside(w)->cmdReportEmail);
        QCOMPARE(mirvotest::OdtLines(m_opened), (QStringList{"Mirvo - Reporte", "[table]",
                                                             "Propietario\tTeléfonos\tDomicilio\tMascota",
                                                             "\t1\t\tBobby", "\t\tSur\tCoco"}));
        QVERIFY(!Inside(w)->IDSearchView);
    }

    // Ages the search refuses: no search runs, the directory lists the pets view as it stood.
    void refusedAgesListThePetsAsTheyStood()
    {
        startClinic({{"Bobby", "Ana", "1", "Sur"}, {"Coco", QVariant(), "2", "Norte"}});
        Inside(w)->txtStartAge->setText("200");
        mirvotest::boxes().expectMessage("Introduzca números entre 0 y 150");
        click(Inside(w)->cmdReportEmail);
        QCOMPARE(mirvotest::OdtLines(m_opened).mid(3),
                 (QStringList{"Ana\t1\tSur\tBobby", "\t2\tNorte\tCoco"}));
        QVERIFY(!Inside(w)->IDSearchView);
    }

    // No program opens the directory: it was written whole, and the user is told where, as the
    // report says it.
    void aDirectoryNoProgramOpensIsSaidSaved()
    {
        startClinic({{"Bobby", "Ana", "1", "Sur"}});
        SetDesktopOpener([](const QUrl&) { return false; });
        mirvotest::boxes().expectMessage("El documento se guardó como:\r\n*");
        click(Inside(w)->cmdReportEmail);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QString path = mirvotest::boxes().shown().last().text.section(QStringLiteral("\r\n"), 1, 1);
        QCOMPARE(QDir::fromNativeSeparators(path), OutputFolder() + "/Directorio 2026-03-05 09.07.00.odt");
        QCOMPARE(mirvotest::OdtLines(path).mid(3), QStringList{"Ana\t1\tSur\tBobby"});
    }

    // A document that cannot be written goes to the error report under the directory's name.
    void aDocumentThatCannotBeWritten()
    {
        startClinic({{"Bobby", "Ana", "1", "Sur"}});
        faults::ReadOnlyFolder locked(OutputFolder());
        if (!locked.ok()) QSKIP("the output folder cannot be made read-only here");
        mirvotest::boxes().expectMessage("Error no. *");
        click(Inside(w)->cmdReportEmail);
        QVERIFY2(mirvotest::boxes().shown().last().text.contains(" en frmHistoria/cmdCopyBirthDay.\r\n"),
                 qPrintable(mirvotest::boxes().shown().last().text));
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!HourglassShown());
    }
};

MIRVO_TEST_CLASS(PeriodListTest)
MIRVO_TEST_CLASS(OwnersDirectoryTest)
#include "tst_lists.moc"
