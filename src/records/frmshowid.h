#pragma once
// The identification window frmShowID: one pet, looked up by its name (ShowIDPetName), shown
// for reading; only "Otros datos" may be changed (typed, or by the date stamp), and that
// change is written to the pet's Notas when the window closes. Users without full access
// change nothing. "&Copiar" puts the whole identification on the clipboard as text.
#include <QDialog>

class DataControl;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FrmShowID : public QDialog {
    Q_OBJECT
public:
    explicit FrmShowID(QWidget* parent = nullptr);
    ~FrmShowID() override;

    DataControl* datID = nullptr;
    QLineEdit *txtAnimalName = nullptr, *txtBirthDate = nullptr, *txtAgeID = nullptr, *txtSexo = nullptr,
              *txtPeso = nullptr, *txtEspecie = nullptr, *txtRaza = nullptr, *txtColor = nullptr,
              *txtNameID = nullptr;
    QPlainTextEdit *txtObservaciones = nullptr, *txtTel = nullptr, *txtDomicilio = nullptr;
    QLabel* lblAviso = nullptr;
    QPushButton *cmdFecha = nullptr, *cmdCopy = nullptr, *cmdExit = nullptr;

    // The text "&Copiar" puts on the clipboard.
    QString CopyText() const;
    void SetCopy();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Form_Load();
    void cmdFecha_Click();
};

// Shows the identification of the pet named by ShowIDPetName, modally over `parent` (the main
// window's pet button, a line's pet in the agenda).
void ShowIdentificationWindow(QWidget* parent);
