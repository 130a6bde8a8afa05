#pragma once
// The two full-window viewers: the film viewer (a bright empty window over the whole
// screen; any click or key closes it) and the full-screen picture (a click on the picture
// closes it).
#include <QDialog>
#include <QLabel>

class FrmNegatoscopio : public QDialog {
    Q_OBJECT
public:
    explicit FrmNegatoscopio(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The picture box of the full-screen view: a click closes its window.
class ClickablePicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The whole-screen picture: a frameless window of its own (also when it has a parent, which
// keeps it); a click on the picture closes it, which hides it and lets its picture go.
class FrmFullScreen : public QWidget {
    Q_OBJECT
public:
    explicit FrmFullScreen(QWidget* parent = nullptr);
    // The picture box that the image commands fill, size and place.
    ClickablePicture* picImg() const { return m_picImg; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ClickablePicture* m_picImg;
};

// Shows the film viewer modally over the whole screen.
void ShowNegatoscopio(QWidget* parent = nullptr);
