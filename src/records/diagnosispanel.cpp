/*
 * Builds the panel on PicSearchDiag; the controls must outlive it.
 */
#include "records/diagnosispanel.h"

#include <QFrame>

DiagnosisPanel::DiagnosisPanel(const FrmHistoriaControls& controls) : FramePanel(controls.PicSearchDiag), c(controls)
{
}
