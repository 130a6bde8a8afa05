/*
 * Asks for a new password twice and hands it back only when both entries agree. The two
 * PasswordEntry boxes pass their keys to firstKey and secondKey, which collect the accepted
 * characters in m_firstEntry and m_secondEntry; the text in the boxes is not read. The eighth
 * accepted character moves things on by itself: from the first row to the second, then to the
 * comparison. A match enables "Aceptar", and a mismatch goes back to the first row through
 * Iniciar. m_result is filled only by "Aceptar", so any other way out leaves it empty.
 */
#include "access/frmpsword.h"

#include "access/credentials.h"
#include "access/passwordentry.h"
#include "access/pictures.h"
#include "core/globals.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel* namedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}
} // namespace

FrmPsWord::FrmPsWord(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPsWord"));
    setWindowTitle(QStringLiteral("Mirvo"));
    // AskNewPassword keeps the dialog on the stack and reads the password after it has closed, so
    // Qt must not delete it on closing.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_info = namedLabel(QStringLiteral("LblInfo"),
                        QStringLiteral(" Escriba la contraseña de exactamente 8 letras y/o números "), this);
    auto* clave = namedLabel(QStringLiteral("LblClave"), QStringLiteral(" Contraseña "), this);
    m_label1 = namedLabel(QStringLiteral("LblPsWrd1"), QString(), this);
    m_label2 = namedLabel(QStringLiteral("LblPsWrd2"), QString(), this);
    m_num1 = namedLabel(QStringLiteral("lblNum1"), QStringLiteral("0"), this);
    m_num2 = namedLabel(QStringLiteral("lblNum2"), QStringLiteral("0"), this);
    m_point1 = AccessPictureLabel(QStringLiteral("pointer"), 32, 24, this);
    m_point1->setObjectName(QStringLiteral("imgPoint1"));
    m_point2 = AccessPictureLabel(QStringLiteral("pointer"), 32, 24, this);
    m_point2->setObjectName(QStringLiteral("imgPoint2"));
    for (QLabel* point : {m_point1, m_point2})
        point->setToolTip(QStringLiteral("Escriba la contraseña de 8 letras y/o números "));
    m_activated = namedLabel(QStringLiteral("lblPwdrActived"), QStringLiteral("  La contraseña está activada  "), this);
    m_activated->hide();

    m_entry1 = new PasswordEntry(this);
    m_entry1->setObjectName(QStringLiteral("TextPsWrd1"));
    m_entry2 = new PasswordEntry(this);
    m_entry2->setObjectName(QStringLiteral("TextPsWrd2"));
    // The returned flag tells the box whether the key was accepted, which keeps what it shows in
    // step with the collected string.
    m_entry1->onCharacter = [this](QChar ch) { return firstKey(ch); };
    m_entry1->onBackspace = [this] { return firstBackspace(); };
    m_entry2->onCharacter = [this](QChar ch) { return secondKey(ch); };
    m_entry2->onBackspace = [this] { return secondBackspace(); };

    m_ok = new QPushButton(QStringLiteral(" &Aceptar"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setEnabled(false);
    // "Aceptar" takes the focus once both entries agree: Enter then presses it, as Space does.
    m_ok->setAutoDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Only "Aceptar" may react to Enter; an auto-default "Cancelar" could be pressed by it while a
    // password is being typed.
    m_cancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(m_point1, 0, 0);
    grid->addWidget(m_label1, 0, 1);
    grid->addWidget(m_entry1, 0, 2);
    grid->addWidget(m_num1, 0, 3);
    grid->addWidget(m_point2, 1, 0);
    grid->addWidget(m_label2, 1, 1);
    grid->addWidget(m_entry2, 1, 2);
    grid->addWidget(m_num2, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_activated);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addWidget(clave);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        // m_secondEntry reaches 8 characters and stays there only after a match, because a
        // mismatch clears it; its length is therefore enough to check here.
        if (m_secondEntry.size() != login::PasswordLength) return;
        m_result = m_secondEntry;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

    SetDefaultPointer();
    // Iniciar touches the labels, counters and boxes of both rows, so it can run only after all of
    // them have been created.
    Iniciar();
}

// Shows the first row, hides the second and forgets both entries. It does not reset m_ok,
// m_activated or m_info, which confirmed changes; the calls here all come before a match.
void FrmPsWord::Iniciar()
{
    m_label1->setText(QStringLiteral(" Escriba aquí su contraseña "));
    m_label1->show();
    m_num1->setText(QStringLiteral("0"));
    m_num1->show();
    m_entry1->show();
    m_point1->show();
    m_label2->hide();
    m_num2->setText(QStringLiteral("0"));
    m_num2->hide();
    m_entry2->hide();
    m_entry2->clear();
    m_point2->hide();
    m_label2->setText(QStringLiteral(" Escriba aquí nuevamente su contraseña "));
    m_firstEntry.clear();
    m_secondEntry.clear();
    m_entry1->clear();
}

bool FrmPsWord::firstKey(QChar ch)
{
    // A character outside the alphabet is refused and leaves the count as it was, so the switch to
    // the second row happens at exactly 8 accepted characters.
    const bool keep = login::PasswordAlphabet.contains(ch);
    if (keep) m_firstEntry += ch;
    if (m_firstEntry.size() == login::PasswordLength) {
        m_label1->hide();
        m_entry1->hide();
        m_point1->hide();
        m_num1->hide();
        m_point2->show();
        m_label2->show();
        m_entry2->show();
        m_num2->show();
        // The second row's caption is longer: the window grows rather than squeeze the box.
        resize(size().expandedTo(sizeHint()));
        // Hiding the first box while it has the focus lets Qt move the focus to some other widget,
        // so the second box must be given it explicitly.
        m_entry2->setFocus();
    }
    m_num1->setText(QString::number(m_firstEntry.size()));
    return keep;
}

bool FrmPsWord::firstBackspace()
{
    // Only an entry still being typed gets here: at 8 characters the first box is hidden, so going
    // back from 5 to 4 works, but a complete first entry can no longer be shortened.
    if (!m_firstEntry.isEmpty()) m_firstEntry.chop(1);
    m_num1->setText(QString::number(m_firstEntry.size()));
    return true;
}

bool FrmPsWord::secondKey(QChar ch)
{
    // After a match the entry is frozen: a further key must not change the password that "Aceptar"
    // hands back.
    if (m_secondEntry.size() == login::PasswordLength) return false;
    const bool keep = login::PasswordAlphabet.contains(ch);
    if (keep) m_secondEntry += ch;
    // A refused character cannot trigger the comparison: the length was below 8 on entry and grows
    // only with an accepted one.
    if (m_secondEntry.size() == login::PasswordLength) {
        if (m_secondEntry == m_firstEntry) {
            confirmed();
        } else {
            Prog().MessageText = QStringLiteral("Las 2 contraseñas no coinciden. Favor de volver a escribirlas.");
            MsgBox(Prog().MessageText, vb::Information, QStringLiteral("Mirvo"));
            Iniciar();
            m_entry1->setFocus();
            // Iniciar has just emptied the second box and its entry. Returning keep, which is true
            // at this point, would accept the last character of the discarded attempt.
            return false;
        }
    }
    m_num2->setText(QString::number(m_secondEntry.size()));
    return keep;
}

bool FrmPsWord::secondBackspace()
{
    // As in secondKey, a confirmed password can no longer be changed, so Backspace is refused at
    // the full length.
    if (m_secondEntry.size() == login::PasswordLength) return false;
    if (!m_secondEntry.isEmpty()) m_secondEntry.chop(1);
    m_num2->setText(QString::number(m_secondEntry.size()));
    return true;
}

// Called by secondKey on a match. Both rows disappear, and the dialog can then only be accepted or
// cancelled.
void FrmPsWord::confirmed()
{
    m_point1->hide();
    m_point2->hide();
    m_entry2->hide();
    m_label2->hide();
    m_num1->hide();
    m_num2->hide();
    m_info->setStyleSheet(QStringLiteral("color: red;"));
    m_info->setText(QStringLiteral(" Escriba y guarde en un lugar seguro la contraseña "));
    m_activated->show();
    // Enabling comes before setFocus, as Qt gives no focus to a disabled button.
    m_ok->setEnabled(true);
    m_ok->setFocus();
}

QString AskNewPassword(QWidget* parent)
{
    FrmPsWord dialog(parent);
    ShowModal(&dialog);
    // The password is returned by value, so it outlives the dialog; it is empty unless "Aceptar"
    // was pressed, which is how callers recognise a cancelled entry.
    return dialog.password();
}
