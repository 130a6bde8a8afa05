#pragma once
// The main window's fixture with the real drug window behind its prescription key and the
// program's timers stopped.
#include "tst_notefixture.h"

#include "core/windowutils.h"
#include "pharmacy/frmfarmacos.h"
#include "platform/sys/vbtimer.h"

namespace notefixture {

class DrugWindowFixture : public MainWindowFixture {
    Q_OBJECT
protected slots:
    void init()
    {
        MainWindowFixture::init();
        VbTimer::StopAllForTests(true);
        SetFarmacosWindowFactory([] { return new FrmFarmacos(MainWindow()); });
    }
    void cleanup()
    {
        SetFarmacosWindowFactory(nullptr);
        MainWindowFixture::cleanup();
    }
};

} // namespace notefixture
