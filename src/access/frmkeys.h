#pragma once
// The user and master-password window: sets the master password (stored at once) and adds
// and removes users (stored as a whole by "Salir"; "Cancelar" drops the changes).
// Opened without a master password it shows only the master-password frame until one is set.
#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class FrmKeys : public QDialog {
    Q_OBJECT
public:
    explicit FrmKeys(QWidget* parent = nullptr);
    // Reads the stored users into the list; raises VbError on a record that cannot be read.
    void load();

    // The window's operations.
    void GetUsersAndKeys();
    bool AddToList(const QString& name, const QString& password, const QString& level);
    void DeleteUser();
    QStringList SetArray();
    // False when found (and then selected), true when the name is not in the list.
    bool SearchCombo(const QString& name);

    bool usersChanged() const { return m_usersChanged; }

private:
    void setMainKeyClicked();
    void setPasswordClicked();
    void deleteUserClicked();
    void exitClicked();
    // Stores this window's changes over the stored list; false when another workstation's
    // changes kept some of them out (the window then shows the stored list).
    bool storeChangedList(const QStringList& records);
    void showStoredList();
    void entrySelected(int row);
    void showWholeEditor(bool whole);
    void showCount();
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool m_usersChanged = false;
    bool m_listFull = false;
    QStringList m_loaded; // the records as read, what "Salir" merges this window's changes from
    QStringList m_records;
    QStringList m_passwords; // lstPassWords
    QStringList m_levels;    // lstNivel

    QGroupBox* m_mainKeyFrame;
    QWidget* m_editor;
    QPushButton* m_setMainKey;
    QPushButton* m_exitTop;
    QPushButton* m_exitBottom;
    QLineEdit* m_name;
    QPushButton* m_level1;
    QPushButton* m_level2;
    QLineEdit* m_level;
    QPushButton* m_setPassword;
    QPushButton* m_deleteUser;
    QListWidget* m_users;
    QLineEdit* m_password;
    QLineEdit* m_count;
    QPushButton* m_cancel;
};

// Builds the window, reads the users (a failure raises VbError before anything is shown)
// and shows it modally.
void ShowUserWindow(QWidget* parent = nullptr);
