#pragma once
// The general options window ("Opciones de QZ"): the country and language the program runs
// under and the direct-printing option. Aceptar stores DirectPrint with the other general
// options (WriteOptions); Cancelar stores nothing.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class FrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit FrmOptions(QWidget* parent = nullptr);
    QLabel* lblPais;
    QLabel* lblLenguaje;
    QCheckBox* chkImpresionDirecta;
    QPushButton* SScmdOk;
    QPushButton* SScmdCancel;

private:
    void SScmdOk_Click();
};

// Shows a new options window modally.
void ShowOptions();
