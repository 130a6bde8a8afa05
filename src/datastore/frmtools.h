#pragma once
// The tools window " Herramientas de Mirvo": for each database, repair and compaction,
// backup and restore; besides them the global purge, the system date and time window and
// the way back to the main window. It runs inside the maintenance cycle (RunToolsWindow),
// with no database open.
#include <QDialog>
#include <functional>

class QPushButton;
class QStatusBar;
class StatusHints;

class FrmTools : public QDialog {
    Q_OBJECT
public:
    explicit FrmTools(QWidget* parent = nullptr);

    QPushButton *cmdRepairConsulta, *cmdRepairFarma, *cmdBackupConsulta, *cmdRestoreConsulta, *cmdBackupFarma,
        *cmdRestoreFarma, *cmdGlobalDelete, *cmdDateTime, *cmdExitTools;
    QStatusBar* StatusBar;

    void DisableButtons();
    void EnableButtons();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdRepairConsulta_Click();
    void cmdRepairFarma_Click();
    void backup(const QString& path);
    void restore(const QString& path, const QString& warning);
    // Runs an operation with the buttons disabled, whatever it raises.
    void withButtonsDisabled(const QString& location, const std::function<void()>& operation);
    QList<QPushButton*> buttons() const;
    StatusHints* m_hints;
    bool m_working = false;
};
