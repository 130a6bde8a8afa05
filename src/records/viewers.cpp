#include "records/viewers.h"

#include "platform/ui/modal.h"

#include <QKeyEvent>
#include <QPalette>

FrmNegatoscopio::FrmNegatoscopio(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmNegatoscopio"));
    setWindowTitle(QStringLiteral("Negatoscopio para Ventoral - Clic con ratón o presione una tecla para salir"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base)); // the window-background colour
    setPalette(palette);
    setWindowState(Qt::WindowMaximized);
}

void FrmNegatoscopio::mousePressEvent(QMouseEvent*) { accept(); }

void FrmNegatoscopio::keyPressEvent(QKeyEvent*) { accept(); }

void ClickablePicture::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}

FrmFullScreen::FrmFullScreen(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFullScreen"));
    setWindowState(Qt::WindowMaximized);
    m_picImg = new ClickablePicture(this);
    m_picImg->setObjectName(QStringLiteral("picImg"));
    // StretchPicture draws the picture at the box's own size: drawn as it is, and over the
    // whole window, so nothing under it is painted first.
    m_picImg->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_picImg, &ClickablePicture::clicked, this, [this] { close(); });
}

void FrmFullScreen::closeEvent(QCloseEvent* event)
{
    // Hidden, kept for the next showing; the picture goes.
    m_picImg->clear();
    QWidget::closeEvent(event);
}

void ShowNegatoscopio(QWidget* parent)
{
    FrmNegatoscopio viewer(parent);
    ShowModal(&viewer);
}
