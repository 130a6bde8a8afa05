/*
 * Wraps the PicSearchID frame as a panel and lists the widgets under it; the controls are held by
 * reference, so they must outlive it.
 */
#include "records/petsearchpanel.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>

PetSearchPanel::PetSearchPanel(const FrmHistoriaControls& controls) : FramePanel(controls.PicSearchID), c(controls) {}

QList<QWidget*> PetSearchPanel::covered() const { return {c.fraFoto, c.fraOtrosDatos, c.txtFotoFilename}; }
