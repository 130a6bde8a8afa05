#pragma once
// The new-password dialog: the password is typed twice, 8 characters of the password
// alphabet each time; "Aceptar" is enabled once both entries agree and hands the password
// back. Any other way out hands back nothing.
#include <QDialog>

class QLabel;
class QPushButton;
class PasswordEntry;

class FrmPsWord : public QDialog {
    Q_OBJECT
public:
    explicit FrmPsWord(QWidget* parent = nullptr);
    // Back to the first entry.
    void Iniciar();
    // The confirmed password after "Aceptar"; empty otherwise.
    QString password() const { return m_result; }

private:
    bool firstKey(QChar ch);
    bool firstBackspace();
    bool secondKey(QChar ch);
    bool secondBackspace();
    void confirmed();

    QString m_firstEntry;
    QString m_secondEntry;
    QString m_result;
    QLabel* m_info;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_num1;
    QLabel* m_num2;
    QLabel* m_point1;
    QLabel* m_point2;
    QLabel* m_activated;
    PasswordEntry* m_entry1;
    PasswordEntry* m_entry2;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Shows the dialog modally; the confirmed password, or empty when none was given.
QString AskNewPassword(QWidget* parent = nullptr);
