#pragma once
// Services that act on windows: the help file, unloading every window, centring, tab stops,
// picture stretching, and the progress window frmSowProcess with ShowProgress.
#include <QDialog>
#include <QString>
#include <functional>

class QImage;
class QLabel;
class QProgressBar;

// The program keeps running when its last window closes (the maintenance cycle closes them
// all and shows the main window again); it ends when it decides to. Called at start and by
// UnloadAllForms.
void KeepRunningWithoutWindows();

// The help file: AppFolder + "Mirvo.chm" unless set otherwise.
QString HelpFile();
void SetHelpFile(const QString& path);
// Opens the program's help with the desktop's viewer: the help file (looked up ignoring
// letter case), else another help file of the program folder (Mirvo.pdf, Mirvo.html,
// Mirvo.htm, then any *.chm), else the help page beside the program (Mirvo.html, made by the
// build). When there is none, raises VbError 53 naming the help file;
// when the viewer cannot be started (OpenWithDesktop, platform/sys/desktopopen.h), VbError 5.
// The caller's trap reports it.
void ShowHelp(QWidget* form);
// F1 in any window opens the help (ShowHelp); a failure is reported with the window's name.
void OpenHelpOnF1();

// Closes every shown top-level window, the active modal one first, the others from the last
// listed; stops when a window refuses to close (its close event ignored).
void UnloadAllForms();

// The drug window belongs to its own subsystem, which registers how to create it.
void SetFarmacosWindowFactory(std::function<QDialog*()> factory);
// Shows a newly created drug window modally (ShowModal) and discards it when it has closed,
// so that every opening starts from a fresh window. Nothing is shown while no drug window
// is registered.
void ShowFarmacosModal();
// The one-text search dialog frmFindData lives with the clinical records, which register it at
// start; windows of other subsystems (the drug window) open it through this. Its results are
// the program-wide Find* variables; nothing is shown while none is registered.
void SetFindDataWindowFactory(std::function<QDialog*()> factory);
void ShowFindDataModal();
// The agenda works on the main window's pet record, which registers how to open it over
// another window (the prescription's "Agenda"); nothing is shown while none is registered.
void SetAgendaWindowOpener(std::function<void(QWidget* parent)> opener);
void ShowAgendaModal(QWidget* parent);

// Moves form over reference: left + (reference width - form width) / 2, top + (reference
// height - form height) / 2.5, whole pixels with halves to even. The form keeps its size.
void CenterForm(QWidget* form, QWidget* reference);

// Takes every control of form out of the tab order (controls named "mnu..." are skipped;
// controls that take no focus have no tab stop to switch off).
void DisableTabStops(QWidget* form);

// Draws source's picture (its pixmap, at its own size) into target, scaled by the smaller of
// the width and height ratios and centred, smoothly; then enables the control named
// "cmdFullScr" of target's window when there is one. A failure (no picture) shows "Existe un
// error al estrechar la imagen, " CR LF "Error Nº " n " = " description "." (critical).
// A PictureBox source gives its picture at the target's size (read from its file that way).
void StretchPicture(QLabel* source, QLabel* target);
void StretchPicture(const QImage& picture, QLabel* target);

// The progress window. Its loading sets the caption "Mirvo", hides the bar when
// Prog().HideProgressBar (which it sets back to False) and shows Prog().ProgressText.
class FrmSowProcess : public QDialog {
    Q_OBJECT
public:
    explicit FrmSowProcess(QWidget* parent = nullptr);
    QLabel* lblTrabajando;
    QProgressBar* ProgressBar;
};

// The loaded progress window, or nullptr.
FrmSowProcess* ProgressWindow();
// Loads the progress window (when not loaded) and shows it without blocking (ShowModeless).
FrmSowProcess* ShowProgressWindow();
void UnloadProgressWindow();
// Clamps percent to 0..100 (the caller's variable too) and, when it differs from the last
// shown percentage, shows it on the progress window's bar (loading the window when needed)
// and lets pending events run.
void ShowProgress(int& percent);
// The last shown percentage back to 0 (as at program start). For tests.
void ResetShowProgress();
