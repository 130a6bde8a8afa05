#pragma once
// The drug window opened as its callers open it, driven by a step of the test.
#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vbtimer.h"
#include "pharmacy/frmfarmacos.h"
#include "support/drugwindowaccess.h"
#include "support/programtest.h"
#include "support/scriptedwindows.h"
#include "support/tabwalk.h"
#include "support/testenv.h"

#include <QApplication>
#include <QProcess>
#include <functional>
#include <memory>

namespace drugfixture {
// A fresh program for each test function, the timers stopped, and the drug window made over a
// stand-in for the main window (`mainStandIn`, 900 x 700 at 100, 80).
class DrugWindowFixture : public mirvotest::ProgramTest {
    Q_OBJECT
protected:
    std::unique_ptr<QWidget> mainStandIn;

protected slots:
    void init()
    {
        ProgramTest::init();
        VbTimer::StopAllForTests(true);
        mainStandIn = std::make_unique<QWidget>();
        mainStandIn->setGeometry(100, 80, 900, 700);
        SetFarmacosWindowFactory([this] { return new FrmFarmacos(mainStandIn.get()); });
    }
    void cleanup()
    {
        SetFarmacosWindowFactory(nullptr);
        ProgramTest::cleanup();
        mainStandIn.reset();
    }
};

// Opens the window as the toolbar key does (state 1) or as a note's "Receta" (state 10); the
// step drives it, and the window is closed afterwards when the step left it open.
inline void openDrugWindow(const std::function<void(FrmFarmacos*)>& step, int state = 1)
{
    Prog().HistoriaState = state;
    mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [&](QDialog* d) {
        auto* f = static_cast<FrmFarmacos*>(d);
        QApplication::setActiveWindow(f);
        step(f);
        if (f->isVisible()) {
            Inside(f)->FarmaCanClose = true;
            f->done(QDialog::Rejected);
        }
    });
    ShowFarmacosModal();
}

// The controls that Tab reaches in one round from `control`.
inline QStringList tabCycleFrom(QWidget* control)
{
    control->setFocus();
    return mirvotest::tabCycle();
}

// Another workstation writing into the catalogue: a second process whose transaction has begun
// to write, held until the object goes away.
class OtherWriter {
public:
    explicit OtherWriter(const QString& path);
    ~OtherWriter();
    bool ok() const { return m_ok; }

private:
    QProcess m_process;
    bool m_ok = false;
};

// A new FARMACOS.MDB holding the drugs given (trade name and presentations), opened as the
// main window keeps it.
inline void makeDrugCatalogue(const QList<std::pair<QString, QVariant>>& drugs)
{
    Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
    CreateFarmacosDbase();
    Prog().FarmacosDb = dao::OpenDatabase(Prog().FarmacosDbPath);
    for (const auto& [name, presentation] : drugs)
        Prog().FarmacosDb->Execute(QStringLiteral("INSERT INTO Farmacos (NombreComercial, Presentacion) VALUES (?, ?)"),
                                   0, {name, presentation});
}
} // namespace drugfixture
