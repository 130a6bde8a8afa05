#pragma once
// Keys shared by the small editing dialogs.
class QBoxLayout;
class QPushButton;
class QWidget;

// Adds a row with "&Aplicar" (cmdOK) and "&Cancelar" (cmdCancel) of parent to layout. Neither
// key is the default one, so Enter does not press them.
void AddApplyCancelKeys(QWidget* parent, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);
