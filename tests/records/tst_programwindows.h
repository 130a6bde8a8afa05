#pragma once
// The program's windows as tests open them on their own, each made by the name of its test row,
// and the drug database and main window stand-in the drug windows are made over.
#include "access/frmkeys.h"
#include "access/frmpsword.h"
#include "access/frmwellcome.h"
#include "agenda/frmagenda.h"
#include "core/globals.h"
#include "datastore/frmdatetime.h"
#include "datastore/frmtools.h"
#include "datastore/schema.h"
#include "pharmacy/frmfarmacos.h"
#include "pharmacy/frmoptions02.h"
#include "pharmacy/frmoptions03.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "records/frmalert.h"
#include "records/frmhistoria.h"
#include "records/searchdialogs.h"

#include <QList>
#include <QMetaType>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <utility>

namespace programwindows {
using WindowMaker = std::function<QWidget*()>;
} // namespace programwindows
Q_DECLARE_METATYPE(programwindows::WindowMaker)

namespace programwindows {

// The window the drug windows are made over, in the main window's place.
inline QWidget& mainStandIn()
{
    static QWidget window;
    return window;
}

// Opens a new drug database and places the main window's stand-in: what the drug windows need.
inline void prepareDrugWindows()
{
    Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
    CreateFarmacosDbase();
    Prog().FarmacosDb = dao::OpenDatabase(Prog().FarmacosDbPath);
    mainStandIn().setGeometry(0, 0, 1000, 800);
}

// Every window a test may name, by the name of its row.
inline const QList<std::pair<const char*, WindowMaker>>& allWindows()
{
    static const QList<std::pair<const char*, WindowMaker>> windows{
        {"main window", [] { return new FrmHistoria; }},
        {"welcome", [] { return new FrmWellcome; }},
        {"master key and users", [] { return new FrmKeys; }},
        {"new password", [] { return new FrmPsWord; }},
        {"new password, second entry",
         [] {
             auto* window = new FrmPsWord;
             window->show();
             QTest::keyClicks(window->findChild<QWidget*>(QStringLiteral("TextPsWrd1")), QStringLiteral("abcd1234"));
             return window;
         }},
        {"pet search", [] { return new FrmFindData; }},
        {"note search", [] { return new FrmFind2; }},
        {"date and time", [] { return new FrmDateTime; }},
        {"agenda", [] { return new FrmAgenda(std::nullopt, nullptr, {}); }},
        {"drug window", [] { return new FrmFarmacos(&mainStandIn()); }},
        {"prescription",
         [] {
             Prog().HistoriaState = 10;
             Prog().CurrentPetName = QStringLiteral("Firulais");
             return new FrmFarmacos(&mainStandIn());
         }},
        {"prescription header options", [] { return new FrmOptions02; }},
        {"prescription options", [] { return new FrmOptions03; }},
        {"alert editor", [] { return new FrmIDAviso; }},
        {"tools", [] { return new FrmTools; }},
    };
    return windows;
}

// The column "make" and a row for each window named, in that order.
inline void addWindowRows(std::initializer_list<const char*> names)
{
    QTest::addColumn<WindowMaker>("make");
    for (const char* name : names) {
        const auto& windows = allWindows();
        const auto found = std::find_if(windows.begin(), windows.end(),
                                        [name](const auto& window) { return qstrcmp(window.first, name) == 0; });
        if (found == windows.end()) qFatal("no window named %s", name);
        QTest::newRow(name) << found->second;
    }
}

} // namespace programwindows
