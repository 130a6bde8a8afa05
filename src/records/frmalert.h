#pragma once
// The pet's alert: the editor frmIDAviso ("Editor de alertas") and the alert window frmAlerta
// (" Información importante"), both handed their text through Prog().AlertText.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QGroupBox;

// In: AlertText. Out: AlertText and CancelFlag ("&Cancelar" sets it and empties the text;
// "&Aplicar" gives the typed text, or "" when it holds only blanks).
class FrmIDAviso : public QDialog {
    Q_OBJECT
public:
    explicit FrmIDAviso(QWidget* parent = nullptr);
    static constexpr int MaxChars = 210;

    QLabel* lblMainInfo = nullptr;
    QPlainTextEdit* txtIDAviso = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The explanation shown above the box.
    static QString InfoText();

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void limitText();
};

// Shows AlertText, its first 210 characters in red, after a beep.
class FrmAlerta : public QDialog {
    Q_OBJECT
public:
    explicit FrmAlerta(QWidget* parent = nullptr);
    QGroupBox* sspnlIDAviso = nullptr;
    QTextEdit* rtfAlertaText = nullptr;
    QPushButton* cmdExit = nullptr;
};

// The alert window for the text in AlertText, when it is not empty.
void ShowAlertaIfAny();
