/*
 * Lets the user edit the alert text and shows it in a window of its own. Prog().AlertText carries
 * the text between the two dialogs and their callers. Both read it once, in their constructors, so
 * it must be set before either is created. The editor cuts overlong text on each change and writes
 * the result back when cmdOK is pressed.
 */
#include "records/frmalert.h"

#include "core/globals.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"
#include "records/dialogkeys.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

QString FrmIDAviso::InfoText()
{
    return QStringLiteral("Escriba el mensaje de aviso que desea se muestre ") +
           QStringLiteral("cada vez que se accese la ventana de historiales.") +
           QStringLiteral("Por ejemplo: Alergias, etc, y otros ") +
           QStringLiteral("datos que pueden ser críticos en la atención de la mascota. ") + QStringLiteral("\r\n") +
           QStringLiteral("El máximo de caracteres permitido es de 210.");
}

FrmIDAviso::FrmIDAviso(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIDAviso"));
    setWindowTitle(QStringLiteral("Editor de alertas"));
    auto* layout = new QVBoxLayout(this);
    lblMainInfo = new QLabel(this);
    lblMainInfo->setObjectName(QStringLiteral("lblMainInfo"));
    lblMainInfo->setWordWrap(true);
    layout->addWidget(lblMainInfo);
    txtIDAviso = new QPlainTextEdit(this);
    txtIDAviso->setObjectName(QStringLiteral("txtIDAviso"));
    txtIDAviso->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the keys instead of putting a tab character in the alert.
    txtIDAviso->setTabChangesFocus(true);
    layout->addWidget(txtIDAviso);
    AddApplyCancelKeys(this, layout, cmdOK, cmdCancel);
    resize(420, 260);

    // Load: the explanation, the alert, CancelFlag cleared.
    lblMainInfo->setText(InfoText());
    ProgramState& p = Prog();
    // Loaded before textChanged is connected, so limitText first runs when the user edits.
    if (!p.AlertText.isEmpty()) txtIDAviso->setPlainText(p.AlertText);
    p.CancelFlag = false;

    connect(txtIDAviso, &QPlainTextEdit::textChanged, this, &FrmIDAviso::limitText);
    connect(cmdOK, &QPushButton::clicked, this, &FrmIDAviso::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmIDAviso::cmdCancel_Click);
}

void FrmIDAviso::limitText()
{
    // The stored field holds 210 characters (a line break stored takes two): typing beyond
    // them is refused.
    const QString text = txtIDAviso->toPlainText();
    if (bound::StoredLength(text) <= MaxChars) return;
    // A text of more than MaxChars characters can never fit, so the search starts there. The loop
    // then makes room for the line breaks: 210 characters with 3 early breaks take 213 stored, and
    // keep falls to 207.
    int keep = qMin(int(text.size()), MaxChars);
    while (keep > 0 && bound::StoredLength(text.left(keep)) > MaxChars)
        --keep;
    QTextCursor cursor = txtIDAviso->textCursor();
    // Replacing the text sends the cursor to the start, so its position is saved, limited to the
    // shortened text, and restored below.
    const int position = qMin(cursor.position(), keep);
    // Without the block, setPlainText would raise textChanged and run this method again from
    // within itself.
    QSignalBlocker block(txtIDAviso);
    // The cut is made at the end: a character typed in the middle stays and the last one drops
    // off.
    txtIDAviso->setPlainText(text.left(keep));
    cursor = txtIDAviso->textCursor();
    cursor.setPosition(position);
    txtIDAviso->setTextCursor(cursor);
}

void FrmIDAviso::cmdOK_Click()
{
    const QString text = txtIDAviso->toPlainText();
    // Trimming is only the test for blank text; other text keeps its leading and trailing blanks.
    // CancelFlag stays false from the constructor.
    Prog().AlertText = text.trimmed().isEmpty() ? QString() : text;
    accept();
}

void FrmIDAviso::cmdCancel_Click()
{
    Prog().CancelFlag = true;
    // The old alert is lost here, so a caller that still needs it after a cancel must hold its own
    // copy.
    Prog().AlertText.clear();
    reject();
}

FrmAlerta::FrmAlerta(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAlerta"));
    setWindowTitle(QStringLiteral(" Información importante"));
    auto* layout = new QVBoxLayout(this);
    sspnlIDAviso = new QGroupBox(QStringLiteral("ALERTA"), this);
    sspnlIDAviso->setObjectName(QStringLiteral("sspnlIDAviso"));
    auto* panel = new QVBoxLayout(sspnlIDAviso);
    rtfAlertaText = new QTextEdit(sspnlIDAviso);
    rtfAlertaText->setObjectName(QStringLiteral("rtfAlertaText"));
    rtfAlertaText->setReadOnly(true);
    panel->addWidget(rtfAlertaText);
    layout->addWidget(sspnlIDAviso);
    cmdExit = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    layout->addWidget(cmdExit);
    resize(420, 240);

    Beep();
    rtfAlertaText->setPlainText(Prog().AlertText);
    QTextCursor cursor(rtfAlertaText->document());
    cursor.setPosition(0);
    // characterCount() includes the closing paragraph mark, so one less is the last valid
    // position: "abc" counts 4 and the selection ends at 3.
    cursor.setPosition(qMin(210, rtfAlertaText->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    cursor.mergeCharFormat(red);
    // Drops the selection, whose highlight would cover the red, and shows the text from its start.
    cursor.setPosition(0);
    rtfAlertaText->setTextCursor(cursor);

    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowAlertaIfAny()
{
    // Returning before the dialog is built also avoids the beep, which its constructor sounds.
    if (Prog().AlertText.isEmpty()) return;
    FrmAlerta alert;
    ShowModal(&alert);
}
