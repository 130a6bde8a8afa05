#pragma once
// The pet search panel of the pets view: over the photograph and the other data while open.
#include "records/frmhistoria_controls.h"
#include "records/windowpanel.h"

class PetSearchPanel : public FramePanel {
public:
    explicit PetSearchPanel(const FrmHistoriaControls& controls);
    QList<QWidget*> covered() const override;

private:
    const FrmHistoriaControls& c;
};
