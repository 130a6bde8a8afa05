/*
 * Wraps a window pointer in a small value object that Inside() builds on the spot. The arrow and
 * star operators then reach the live window itself, so a test reads and changes its real state and
 * not a copy. The wrapper owns nothing and checks nothing: the window must not be null and must
 * outlive it.
 */
#pragma once
// The tests' one way into the main window's private parts: Inside(w)->control or ->state for
// its controls and its views' and panels' state, Inside(w).command() for a command it keeps to
// itself.
#include "records/frmhistoria.h"
#include "windowcommand.h"

#include <memory>

class FrmHistoriaTestAccess {
public:
    explicit FrmHistoriaTestAccess(FrmHistoria* window) : w(window) {}
    // The pointer converts implicitly because FrmHistoriaInternals is a base of FrmHistoria. The
    // const guards only the wrapper, so the internals stay writable.
    FrmHistoriaInternals* operator->() const { return w; }
    FrmHistoriaInternals& operator*() const { return *w; }

    MIRVO_WINDOW_COMMAND(addingRecord)
    MIRVO_WINDOW_COMMAND(cmdCopyClpb_Click)
    MIRVO_WINDOW_COMMAND(cmdDeleteID_Click)
    MIRVO_WINDOW_COMMAND(cmdDelPhoto_Click)
    MIRVO_WINDOW_COMMAND(cmdEditID_Click)
    MIRVO_WINDOW_COMMAND(cmdExitIMG_Click)
    MIRVO_WINDOW_COMMAND(cmdFullScr_Click)
    MIRVO_WINDOW_COMMAND(cmdIDAviso_Click)
    MIRVO_WINDOW_COMMAND(cmdInsertFileClipB_Click)
    MIRVO_WINDOW_COMMAND(cmdNull_Click)
    MIRVO_WINDOW_COMMAND(cmdRecipe_Click)
    MIRVO_WINDOW_COMMAND(cmdReset_Click)
    MIRVO_WINDOW_COMMAND(cmdSaveIMG_Click)
    MIRVO_WINDOW_COMMAND(cmdSpecialSearchName_Click)
    MIRVO_WINDOW_COMMAND(cmdWithData_Click)
    MIRVO_WINDOW_COMMAND(comboSpecialSearchID_Click)
    MIRVO_WINDOW_COMMAND(ConvertArrayToCombo)
    MIRVO_WINDOW_COMMAND(ConvertComboToArray)
    MIRVO_WINDOW_COMMAND(CountDiags)
    MIRVO_WINDOW_COMMAND(CountIDs)
    MIRVO_WINDOW_COMMAND(DisableAllExits)
    MIRVO_WINDOW_COMMAND(fraGroup)
    MIRVO_WINDOW_COMMAND(frontGroup)
    MIRVO_WINDOW_COMMAND(hints)
    MIRVO_WINDOW_COMMAND(imgImagenes_Click)
    MIRVO_WINDOW_COMMAND(petBoxes)
    MIRVO_WINDOW_COMMAND(SetAllDiags)
    MIRVO_WINDOW_COMMAND(SetAllFromID)
    MIRVO_WINDOW_COMMAND(SetButtons)
    MIRVO_WINDOW_COMMAND(SetFocusLastIDField)
    MIRVO_WINDOW_COMMAND(SetHist)
    MIRVO_WINDOW_COMMAND(ShowHistGroup)
    MIRVO_WINDOW_COMMAND(SortFecha)
    MIRVO_WINDOW_COMMAND(statusText)
    MIRVO_WINDOW_COMMAND(TimerConsulta_Timer)
    MIRVO_WINDOW_COMMAND(tmrIDLE_Timer)
    MIRVO_WINDOW_COMMAND(toolbarButton)
    MIRVO_WINDOW_COMMAND(toolbarWidget)

private:
    FrmHistoria* w;
};

inline FrmHistoriaTestAccess Inside(FrmHistoria* window) { return FrmHistoriaTestAccess(window); }
// Borrows the pointer through get(), so ownership stays with the test; the result dangles once the
// unique_ptr is reset or destroyed.
inline FrmHistoriaTestAccess Inside(const std::unique_ptr<FrmHistoria>& window) { return Inside(window.get()); }
