#pragma once
// The drive window " Especificar disco de respaldo": the first step of the folder backup. The
// receptionist picks the mounted volume (a USB stick, another disk) that receives the copy of
// the program folder; the window refuses the program folder's own volume, compacts both
// databases and remembers the choice in BackUpPath. "&Cancelar" leaves with CancelFlag True.
#include "datastore/backupvolumes.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// What "&Respaldar" hands the backup window: the program folder as the source, the chosen
// volume's mount point as the target, and the device mounted there now (the copy goes only onto
// that one).
void SetBackupSourceAndTarget(const QString& source, const QString& mountPoint);

class FrmSetDrives : public QDialog {
    Q_OBJECT
public:
    explicit FrmSetDrives(QWidget* parent = nullptr);

    QLabel* lblUnidadRespaldo;
    QLabel* lblInfo;
    QComboBox* Drive2; // the mounted volumes; the item data is the mount point
    QPushButton* cmdBackup;
    QPushButton* btnExit;

    void DisableControls();
    void EnableControls();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void Drive2_Change();
    void cmdBackup_Click();
    void btnExit_Click();
    // Selects the volume of the program folder, as a first use shows it.
    void selectProgramVolume();
    void showHint(const QString& text, const QColor& colour = QColor());

    QList<BackupVolume> m_volumes;
    QString m_programMount;
    bool m_leaving = false;
};
