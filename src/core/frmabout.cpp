/*
 * Builds and shows the About window, a modal dialog with the program's name, version and licence
 * notice. ShowAbout sets the busy pointer and creates the window; the constructor lays out the
 * widgets, fills in the texts and puts the default pointer back before anything is shown. The
 * button and a click on the free area both end in accept, which returns control to ShowAbout.
 */
#include "core/frmabout.h"

#include "core/globals.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
QString licenceNotice()
{
    return QStringLiteral(
        "Advertencia: este programa se entrega tal como está, sin garantía de ninguna clase, "
        "ni expresa ni implícita, incluidas las de utilidad para un fin determinado. Ventoral no "
        "responde de la pérdida de datos ni de los daños que pudieran derivarse de su uso: "
        "respalde sus bases de datos con regularidad. El uso, la copia y la distribución del "
        "programa se rigen por la licencia que lo acompaña; lo que ésta no permita "
        "expresamente queda reservado.");
}
} // namespace

QString VersionLine(int major, int minor, int revision)
{
    return QStringLiteral("Versión: %1.%2.0.%3").arg(major).arg(minor).arg(revision);
}

QString ProgramVersionLine()
{
    return VersionLine(MIRVO_VERSION_MAJOR, MIRVO_VERSION_MINOR, MIRVO_VERSION_REVISION);
}

FrmAbout::FrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral(" Acerca de Ventoral"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picIcon"));
    // Without an application icon the pixmap is null and the label stays empty.
    picture->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    head->addWidget(picture, 0, Qt::AlignTop);
    auto* credits = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("<b>Mirvo</b>"), this);
    name->setObjectName(QStringLiteral("lblProgram"));
    auto* purpose = new QLabel(QStringLiteral("Expedientes clínicos para la práctica veterinaria"), this);
    purpose->setObjectName(QStringLiteral("lblPurpose"));
    auto* maker = new QLabel(QStringLiteral("Ventoral"), this);
    maker->setObjectName(QStringLiteral("lblMaker"));
    lblversion = new QLabel(this);
    lblversion->setObjectName(QStringLiteral("lblversion"));
    for (QLabel* l : {name, purpose, maker, lblversion})
        credits->addWidget(l);
    // The stretch of 1 gives the text column the width the picture leaves over.
    head->addLayout(credits, 1);
    layout->addLayout(head);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setMinimumWidth(380);
    layout->addWidget(lblInfo);
    cmdOK = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    layout->addWidget(cmdOK, 0, Qt::AlignRight);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        SetDefaultPointer();
        accept();
    });
    // Loading.
    Prog().MessageText = licenceNotice();
    // The notice passes through MessageText, so opening this window replaces whatever message was
    // there.
    lblInfo->setText(Prog().MessageText);
    lblversion->setText(ProgramVersionLine());
    SetDefaultPointer();
    cmdOK->setVisible(true);
}

void FrmAbout::mousePressEvent(QMouseEvent* event)
{
    // The base class handles the press first, because accept below hides the window.
    QDialog::mousePressEvent(event);
    // The free area only: not the labels and the picture.
    if (childAt(event->position().toPoint())) return;
    SetDefaultPointer();
    accept();
}

void ShowAbout()
{
    // Declared before the window, so it is destroyed after it: the caller's pointer comes back
    // only once the window is gone.
    PointerGuard pointer;
    SetHourglass();
    Prog().AboutAsSplash = false;
    // The window has no parent, so this pointer is its only owner and deletes it when the function
    // returns.
    auto window = std::make_unique<FrmAbout>();
    ShowModal(window.get());
}
