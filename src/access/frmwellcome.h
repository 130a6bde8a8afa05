#pragma once
// The first window of every run. Without a master password it welcomes and admits with
// full access; with one it asks for a user and an 8-character password (three wrong
// passwords end the program) and lets the holder of the master password change the users
// or switch passwords off. Leaves Prog().UserFullAccess and Prog().UserName for the main window.
#include <QDialog>
#include <QPoint>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PasswordEntry;
struct ProgramState;

class FrmWellcome : public QDialog {
    Q_OBJECT
public:
    explicit FrmWellcome(QWidget* parent = nullptr);
    // Form_Load: reads the stored passwords and takes the welcome or the login face.
    // False when the program was ended (the stored passwords could not be read).
    bool load();

    void GetUsersAndKeys();
    void GetPassWordAndLevel();
    void SetFormForPsWrd();

    int failedAttempts() const { return m_failedAttempts; }
    QString typedPassword() const { return m_typedPassword; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool passwordKey(QChar ch);
    bool passwordBackspace();
    void masterLoggedIn();
    void userLoggedIn();
    void continueClicked();
    void runUserWindow(const QString& errorLocation, QString ProgramState::*passwordNow);
    void activateClicked();
    void modifyClicked();
    void deactivateClicked();
    void endProgram();
    void admit(); // the window closes and the start-up goes on

    QString m_typedPassword;
    int m_failedAttempts = 0;
    QStringList m_userRecords;
    bool m_ended = false;
    QPoint m_dragOffset;

    QGroupBox* m_frame;
    QLabel* m_info;
    QLabel* m_psWord;
    QLabel* m_userListLabel;
    QComboBox* m_users;
    QLabel* m_passwordLabel;
    PasswordEntry* m_password;
    QPushButton* m_activate;
    QPushButton* m_deactivate;
    QPushButton* m_modify;
    QPushButton* m_continue;
    QPushButton* m_cancel;
    QLineEdit* m_web;
};

// Shows the login window once at start-up. Returns true when the start-up goes on, false
// when the program was ended inside it (the end hook returned, as it does in tests).
bool ShowLoginWindow(QWidget* parent = nullptr);
