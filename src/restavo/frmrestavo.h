#pragma once
// Restavo's one window, " Herramientas para Mirvo": repair and compaction, backup and restore
// of MIRVODAT.MDB and FARMACOS.MDB in the program folder, and the database's format version.
//
// Buttons stay enabled once enabled. While one operation runs (it lets window events run),
// a click on another button does nothing; "&Salida" still ends the program at once.
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace restavo {

class FrmRestavo : public QWidget {
    Q_OBJECT
public:
    explicit FrmRestavo(QWidget* parent = nullptr);
    ~FrmRestavo() override;
    // Form_Load: centres the window, sets the database paths, clears read-only marks, shows
    // the administrator notice where needed and the format version.
    void load();

    QProgressBar* progressBar() const { return m_progress; }
    // "Cancelar" beside the progress bar, shown while a long step can be stopped; a click asks
    // the step to stop.
    QPushButton* cancelButton() const { return m_cancel; }
    void offerCancel(bool offered);
    bool cancelRequested() const { return m_cancelRequested; }
    bool operationRunning() const { return m_busy; }

    // The click handlers.
    void cmdRepairConsulta_Click();
    void cmdForzarIDRepair_Click();
    void cmdImportingRepair_Click();
    void cmdRepairFarma_Click();
    void cmdForzarFarmaRepair_Click();
    void cmdBackupConsulta_Click();
    void cmdRestoreConsulta_Click();
    void cmdBakupFarma_Click();
    void cmdRestoreFarma_Click();
    void cmdExit_Click();

private:
    QPushButton* addButton(const char* name, const QString& caption, QWidget* frame, bool enabled,
                           void (FrmRestavo::*handler)());
    // Runs one operation unless another is running.
    void runOperation(void (FrmRestavo::*handler)());
    void FixAutonumber();
    void removeLeftoversOfEndedImport();
    void repairMainDatabase(bool skip);
    void repairDrugDatabase(bool skip);
    void backup(const QString& name);
    void restore(const QString& name, const QString& firstLine);

    bool m_busy = false;
    bool m_cancelRequested = false;
    QPushButton* m_cancel;
    QPushButton* m_forceMain;
    QPushButton* m_forceDrugs;
    QPushButton* m_importingRepair;
    QProgressBar* m_progress;
    QLabel* m_version;
};

} // namespace restavo
