#pragma once
// The note box enlarged ("Ampliar") over the diagnosis and treatment, until "Reducir".
#include "records/frmhistoria_controls.h"
#include "records/windowpanel.h"

class EnlargedNote : public WindowPanel {
public:
    EnlargedNote(const FrmHistoriaControls& controls, PanelCovers& covers);
    bool isOpen() const override { return m_open; }
    QList<QWidget*> covered() const override;
    // The note alone: Tab stays in it.
    QList<QWidget*> ownControls() const override;
    // The note box `height` tall in front of what it covers, "Reducir" in place of "Ampliar".
    void open(int height);
    // The note box back to `height`, "Ampliar" again.
    void close(int height);

private:
    const FrmHistoriaControls& c;
    PanelCovers& m_covers;
    bool m_open = false;
};
