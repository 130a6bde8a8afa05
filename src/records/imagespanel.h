#pragma once
// The images panel of the notes view: over the note, its diagnosis and its treatment while
// open. It belongs to the note it was opened on, and its keys act on that note alone.
#include "records/frmhistoria_controls.h"
#include "records/windowpanel.h"

class ImagesPanel : public FramePanel {
public:
    explicit ImagesPanel(const FrmHistoriaControls& controls);
    QList<QWidget*> covered() const override { return NoteAreaControls(c); }
    bool coversNote() const override { return true; }

    // The note whose list the panel shows, bound as it opens: a stored note's key and pet, or
    // the note being added.
    struct BoundNote {
        long key = 0;
        long pet = 0;
        bool added = false;
    };
    const BoundNote& note() const { return m_note; }
    void bind(const BoundNote& note) { m_note = note; }

private:
    const FrmHistoriaControls& c;
    BoundNote m_note;
};
