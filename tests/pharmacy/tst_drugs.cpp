// The drug window on a real FARMACOS.MDB: opening in either mode, the record commands with
// their exact messages and stored rows, the empty catalogue and the quick search.
#include "pharmacy/frmfarmacos.h"

#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "support/scriptedboxes.h"
#include "support/scriptedwindows.h"
#include "support/tabwalk.h"
#include "support/testenv.h"
#include "pharmacy/drugfixture.h"
#include "support/testmain.h"

#include <QAction>
#include <QComboBox>
#include "platform/ui/richtextbox.h"
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString k3058 = QStringLiteral("Para guardar este fármaco el Nombre Comercial no debe estar vacío.");
const QString k3022 = QStringLiteral("El nombre de este fármaco ya existe.\r\nNo se admiten duplicados.");
const QString kAskSave = QStringLiteral("¿Desea guardar los cambios efectuados a este fármaco?.+");

using Step = std::function<void(FrmFarmacos*)>;

struct Drug {
    QString name;
    QString description;
    QVariant presentation;
    QVariant laboratory;
};

QStringList storedNames()
{
    QStringList names;
    dao::RecordsetPtr rs = Prog().FarmacosDb->OpenRecordset(
        QStringLiteral("SELECT NombreComercial FROM Farmacos ORDER BY NombreComercial"), dao::dbOpenSnapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        names << rs->Value(0).toString();
    return names;
}

QVariant storedValue(const QString& name, const QString& field)
{
    dao::RecordsetPtr rs = Prog().FarmacosDb->OpenRecordset(
        QStringLiteral("SELECT * FROM Farmacos WHERE NombreComercial = ?"), dao::dbOpenSnapshot, 0, {name});
    return rs->IsEOF() ? QVariant() : rs->Value(field);
}

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
} // namespace

class DrugWindowTest : public drugfixture::DrugWindowFixture {
    Q_OBJECT
    void makeCatalogue(const QList<Drug>& drugs)
    {
        Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
        CreateFarmacosDbase();
        Prog().FarmacosDb = dao::OpenDatabase(Prog().FarmacosDbPath);
        for (const Drug& d : drugs)
            Prog().FarmacosDb->Execute(
                QStringLiteral("INSERT INTO Farmacos (NombreComercial, Descripcion, Presentacion, Laboratorio) "
                               "VALUES (?, ?, ?, ?)"),
                0, {d.name, d.description, d.presentation, d.laboratory});
    }

    void open(const std::function<void(FrmFarmacos*)>& step, int state = 1)
    {
        drugfixture::openDrugWindow(step, state);
    }

private slots:
    void catalogueModeOpensOnFirstDrugCentredOverItsCaller_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::newRow("larger main window") << QRect(100, 80, 900, 700);
        QTest::newRow("smaller main window") << QRect(50, 40, 300, 200);
    }
    void catalogueModeOpensOnFirstDrugCentredOverItsCaller()
    {
        QFETCH(QRect, main);
        mainStandIn->setGeometry(main);
        makeCatalogue({{QStringLiteral("Penicilina")}, {QStringLiteral("Aspirina")}});
        open([&](FrmFarmacos* f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("Mirvo - Fármacos"));
            QCOMPARE(f->frontPanel(), f->fraFarmacos);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Aspirina"));
            QVERIFY(f->cmdBackTofrmHistoria->isVisible());
            QVERIFY(!f->cmdBackToRecipe->isVisible());
            QVERIFY(f->cmdEditFarma->isVisible() && f->cmdDeleteFarma->isVisible());
            QVERIFY(!f->cmdAllFarma->isEnabled());
            QCOMPARE(QApplication::focusWidget(), f->txtNombreComercial);
            QCOMPARE(f->x(), main.x() + (main.width() - f->width()) / 2);
            QVERIFY(qAbs(f->y() - (main.y() + (main.height() - f->height()) / 2.5)) <= 1);
            click(f->cmdBackTofrmHistoria);
            QVERIFY(!f->isVisible());
        });
    }

    // "&Guardar" of a new drug: what is typed, the message shown, and what is stored.
    void saveNewDrug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("presentation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("storedPresentation");
        const QStringList before{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")};
        QTest::newRow("empty name") << ""
                                    << "" << k3058 << before << QString();
        QTest::newRow("blank name") << "   "
                                    << "" << k3058 << before << QString();
        QTest::newRow("same name") << "Aspirina"
                                   << "" << k3022 << before << QString();
        QTest::newRow("case variant") << "ASPIRINA"
                                      << "" << k3022 << before << QString();
        QTest::newRow("empty presentation")
            << "bromuro"
            << "" << QString()
            << QStringList{QStringLiteral("Aspirina"), QStringLiteral("bromuro"), QStringLiteral("Penicilina")}
            << QStringLiteral("No recabadas\r\n");
        QTest::newRow("trimmed name, presentation without its last line break")
            << "  Amoxil  "
            << "Tabletas 500 mg|Una cada 8 hr" << QString()
            << QStringList{QStringLiteral("Amoxil"), QStringLiteral("Aspirina"), QStringLiteral("Penicilina")}
            << QStringLiteral("Tabletas 500 mg\r\nUna cada 8 hr\r\n");
    }
    void saveNewDrug()
    {
        QFETCH(QString, name);
        QFETCH(QString, presentation);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        QFETCH(QString, storedPresentation);
        makeCatalogue({{QStringLiteral("Penicilina")}, {QStringLiteral("Aspirina")}});
        open([&](FrmFarmacos* f) {
            click(f->cmdNewFarma);
            QVERIFY(f->AddingFarma);
            QVERIFY(f->cmdSaveFarma->isVisible() && !f->cmdNewFarma->isVisible());
            QVERIFY(!f->cmdBackTofrmHistoria->isVisible());
            // The close box does nothing while a drug is being added.
            f->close();
            QVERIFY(f->isVisible());
            QTest::keyClicks(f->txtNombreComercial, name);
            if (!presentation.isEmpty()) {
                f->txtPresentacion->setFocus();
                // "|" stands for Enter here.
                const QStringList lines = presentation.split(QLatin1Char('|'));
                for (int i = 0; i < lines.size(); ++i) {
                    if (i > 0) QTest::keyClick(f->txtPresentacion, Qt::Key_Return);
                    QTest::keyClicks(f->txtPresentacion, lines.at(i));
                }
            }
            if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
            click(f->cmdSaveFarma);
            if (!message.isEmpty()) {
                QVERIFY(f->AddingFarma);
                QVERIFY(f->cmdSaveFarma->isVisible());
                QVERIFY(!f->FarmaCanClose);
                QCOMPARE(QApplication::focusWidget(), f->txtNombreComercial);
                click(f->cmdCancelFarma);
                QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Aspirina"));
            } else {
                QCOMPARE(f->txtNombreComercial->text(), stored.at(stored.indexOf(name.trimmed())));
                QVERIFY(f->cmdBackTofrmHistoria->isVisible());
                QVERIFY(f->FarmaCanClose);
                // "&Siguiente" goes on from the new drug's place.
                const int at = int(stored.indexOf(name.trimmed()));
                click(f->cmdNextFarma);
                QCOMPARE(f->txtNombreComercial->text(), stored.at(qMin(at + 1, int(stored.size()) - 1)));
            }
            QVERIFY(!f->AddingFarma);
            QVERIFY(f->cmdNewFarma->isVisible());
        });
        QCOMPARE(storedNames(), stored);
        if (!storedPresentation.isNull())
            QCOMPARE(storedValue(name.trimmed(), QStringLiteral("Presentacion")).toString(), storedPresentation);
    }

    void navigationAsksOnlyForANamedDrugWithChanges()
    {
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            // Passing through a presentation that lacks its last line break changes the drug.
            f->txtPresentacion->setFocus();
            f->txtNombreComercial->setFocus();
            mirvotest::boxes().expectMessage(kAskSave, vb::Yes);
            click(f->cmdNextFarma);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            click(f->cmdNextFarma); // the last drug stays shown
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            click(f->cmdFirstFarma);
            click(f->cmdPreviousFarma);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Aspirina"));
            // Answered No, the edits are dropped.
            QTest::keyClicks(f->txtLaboratorio, QStringLiteral("Bayer"));
            mirvotest::boxes().expectMessage(kAskSave, vb::No);
            click(f->cmdLastFarma);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            // The keys show pictures and keep the access keys of their captions.
            QVERIFY(!f->cmdFirstFarma->icon().isNull());
            QCOMPARE(f->cmdPreviousFarma->shortcut(), QKeySequence(QStringLiteral("Alt+V")));
            QCOMPARE(f->cmdNextFarma->toolTip(), QStringLiteral("Siguiente"));
        });
        QCOMPARE(storedValue(QStringLiteral("Aspirina"), QStringLiteral("Presentacion")).toString(),
                 QStringLiteral("Tabletas\r\n"));
        QVERIFY(storedValue(QStringLiteral("Aspirina"), QStringLiteral("Laboratorio")).isNull());
    }

    void emptiedNameAsksNothingAndIsRefused()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            f->txtNombreComercial->clear();
            QTest::keyClicks(f->txtLaboratorio, QStringLiteral("Bayer"));
            mirvotest::boxes().expectMessage(k3058);
            click(f->cmdNextFarma);
            QCOMPARE(f->txtLaboratorio->text(), QStringLiteral("Bayer"));
            f->datFarma->UpdateControls();
        });
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")}));
    }

    void updateRenamesAndRefusesADuplicate()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            f->txtNombreComercial->selectAll();
            QTest::keyClicks(f->txtNombreComercial, QStringLiteral("penicilina"));
            mirvotest::boxes().expectMessage(k3022);
            click(f->cmdEditFarma);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("penicilina"));
            f->txtNombreComercial->selectAll();
            QTest::keyClicks(f->txtNombreComercial, QStringLiteral("Acetaminofen"));
            click(f->cmdEditFarma);
        });
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Acetaminofen"), QStringLiteral("Penicilina")}));
    }

    void deleteKeepsOnCancelAndMovesOn_data()
    {
        QTest::addColumn<QStringList>("drugs");
        QTest::addColumn<int>("shownAt");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QStringList>("left");
        const QStringList three{QStringLiteral("Aspirina"), QStringLiteral("Bromuro"), QStringLiteral("Penicilina")};
        QTest::newRow("cancel") << three << 1 << int(vb::Cancel) << "Bromuro" << three;
        QTest::newRow("middle") << three << 1 << int(vb::OK) << "Penicilina"
                                << QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")};
        QTest::newRow("last") << three << 2 << int(vb::OK) << "Bromuro"
                              << QStringList{QStringLiteral("Aspirina"), QStringLiteral("Bromuro")};
        QTest::newRow("only") << QStringList{QStringLiteral("Aspirina")} << 0 << int(vb::OK) << "" << QStringList{};
    }
    void deleteKeepsOnCancelAndMovesOn()
    {
        QFETCH(QStringList, drugs);
        QFETCH(int, shownAt);
        QFETCH(int, answer);
        QFETCH(QString, shownAfter);
        QFETCH(QStringList, left);
        QList<Drug> rows;
        for (const QString& d : drugs)
            rows.append({d});
        makeCatalogue(rows);
        open([&](FrmFarmacos* f) {
            for (int i = 0; i < shownAt; ++i)
                click(f->cmdNextFarma);
            mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar este fármaco?\r\n") +
                                                 drugs.at(shownAt) +
                                                 QStringLiteral("\r\n Ya que no podrá recuperarlo."),
                                             answer);
            click(f->cmdDeleteFarma);
            QCOMPARE(mirvotest::boxes().shown().last().style, vb::OKCancel | vb::DefaultButton2 | vb::Critical);
            QCOMPARE(f->txtNombreComercial->text(), shownAfter);
            QCOMPARE(f->FarmaTableEmpty, left.isEmpty());
            QCOMPARE(f->cmdEditFarma->isVisible(), !left.isEmpty());
        });
        QCOMPARE(storedNames(), left);
    }

    void emptyCatalogueOffersOnlyANewDrug()
    {
        makeCatalogue({});
        open([&](FrmFarmacos* f) {
            QVERIFY(f->FarmaTableEmpty);
            QVERIFY(!f->cmdEditFarma->isVisible() && !f->cmdDeleteFarma->isVisible());
            QVERIFY(f->txtNombreComercial->isReadOnly() && f->txtPresentacion->isReadOnly());
            QVERIFY(!f->txtLaboratorio->isReadOnly());
            // The pointer beside "&Nuevo fármaco" shows on every other tick.
            QList<bool> shown;
            for (int i = 0; i < 4; ++i) {
                f->timerFarma->fire();
                shown << f->imgPointLFarma->isVisible();
            }
            QCOMPARE(shown.count(true), 2);
            QVERIFY(shown.at(0) != shown.at(1));
            // Navigation does nothing and asks nothing.
            click(f->cmdNextFarma);
            // "Buscar" starts a new drug.
            click(f->cmdSearchFarma);
            QVERIFY(f->AddingFarma);
            QCOMPARE(f->frontPanel(), f->fraFarmacos);
            QVERIFY(!f->txtNombreComercial->isReadOnly());
            QTest::keyClicks(f->txtNombreComercial, QStringLiteral("Aspirina"));
            click(f->cmdSaveFarma);
            QVERIFY(!f->FarmaTableEmpty);
            QVERIFY(f->cmdEditFarma->isVisible());
            for (int i = 0; i < 3; ++i) {
                f->timerFarma->fire();
                QVERIFY(!f->imgPointLFarma->isVisible());
            }
        });
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Aspirina")});
    }

    void refusedKeysAndFocusColour()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}});
        open([&](FrmFarmacos* f) {
            f->txtNombreGenerico->setFocus();
            QTest::keyClicks(f->txtNombreGenerico, QStringLiteral("a'b|c"));
            QCOMPARE(f->txtNombreGenerico->text(), QStringLiteral("abc"));
            QTest::keyClick(f->txtNombreGenerico, Qt::Key_Backspace);
            QCOMPARE(f->txtNombreGenerico->text(), QStringLiteral("ab"));
            QCOMPARE(f->txtNombreGenerico->palette().color(QPalette::Base), QColor(255, 255, 192));
            f->txtDescripcion->setFocus();
            QVERIFY(f->txtNombreGenerico->palette().color(QPalette::Base) != QColor(255, 255, 192));
            f->datFarma->UpdateControls();
        });
    }

    // Tab goes through the six boxes in the order of their numbers, then through the commands
    // the state shows ("&Guardar" only while a new drug is added), the enlarge buttons last;
    // Tab in a long box moves on instead of writing a tab.
    void tabOrderOfTheCatalogue()
    {
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas\r\n")},
                       {QStringLiteral("Bromuro"), {}, QStringLiteral("Jarabe\r\n")}});
        const QStringList boxes{"txtNombreComercial",    "txtNombreGenerico", "txtDescripcion",
                                "txtContraindicaciones", "txtPresentacion",   "txtLaboratorio"};
        const QStringList enlarge{"cmdShowMoreDescripcion", "cmdShowMoreContraindicaciones", "cmdShowMoreDosis"};
        const QStringList browsing =
            boxes + QStringList{"cmdNewFarma",      "cmdEditFarma",        "cmdDeleteFarma", "cmdFirstFarma",
                                "cmdPreviousFarma", "cmdNextFarma",        "cmdLastFarma",   "cmdFarmaFastSearch",
                                "cmdSearchFarma",   "cmdBackTofrmHistoria"} +
            enlarge;
        open([&](FrmFarmacos* f) {
            QCOMPARE(drugfixture::tabCycleFrom(f->txtNombreComercial), browsing);
            QCOMPARE(f->txtDescripcion->toPlainText(), QString());
            click(f->cmdNewFarma);
            QCOMPARE(drugfixture::tabCycleFrom(f->txtNombreComercial),
                     (boxes + QStringList{"cmdSaveFarma", "cmdCancelFarma"} + enlarge));
            click(f->cmdCancelFarma);
            QCOMPARE(drugfixture::tabCycleFrom(f->txtNombreComercial), browsing);
        });
    }

    // The window has no default button: Enter in a one-line box does nothing, Enter on the
    // focused button clicks it, Enter in the presentation box starts a new line; Escape closes
    // nothing.
    void enterAndEscape()
    {
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas\r\n")}});
        open([&](FrmFarmacos* f) {
            for (QWidget* box : QList<QWidget*>{f->txtNombreComercial, f->txtNombreGenerico, f->txtLaboratorio}) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), box);
            }
            QVERIFY(f->cmdShowMoreDescripcion->isVisible());
            QVERIFY(!f->AddingFarma);
            f->cmdNewFarma->setFocus();
            QTest::keyClick(f->cmdNewFarma, Qt::Key_Return);
            QVERIFY(f->AddingFarma);
            QCOMPARE(QApplication::focusWidget(), f->txtNombreComercial);
            QTest::keyClicks(f->txtNombreComercial, QStringLiteral("Bromuro"));
            f->txtPresentacion->setFocus();
            QTest::keyClicks(f->txtPresentacion, QStringLiteral("Jarabe"));
            QTest::keyClick(f->txtPresentacion, Qt::Key_Return);
            QTest::keyClicks(f->txtPresentacion, QStringLiteral("Una cucharada"));
            QTest::keyClick(f->txtPresentacion, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), f->cmdSaveFarma);
            QTest::keyClick(f->cmdSaveFarma, Qt::Key_Return);
            QVERIFY(!f->AddingFarma);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(f->isVisible());
        });
        QCOMPARE(storedNames(), (QStringList{"Aspirina", "Bromuro"}));
        QCOMPARE(storedValue(QStringLiteral("Bromuro"), QStringLiteral("Presentacion")).toString(),
                 QStringLiteral("Jarabe\r\nUna cucharada\r\n"));
    }

    // The access keys of the record commands, on the buttons the state shows.
    void accessKeysOfTheRecordCommands()
    {
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas\r\n")},
                       {QStringLiteral("Bromuro"), {}, QStringLiteral("Jarabe\r\n")},
                       {QStringLiteral("Penicilina"), {}, QStringLiteral("Ampolletas\r\n")}});
        open([&](FrmFarmacos* f) {
            auto alt = [f](Qt::Key key) { mirvotest::accessKey(f, key); };
            const struct {
                Qt::Key key;
                const char* shown;
            } moves[] = {
                {Qt::Key_U, "Penicilina"}, {Qt::Key_V, "Bromuro"}, {Qt::Key_P, "Aspirina"}, {Qt::Key_S, "Bromuro"}};
            for (const auto& move : moves) {
                alt(move.key);
                QCOMPARE(f->txtNombreComercial->text(), QLatin1String(move.shown));
            }
            alt(Qt::Key_N); // "&Nuevo fármaco"
            QVERIFY(f->AddingFarma);
            alt(Qt::Key_C); // "&Cancelar" while adding
            QVERIFY(!f->AddingFarma);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Bromuro"));
            alt(Qt::Key_N);
            QVERIFY(f->AddingFarma);
            QTest::keyClicks(f->txtNombreComercial, QStringLiteral("Zinc"));
            alt(Qt::Key_G); // "&Guardar"
            QVERIFY(!f->AddingFarma);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Zinc"));
            f->txtNombreGenerico->setFocus();
            QTest::keyClicks(f->txtNombreGenerico, QStringLiteral("Sulfato"));
            alt(Qt::Key_C); // "A&ctualizar" while browsing
            QCOMPARE(storedValue(QStringLiteral("Zinc"), QStringLiteral("NombreGenerico")).toString(),
                     QStringLiteral("Sulfato"));
            mirvotest::boxes().expectMessage(
                QStringLiteral(
                    "¿Está seguro que desea eliminar este fármaco?\r\nZinc\r\n Ya que no podrá recuperarlo."),
                vb::Cancel);
            alt(Qt::Key_L); // "E&liminar"
        });
        QCOMPARE(storedNames(), (QStringList{"Aspirina", "Bromuro", "Penicilina", "Zinc"}));
    }

    // The tools' keys act on the word at the caret of the focused box, Ctrl+E selects its whole
    // text; on a button they do nothing.
    void menuKeysActOnTheFocusedBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result");
        QTest::newRow("F4 upper case") << int(Qt::Key_F4) << "ácido FÓLICO";
        QTest::newRow("F5 lower case") << int(Qt::Key_F5) << "ácido fólico";
        QTest::newRow("F6 initial capital") << int(Qt::Key_F6) << "ácido Fólico";
    }
    void menuKeysActOnTheFocusedBox()
    {
        QFETCH(int, key);
        QFETCH(QString, result);
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas\r\n")}});
        open([&](FrmFarmacos* f) {
            f->txtDescripcion->setFocus();
            f->txtDescripcion->insertPlainText(QStringLiteral("ácido fóLICO"));
            QTest::keyClick(f->txtDescripcion, Qt::Key_Left);
            QTest::keyClick(f->txtDescripcion, Qt::Key(key));
            QCOMPARE(f->txtDescripcion->toPlainText(), result);
            QTest::keyClick(f->txtDescripcion, Qt::Key_E, Qt::ControlModifier);
            QCOMPARE(f->txtDescripcion->textCursor().selectedText(), result);
            f->txtNombreGenerico->setFocus();
            QTest::keyClicks(f->txtNombreGenerico, QStringLiteral("Sulfato"));
            QTest::keyClick(f->txtNombreGenerico, Qt::Key_E, Qt::ControlModifier);
            QCOMPARE(f->txtNombreGenerico->selectedText(), QStringLiteral("Sulfato"));
            f->cmdNewFarma->setFocus();
            QTest::keyClick(f->cmdNewFarma, Qt::Key(key));
            QCOMPARE(f->txtDescripcion->toPlainText(), result);
            f->datFarma->UpdateControls();
        });
    }

    void prescriptionModeKeepsItsWayOut()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}});
        open(
            [&](FrmFarmacos* f) {
                QCOMPARE(f->frontPanel(), f->fraRecipe);
                QVERIFY(!f->mnuFileExit->isEnabled());
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->txtRecipe));
                f->close();
                f->mnuFileExit->trigger();
                QVERIFY(f->isVisible());
                click(f->cmdToFarmacos);
                QCOMPARE(f->frontPanel(), f->fraFarmacos);
                QVERIFY(!f->cmdBackTofrmHistoria->isVisible());
                QVERIFY(f->cmdBackToRecipe->isVisible());
                click(f->cmdNewFarma);
                QVERIFY(!f->cmdBackToRecipe->isVisible());
                QTest::keyClicks(f->txtNombreComercial, QStringLiteral("Bromuro"));
                click(f->cmdSaveFarma);
                QVERIFY(f->cmdBackToRecipe->isVisible());
                QVERIFY(!f->cmdBackTofrmHistoria->isVisible());
                f->close();
                QVERIFY(f->isVisible());
                click(f->cmdBackToRecipe);
                QCOMPARE(f->frontPanel(), f->fraRecipe);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->txtRecipe));
            },
            10);
    }

    // FARMACOS.MDB could not be opened: reported, and the window can still be left.
    void failedLoadCanBeClosed()
    {
        Prog().FarmacosDb.reset();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 3420 en frmFarmacos/Form_Load.*"));
        open(
            [&](FrmFarmacos* f) {
                f->close();
                QVERIFY(!f->isVisible());
            },
            10);
    }

    void quickSearchShowsTheClickedDrug()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Bromuro")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            click(f->cmdFarmaFastSearch);
            QVERIFY(f->picFarmaFastSearch->isVisible());
            QVERIFY(!f->cmdFarmaFastSearch->isVisible());
            QCOMPARE(f->DBComboFarmaFastSearch->Text(), QStringLiteral("Aspirina"));
            QCOMPARE(f->DBComboFarmaFastSearch->ListCount(), 3);
            // A click on the text part does nothing.
            emit f->DBComboFarmaFastSearch->Click(DataCombo::TextArea);
            QVERIFY(f->picFarmaFastSearch->isVisible());
            f->DBComboFarmaFastSearch->textPart()->clear();
            QTest::keyClicks(f->DBComboFarmaFastSearch->textPart(), QStringLiteral("pe"));
            f->DBComboFarmaFastSearch->setText(QStringLiteral("Penicilina"));
            emit f->DBComboFarmaFastSearch->Click(DataCombo::ListArea);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            QVERIFY(!f->picFarmaFastSearch->isVisible());
            QVERIFY(f->cmdFarmaFastSearch->isVisible());
        });
    }

    // A write refused while the user moves on (another drug chosen in the quick search, the
    // validate question answered Yes) gets the save messages, and the drug stays shown with
    // its edits; the catalogue keeps its rows.
    void quickSearchChoiceReportsAFailedWrite()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Bromuro")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            click(f->cmdFarmaFastSearch);
            f->txtNombreComercial->selectAll();
            QTest::keyClicks(f->txtNombreComercial, QStringLiteral("Penicilina"));
            f->DBComboFarmaFastSearch->textPart()->clear();
            QTest::keyClicks(f->DBComboFarmaFastSearch->textPart(), QStringLiteral("Bro"));
            mirvotest::boxes().expectMessage(QStringLiteral("¿Desea guardar los cambios efectuados a este fármaco?*."),
                                             vb::Yes);
            mirvotest::boxes().expectMessage(k3022);
            emit f->DBComboFarmaFastSearch->Click(DataCombo::ListArea);
            QCOMPARE(mirvotest::boxes().shown().last().style, vb::Critical);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            QCOMPARE(QApplication::focusWidget(), f->txtNombreComercial);
            // The drug shown is still the first one, edits and all.
            QCOMPARE(f->datFarma->Recordset()->Value(QStringLiteral("NombreComercial")).toString(),
                     QStringLiteral("Aspirina"));
            f->datFarma->UpdateControls();
        });
        QCOMPARE(storedNames(),
                 (QStringList{QStringLiteral("Aspirina"), QStringLiteral("Bromuro"), QStringLiteral("Penicilina")}));
    }

    // The save question of a command (here "&Nuevo fármaco") answered Yes, and the write
    // refused: the engine's reason, the command does not run, the edits stay.
    void failedSaveQuestionStopsItsCommand()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            f->txtNombreComercial->setText(QStringLiteral("PENICILINA"));
            mirvotest::boxes().expectMessage(kAskSave, vb::Yes);
            mirvotest::boxes().expectMessage(QStringLiteral("*"));
            click(f->cmdNewFarma);
            QCOMPARE(mirvotest::boxes().shown().last().text,
                     dao::JetErrorText(3022) +
                         QStringLiteral("\r\nExisten problemas en su disco o en la base de datos."));
            QCOMPARE(mirvotest::boxes().shown().last().style, vb::Critical);
            QVERIFY(!f->AddingFarma);
            QVERIFY(f->cmdNewFarma->isVisible());
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("PENICILINA"));
            f->datFarma->UpdateControls();
        });
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")}));
    }

    // A trade name with an apostrophe (pasted: typing refuses it) is stored, and the reopening
    // of the catalogue comes back to it.
    void reopeningFindsANameWithAnApostrophe()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Bromuro")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            click(f->cmdNextFarma);
            f->txtNombreComercial->setText(QStringLiteral("D'Artagnan"));
            click(f->cmdEditFarma);
            click(f->cmdAllFarma);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("D'Artagnan"));
            click(f->cmdNextFarma);
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Penicilina"));
        });
        QCOMPARE(storedNames(),
                 (QStringList{QStringLiteral("Aspirina"), QStringLiteral("D'Artagnan"), QStringLiteral("Penicilina")}));
    }

    // Another workstation is writing into FARMACOS.MDB: "&Guardar", "A&ctualizar" and
    // "E&liminar" show the engine's reason and report nothing as done.
    void anotherWorkstationsWriteRefusesEveryCommand()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Penicilina")}});
        drugfixture::OtherWriter other(Prog().FarmacosDbPath);
        QVERIFY(other.ok());
        const int timeout = dao::LockTimeout();
        dao::SetLockTimeout(100);
        const auto restoreTimeout = qScopeGuard([&] { dao::SetLockTimeout(timeout); });
        const auto expectRefusal = [] { mirvotest::boxes().expectMessage(QStringLiteral("*")); };
        const auto refusalShown = [] {
            const RecordedBox box = mirvotest::boxes().shown().last();
            QCOMPARE(box.style, vb::Critical);
            QCOMPARE(box.title, QStringLiteral("Mirvo"));
            QVERIFY2(box.text.startsWith(dao::JetErrorText(box.text == dao::JetErrorText(3260) ? 3260 : 3186)),
                     qPrintable(box.text));
        };
        open([&](FrmFarmacos* f) {
            click(f->cmdNewFarma);
            QTest::keyClicks(f->txtNombreComercial, QStringLiteral("Bromuro"));
            expectRefusal();
            click(f->cmdSaveFarma);
            refusalShown();
            QVERIFY(f->AddingFarma);
            click(f->cmdCancelFarma);

            QTest::keyClicks(f->txtLaboratorio, QStringLiteral("Bayer"));
            expectRefusal();
            click(f->cmdEditFarma);
            refusalShown();
            QCOMPARE(f->txtLaboratorio->text(), QStringLiteral("Bayer"));
            f->datFarma->UpdateControls();

            mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar este fármaco?*"), vb::OK);
            expectRefusal();
            click(f->cmdDeleteFarma);
            refusalShown();
            QCOMPARE(f->txtNombreComercial->text(), QStringLiteral("Aspirina"));
            QVERIFY(f->cmdDeleteFarma->isVisible());
        });
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")}));
        QVERIFY(storedValue(QStringLiteral("Aspirina"), QStringLiteral("Laboratorio")).isNull());
    }

    void searchFieldCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("column");
        QTest::newRow("trade name") << "Nombre Comercial"
                                    << "NombreComercial";
        QTest::newRow("contraindications") << "Contraindicaciones, Efectos sec"
                                           << "Contraindicaciones";
        QTest::newRow("laboratory") << "Laboratorio"
                                    << "Laboratorio";
        QTest::newRow("typed column name") << "Presentacion"
                                           << "";
        QTest::newRow("bracket") << "Laboratorio] OR 1=1 --"
                                 << "";
    }
    void searchFieldCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, column);
        QCOMPARE(FarmaFieldColumn(caption), column);
    }

    void unknownSearchFieldIsRefusedWithItsMessage()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}});
        open([&](FrmFarmacos* f) {
            click(f->cmdSearchFarma);
            QCOMPARE(f->frontPanel(), f->fraSearchFarma);
            QCOMPARE(f->cboFarmaFields->count(), 6);
            QCOMPARE(f->cboFarmaFields->currentText(), QStringLiteral("Nombre Comercial"));
            f->cboFarmaFields->setEditText(QStringLiteral("Dosis"));
            mirvotest::boxes().expectMessage(QStringLiteral("Dosis No es un campo aceptado para la búsqueda"));
            click(f->cmdSpecialSearchFarma);
            click(f->cmdCancelSearchFarma);
            QCOMPARE(f->frontPanel(), f->fraFarmacos);
            QVERIFY(f->fraFarmaEdit->isVisible());
        });
    }
};

MIRVO_TEST_CLASS(DrugWindowTest)
#include "tst_drugs.moc"
