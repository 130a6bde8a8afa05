/*
 * Ties the panel to its frame; the controls are held by reference and must outlive it.
 */
#include "records/imagespanel.h"

#include <QFrame>

ImagesPanel::ImagesPanel(const FrmHistoriaControls& controls) : FramePanel(controls.fraImagenes), c(controls) {}
