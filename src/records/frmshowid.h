#pragma once
// The identification window frmShowID: one pet, read by its key (the main window's shown pet) or,
// where only a name is known (an agenda line), by its name (ShowIDPetName), shown for reading; only "Otros datos" may
// be changed (typed, or by the date stamp), and that change is written to the pet's Notas when the window closes. Users
// without full access change nothing. "&Copiar" puts the whole identification on the clipboard as text.
#include <QDialog>
#include <optional>

class DataControl;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FrmShowID : public QDialog {
    Q_OBJECT
public:
    // The pet with the key `pet`; with none, the pet named by ShowIDPetName.
    explicit FrmShowID(QWidget* parent = nullptr, std::optional<long> pet = std::nullopt);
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
    // "Otros datos" typed here is written before the window goes; a refused write keeps it open
    // with the text typed.
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load(std::optional<long> pet);
    void cmdFecha_Click();
    // Writes "Otros datos" as typed; false when it was refused and the window stays.
    bool storeOtherData();
};

// Shows the identification of the pet named by ShowIDPetName, modally over `parent` (a line's
// pet in the agenda).
void ShowIdentificationWindow(QWidget* parent);
// Shows the identification of the pet with the key `pet`, modally over `parent` (the main
// window's shown pet).
void ShowIdentificationOf(QWidget* parent, long pet);
