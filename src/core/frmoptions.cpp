/*
 * Builds and shows the general options window, which edits a copy of the setting held in Prog().
 * The constructor loads the country, the language and the direct-printing choice into the widgets.
 * Ticking the box changes nothing outside the window until SScmdOk_Click copies it to Prog() and
 * has the options written. ShowOptions creates a new window each time, so a cancelled change does
 * not reappear.
 */
#include "core/frmoptions.h"

#include "core/globals.h"
#include "core/options.h"
#include "core/systemchecks.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

FrmOptions::FrmOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Opciones de QZ"));
    auto* layout = new QVBoxLayout(this);

    auto* regional = new QGroupBox(QStringLiteral("Configuración Regional y de Idioma del Control Panel de Windows"), this);
    regional->setObjectName(QStringLiteral("fraRegional"));
    auto* form = new QFormLayout(regional);
    lblPais = new QLabel(regional);
    lblPais->setObjectName(QStringLiteral("lblPais"));
    lblLenguaje = new QLabel(regional);
    lblLenguaje->setObjectName(QStringLiteral("lblLenguaje"));
    form->addRow(QStringLiteral("Ubicación:"), lblPais);
    form->addRow(QStringLiteral("Lenguaje:"), lblLenguaje);
    layout->addWidget(regional);

    auto* printing = new QGroupBox(QStringLiteral("Seleccionar una impresora (impresión directa)"), this);
    printing->setObjectName(QStringLiteral("fraImpresora"));
    auto* printingLayout = new QVBoxLayout(printing);
    chkImpresionDirecta = new QCheckBox(QStringLiteral("No mostrar ventana para configurar impresora"), printing);
    chkImpresionDirecta->setObjectName(QStringLiteral("chkImpresionDirecta"));
    printingLayout->addWidget(chkImpresionDirecta);
    layout->addWidget(printing);

    auto* keys = new QHBoxLayout;
    keys->addStretch(1);
    SScmdOk = new QPushButton(QStringLiteral("&Aceptar"), this);
    SScmdOk->setObjectName(QStringLiteral("SScmdOk"));
    SScmdCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    SScmdCancel->setObjectName(QStringLiteral("SScmdCancel"));
    keys->addWidget(SScmdOk);
    keys->addWidget(SScmdCancel);
    layout->addLayout(keys);
    connect(SScmdOk, &QPushButton::clicked, this, &FrmOptions::SScmdOk_Click);
    // reject closes the window without passing through SScmdOk_Click; Esc takes the same way in a
    // QDialog.
    connect(SScmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Loading.
    FillCountryLanguage();
    // The labels read Prog() only once, here, so FillCountryLanguage has to run before them.
    lblPais->setText(Prog().CountryName);
    lblLenguaje->setText(Prog().LanguageName);
    chkImpresionDirecta->setChecked(Prog().DirectPrint);
}

void FrmOptions::SScmdOk_Click()
{
    // WriteOptions takes no arguments, so the new value must be in Prog() before the call.
    Prog().DirectPrint = chkImpresionDirecta->isChecked();
    WriteOptions();
    accept();
}

void ShowOptions()
{
    // No parent is passed, so the window belongs to this pointer alone and is deleted after
    // ShowModal returns.
    auto window = std::make_unique<FrmOptions>();
    ShowModal(window.get());
}
