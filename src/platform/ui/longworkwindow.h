#pragma once
// The window of long work over a whole file (copies, compactions, checks): what is done to which
// file and what is left, shown from the job's start to its end and painted again as the job
// goes, while the job keeps the window's thread.
#include <QDialog>

class QLabel;
class QProgressBar;

class FrmLongWork : public QDialog {
    Q_OBJECT
public:
    explicit FrmLongWork(QWidget* parent = nullptr);
    QLabel* lblTrabajando;
    QLabel* lblFalta;
    QProgressBar* ProgressBar;
};

// Makes the window the program's watcher of long work (every job shows it from then on).
void ShowLongWorkProgress();
// The window while a job runs, or nullptr.
FrmLongWork* LongWorkWindow();
