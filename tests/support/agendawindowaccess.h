#pragma once
// The tests' one way into the agenda window's private parts: Inside(w)->control for its
// controls, Inside(w).command() for what it keeps to itself.
#include "agenda/frmagenda.h"
#include "windowcommand.h"

class FrmAgendaTestAccess {
public:
    explicit FrmAgendaTestAccess(FrmAgenda* window) : w(window) {}
    FrmAgendaInternals* operator->() const { return w; }
    FrmAgendaInternals& operator*() const { return *w; }

    MIRVO_WINDOW_COMMAND(frontPanel)
    MIRVO_WINDOW_COMMAND(statusText)
    MIRVO_WINDOW_COMMAND(toolbarButton)
    MIRVO_WINDOW_COMMAND(toolbarWidget)

private:
    FrmAgenda* w;
};

inline FrmAgendaTestAccess Inside(FrmAgenda* window) { return FrmAgendaTestAccess(window); }
inline FrmAgendaTestAccess Inside(const FrmAgenda* window) { return Inside(const_cast<FrmAgenda*>(window)); }
