#pragma once
// The diagnosis panel of the notes view (the diagnosis list of all notes and its searches):
// over the note, its diagnosis and its treatment while open.
#include "records/frmhistoria_controls.h"
#include "records/windowpanel.h"

class DiagnosisPanel : public FramePanel {
public:
    explicit DiagnosisPanel(const FrmHistoriaControls& controls);
    QList<QWidget*> covered() const override { return NoteAreaControls(c); }
    bool coversNote() const override { return true; }

private:
    const FrmHistoriaControls& c;
};
