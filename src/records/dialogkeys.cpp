/*
 * Builds the two keys and hands them back through the reference parameters; connecting them is
 * left to the caller.
 */
#include "records/dialogkeys.h"

#include <QBoxLayout>
#include <QPushButton>

void AddApplyCancelKeys(QWidget* parent, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    ok = new QPushButton(QStringLiteral("&Aplicar"), parent);
    ok->setObjectName(QStringLiteral("cmdOK"));
    cancel = new QPushButton(QStringLiteral("&Cancelar"), parent);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {ok, cancel}) {
        // Buttons in a QDialog are auto-default unless told otherwise.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
}
