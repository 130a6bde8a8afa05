#pragma once
// The backup window "Respaldo Incremental": its load runs the incremental backup of the
// program folder onto the chosen volume (FolderBackup) and shows the work list, the counts and
// two bars while it runs. "&Pausa" suspends the run at its next event point; "&Salida" (during a
// pause or after the run) sets CancelFlag, which tells the launcher to close the window.
#include "datastore/folderbackup.h"

#include <QDialog>
#include <QElapsedTimer>
#include <memory>

class QEventLoop;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStatusBar;
class BackupRowsModel;

class FrmShowBkp : public QDialog, private BackupView {
    Q_OBJECT
public:
    explicit FrmShowBkp(QWidget* parent = nullptr);
    ~FrmShowBkp() override;

    // Shows the window and performs the whole run.
    void Form_Load();

    QLabel* lblInfo;
    QListView* fgrdMain;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7;
    QLabel *Picture1, *Picture2;
    QGroupBox* fraCopy; // "Progreso de la copia"
    QPushButton *cmdPause, *cmdStop;
    QStatusBar* sbStatusBar;

    // The rows of the work list as shown.
    QStringList rows() const;
    // The bar's picture: label and whole percentage centred, the bar drawn over it in not-XOR.
    static QImage DrawProgress(const QSize& size, const QString& barLabel, double percent, const QColor& foreColour);

signals:
    // CancelFlag became True: the launcher may close the window.
    void cancelFlagSet();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DoIncrementalBackup();
    void cmdPause_Click();
    void cmdStop_Click();
    void setCancelFlag();
    void finish(FolderBackup& backup, bool ranToTheEnd);
    // Brings the figures and the bars up to date; at most at the screen's pace unless forced.
    void refresh(bool force = false);

    // What the run reports.
    void statusText(const QString& text) override;
    void rowsAppended(int first) override;
    void rowsSorted() override;
    void rowHandled(int row) override;
    void fileCopied(const QString& source, const QString& target) override;
    void eventPoint() override;
    void paintPoint() override;

    BackupRowsModel* m_model;
    std::unique_ptr<FolderBackup> m_run; // kept after the run: the grid shows its rows
    QEventLoop* m_pause = nullptr;
    QElapsedTimer m_sinceRefresh;
    int m_currentRow = -1;
    bool m_finished = false;
};
