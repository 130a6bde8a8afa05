/*
 * Enlarges the note box over the diagnosis and treatment controls and shrinks it again, swapping
 * the two keys that do so.
 */
#include "records/enlargednote.h"

#include "platform/ui/richtextbox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

EnlargedNote::EnlargedNote(const FrmHistoriaControls& controls, PanelCovers& covers) : c(controls), m_covers(covers) {}

QList<QWidget*> EnlargedNote::covered() const
{
    return {c.lblDx, c.imgCopyDiag, c.imgSearchDiag, c.txtDx, c.lblTTO, c.imgCopyTto, c.imgSearchTto, c.cmdRecipe, c.txtTTO};
}

QList<QWidget*> EnlargedNote::ownControls() const { return {c.txtHistory}; }

void EnlargedNote::open(int height)
{
    c.txtHistory->resize(c.txtHistory->width(), height);
    // The taller box overlaps its siblings, and those stacked above it would otherwise hide part
    // of it.
    c.txtHistory->raise();
    c.cmdShowMoreHist->hide();
    c.cmdShowNormalHist->show();
    m_open = true;
    // Called after m_open is set, so isOpen() already gives the new state.
    m_covers.changed();
}

void EnlargedNote::close(int height)
{
    c.txtHistory->resize(c.txtHistory->width(), height);
    c.cmdShowMoreHist->show();
    c.cmdShowNormalHist->hide();
    m_open = false;
    m_covers.changed();
}
