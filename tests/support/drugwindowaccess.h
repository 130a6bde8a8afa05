#pragma once
// The tests' one way into the drug window's private parts: Inside(w)->control or ->state for its
// controls and state, Inside(w).command() for a command it keeps to itself.
#include "pharmacy/frmfarmacos.h"
#include "windowcommand.h"

#include <memory>

class FrmFarmacosTestAccess {
public:
    explicit FrmFarmacosTestAccess(FrmFarmacos* window) : w(window) {}
    FrmFarmacosInternals* operator->() const { return w; }
    FrmFarmacosInternals& operator*() const { return *w; }

    MIRVO_WINDOW_COMMAND(cmdBackToRecipe_Click)
    MIRVO_WINDOW_COMMAND(cmdToFarmacos_Click)
    MIRVO_WINDOW_COMMAND(frontPanel)
    MIRVO_WINDOW_COMMAND(navigate)
    MIRVO_WINDOW_COMMAND(prescriptionMode)
    MIRVO_WINDOW_COMMAND(SetAllFarma)

private:
    FrmFarmacos* w;
};

inline FrmFarmacosTestAccess Inside(FrmFarmacos* window) { return FrmFarmacosTestAccess(window); }
inline FrmFarmacosTestAccess Inside(const std::unique_ptr<FrmFarmacos>& window) { return Inside(window.get()); }
