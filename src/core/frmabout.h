#pragma once
// The About window (" Acerca de Ventoral"): the program's licence and warranty notice and its
// version. Aceptar, or a click anywhere on the window's free area, closes it. The main
// window's and the drug window's Help menus open it through ShowAbout.
#include <QDialog>

class QLabel;
class QPushButton;

// "Versión: " major "." minor ".0." revision.
QString VersionLine(int major, int minor, int revision);
// The version line of this build (the project's version, its fourth number the revision).
QString ProgramVersionLine();

class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);
    QLabel* lblInfo;
    QLabel* lblversion;
    QPushButton* cmdOK;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Busy pointer, AboutAsSplash False, the About window shown modally; the pointer is as it
// was before afterwards.
void ShowAbout();
