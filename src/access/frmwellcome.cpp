/*
 * Runs the start-up login as a few states over one set of widgets, which are shown or hidden as
 * the state changes. load() reads the stored keys and picks the first state; passwordKey()
 * collects characters and, at full length, moves on to the master or the user state;
 * continueClicked() compares once more and admit() closes the window. m_typedPassword holds the
 * real characters while the box holds only asterisks. The result is handed on through Prog(),
 * whose EndOnUnload flag, once set, makes done() end the program unless admit() has cleared it.
 */
#include "access/frmwellcome.h"

#include "access/credentials.h"
#include "access/frmkeys.h"
#include "access/passwordentry.h"
#include "access/pictures.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/endprogram.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");
const QString kInfoFrame = QStringLiteral("Información inicial");
const QString kPasswordFrame = QStringLiteral("Contraseña");

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // An auto-default button takes over Enter while it has the focus; with this off, Enter stays
    // with m_continue, the dialog's default button.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

void critical(const QString& text)
{
    Prog().MessageText = text;
    MsgBox(text, vb::Critical, kTitle);
}
} // namespace

FrmWellcome::FrmWellcome(QWidget* parent) : QDialog(parent)
{
    // The hourglass stays on until load() has chosen what to show and restores the pointer.
    SetHourglass();
    setObjectName(QStringLiteral("frmWellcome"));
    setWindowTitle(QStringLiteral(" Base de datos para consultorio veterinario"));

    m_frame = new QGroupBox(kInfoFrame, this);
    m_frame->setObjectName(QStringLiteral("fraWellcome"));
    m_info = label(QStringLiteral("lblInfo"), QString(), m_frame);
    m_info->setWordWrap(true);
    m_info->setFixedWidth(400);
    m_psWord = label(QStringLiteral("lblPsWord"),
                     QStringLiteral(" Elija nombre de usuario y escriba la contraseña para permitirle el acceso a la "
                                    "Base de Datos"),
                     m_frame);
    m_psWord->setWordWrap(true);
    m_psWord->setFixedWidth(400);
    m_userListLabel = label(QStringLiteral("lblUSerList"), QStringLiteral("Lista de usuarios"), m_frame);
    m_users = new QComboBox(m_frame);
    m_users->setObjectName(QStringLiteral("cboUsers"));
    m_users->setMinimumWidth(220);
    m_passwordLabel = label(QStringLiteral("lblPassWord"), QStringLiteral("Contraseña"), m_frame);
    m_password = new PasswordEntry(m_frame);
    m_password->setObjectName(QStringLiteral("txtPsWrd"));
    // Both callbacks keep m_typedPassword in step with the asterisks: true lets the box change its
    // text, false leaves it as it is.
    m_password->onCharacter = [this](QChar ch) { return passwordKey(ch); };
    m_password->onBackspace = [this] { return passwordBackspace(); };
    auto* frameLayout = new QGridLayout(m_frame);
    frameLayout->addWidget(m_info, 0, 0, 1, 2);
    frameLayout->addWidget(m_psWord, 1, 0, 1, 2);
    frameLayout->addWidget(m_userListLabel, 2, 0);
    frameLayout->addWidget(m_users, 2, 1);
    frameLayout->addWidget(m_passwordLabel, 3, 0);
    frameLayout->addWidget(m_password, 3, 1);

    auto* passwordsFrame = new QGroupBox(QStringLiteral("Contraseñas"), this);
    passwordsFrame->setObjectName(QStringLiteral("fraPassWords"));
    m_activate = button(QStringLiteral("cmdActivePasword"), QStringLiteral("&Activar"), passwordsFrame);
    m_deactivate = button(QStringLiteral("cmdDesactivePasword"), QStringLiteral("&Desactivar"), passwordsFrame);
    auto* passwordsLayout = new QHBoxLayout(passwordsFrame);
    auto* closedPadlock = AccessPictureLabel(QStringLiteral("padlock_closed"), 32, 32, passwordsFrame);
    auto* openPadlock = AccessPictureLabel(QStringLiteral("padlock_open"), 32, 32, passwordsFrame);
    passwordsLayout->addWidget(closedPadlock);
    passwordsLayout->addWidget(m_activate);
    passwordsLayout->addWidget(openPadlock);
    passwordsLayout->addWidget(m_deactivate);

    auto* usersFrame = new QGroupBox(QStringLiteral("Usuarios"), this);
    usersFrame->setObjectName(QStringLiteral("fraUsuarios2"));
    m_modify = button(QStringLiteral("cmdModifyUsers"), QStringLiteral("&Modificar"), usersFrame);
    // Stays disabled until the master password is typed: masterLoggedIn() is the one place that
    // enables it.
    m_modify->setEnabled(false);
    auto* usersLayout = new QHBoxLayout(usersFrame);
    usersLayout->addWidget(AccessPictureLabel(QStringLiteral("users"), 32, 32, usersFrame));
    usersLayout->addWidget(m_modify);

    m_continue = new QPushButton(QStringLiteral("C&ontinuar "), this);
    m_continue->setObjectName(QStringLiteral("cmdCP"));
    m_continue->setDefault(true);
    m_cancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancelar"), this);
    m_web = new QLineEdit(MakerWebAddress(), this);
    m_web->setObjectName(QStringLiteral("txtWeb"));
    m_web->setAlignment(Qt::AlignCenter);
    m_web->setReadOnly(true);
    m_web->setFocusPolicy(Qt::NoFocus);
    m_web->setFrame(false);

    auto* side = new QVBoxLayout;
    side->addWidget(passwordsFrame);
    side->addWidget(usersFrame);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(AccessPictureLabel(QStringLiteral("emblem"), 64, 64, this), 0, Qt::AlignTop);
    top->addWidget(m_frame, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_web, 1);
    bottom->addWidget(m_continue);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    // The window follows its layout's size hint, so it shrinks and grows as the states hide and
    // show widgets, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated is emitted for a choice made by the user, not for setCurrentIndex(), so filling
    // the list in GetUsersAndKeys() does not load a user or move the focus.
    connect(m_users, &QComboBox::activated, this, [this] {
        GetPassWordAndLevel();
        m_password->setFocus();
    });
    connect(m_continue, &QPushButton::clicked, this, [this] { continueClicked(); });
    // Cancel ends the program in either mode, whereas closing the window does so only while
    // EndOnUnload is set.
    connect(m_cancel, &QPushButton::clicked, this, [this] { endProgram(); });
    connect(m_activate, &QPushButton::clicked, this, [this] { activateClicked(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { modifyClicked(); });
    connect(m_deactivate, &QPushButton::clicked, this, [this] { deactivateClicked(); });
}

bool FrmWellcome::load()
{
    // The master key must be read before the state is chosen below. A failure here ends the
    // program; GetUsersAndKeys() catches and reports its own errors, so this catch mainly serves
    // GetMainKey().
    try {
        login::GetMainKey();
        GetUsersAndKeys();
    } catch (...) {
        critical(QStringLiteral("El archivo de configuración ha sido ") +
                 QStringLiteral("modificado. Si el error persiste  necesitará reinstalar ") + kTitle +
                 QStringLiteral("."));
        endProgram();
        return false;
    }
    Trapped(QStringLiteral("frmWellcome/Form_Load"), [&] {
        QString info = QStringLiteral("Para obtener ayuda presione la tecla [F1] en cualquier ") +
                       QStringLiteral("sección o área del programa.") + kCrLf +
                       QStringLiteral(" Para continuar a la sección principal del ") +
                       QStringLiteral("programa, efectúe un clic en el botón [Continuar] o presione la tecla [Enter].");
        if (Prog().MasterKey.isEmpty())
            info += kCrLf + QStringLiteral("Se recomienda encarecidamente que active la contraseña maestra.");
        m_info->setText(info);
        if (Prog().MasterKey.isEmpty()) {
            for (QWidget* w :
                 {static_cast<QWidget*>(m_psWord), static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_users),
                  static_cast<QWidget*>(m_userListLabel), static_cast<QWidget*>(m_passwordLabel)})
                w->hide();
            m_activate->setEnabled(true);
            m_deactivate->setEnabled(false);
            m_continue->show();
            m_frame->setTitle(kInfoFrame);
            m_info->show();
            // With no master password there is no login step, so full access is granted here.
            // continueClicked() then finds the typed text and the master key both empty, which
            // count as equal, and admits.
            Prog().UserFullAccess = true;
        } else {
            m_activate->setEnabled(false);
            m_deactivate->setEnabled(false);
            m_continue->hide();
            // From here on, closing the window ends the program, until admit() clears the flag.
            Prog().EndOnUnload = true;
            m_frame->setTitle(kPasswordFrame);
            m_info->hide();
        }
        m_typedPassword.clear();
    });
    SetDefaultPointer();
    return true;
}

void FrmWellcome::GetUsersAndKeys()
{
    {
        try {
            m_users->clear();
            // Row i of the combo box and m_userRecords[i] must describe the same user, because
            // GetPassWordAndLevel() finds the record by row number. Both are therefore emptied and
            // filled together.
            m_userRecords.clear();
            const QStringList values = login::StoredUserValues();
            if (values.isEmpty()) {
                // This row has no entry in m_userRecords; GetPassWordAndLevel() recognises it by
                // its text and returns without touching Prog().
                m_users->addItem(login::NoUsersLine);
                m_users->setCurrentIndex(0);
                m_users->setFocusPolicy(Qt::ClickFocus);
                return;
            }
            m_users->setFocusPolicy(Qt::StrongFocus);
            for (const QString& value : values) {
                // Decoding and splitting come before addItem(), so a value that throws adds no row
                // without a record, and users read before it stay in the list. Prog().UserPassword
                // is left holding the last whole record; the password alone goes there once
                // GetPassWordAndLevel() runs.
                Prog().UserPassword = login::DecodeCredential(value);
                const login::UserRecord parts = login::SplitUserRecord(Prog().UserPassword);
                m_users->addItem(parts.name);
                // Qt makes the first item added to an empty combo box current; setting -1 undoes
                // that, so no user is preselected.
                m_users->setCurrentIndex(-1);
                m_userRecords << Prog().UserPassword;
            }
        } catch (...) {
            m_users->setCurrentIndex(-1);
            critical(QStringLiteral("Error al intentar obtener nombres de usuarios y sus claves.") +
                     QStringLiteral("Intentélo nuevamente. Si el error persiste escriba la clave maestra, desactive "
                                    "las claves ") +
                     QStringLiteral("y active las contraseñas nuevamente.") + QLatin1Char('"'));
        }
    }
}

// Splits the record of the selected row, stored as "name-password*level", into the name, password
// and access level kept in Prog(). It runs when a user is picked and again from continueClicked().
// With no selection, or on the no-users row, Prog() keeps its previous values.
void FrmWellcome::GetPassWordAndLevel()
{
    try {
        const int index = m_users->currentIndex();
        if (m_users->currentText() == login::NoUsersLine || index < 0 || index >= m_users->count()) return;
        const login::UserRecord parts = login::SplitUserRecord(m_userRecords.value(index));
        Prog().UserName = parts.name;
        Prog().UserPassword = parts.password;
        Prog().UserFullAccess = parts.fullAccess();
    } catch (...) {
        critical(QStringLiteral("Error al intentar obtener nombres de usuarios y sus niveles de acceso.") +
                 QStringLiteral("Intentélo nuevamente. Si el error persiste escriba la clave maestra, desactive las "
                                "claves ") +
                 QStringLiteral("y active las contraseñas nuevamente."));
    }
}

// Called by the password box for each character; the result tells the box whether to add an
// asterisk. Nothing is compared until the text reaches PasswordLength, and then the check runs at
// once, without Enter. With one character still to go, a character outside PasswordAlphabet is
// dropped and the count stays where it was, while an accepted one triggers the comparison.
bool FrmWellcome::passwordKey(QChar ch)
{
    const bool keep = login::PasswordAlphabet.contains(ch);
    if (keep) m_typedPassword += ch;
    if (m_typedPassword.size() != login::PasswordLength) return keep;

    m_psWord->hide();
    m_password->hide();
    const QString typed = m_typedPassword.toUpper();
    // Both sides are upper-cased, so letter case does not matter. The master key is tried first:
    // it needs no selected user, and it wins if a user has the same password.
    if (typed == Prog().MasterKey.toUpper()) {
        masterLoggedIn();
    } else if (typed == Prog().UserPassword.toUpper()) {
        userLoggedIn();
    } else {
        // The count covers the whole life of the window: neither choosing another user nor
        // SetFormForPsWrd() resets it. The first and second failures allow another try, the third
        // ends the program.
        ++m_failedAttempts;
        if (m_failedAttempts >= 3) {
            Prog().MessageText = QStringLiteral("La contraseña es inválida. Le sugiero la trate ") +
                                 QStringLiteral("de recordarla y se le permitirá el acceso la próxima ocasión. ") +
                                 QStringLiteral("Gracias por intentar usar ") + kTitle + QStringLiteral(".");
            MsgBox(Prog().MessageText, vb::Critical, kTitle);
            endProgram();
            // endProgram() can return, so leave here before the code below shows the entry fields
            // again.
            return false;
        }
        Prog().MessageText = QStringLiteral("La contraseña es inválida. Inténtalo nuevamente.");
        MsgBox(Prog().MessageText, vb::Information, kTitle);
        m_psWord->show();
        m_password->show();
        m_password->setFocus();
        m_password->clear();
        m_typedPassword.clear();
        // The box and m_typedPassword have just been emptied, so the answer is false even though
        // the character was valid: true would put an asterisk in the box with no character behind
        // it.
        return false;
    }
    return keep;
}

bool FrmWellcome::passwordBackspace()
{
    // An empty text is left alone, and true is still returned, because the box itself checks that
    // it has an asterisk to remove.
    if (!m_typedPassword.isEmpty()) m_typedPassword.chop(1);
    return true;
}

// Opens the user administration and the way onward. m_typedPassword is kept on purpose, since
// continueClicked() compares it with the master key again.
void FrmWellcome::masterLoggedIn()
{
    m_modify->setEnabled(true);
    m_modify->raise();
    m_activate->setEnabled(false);
    m_deactivate->setEnabled(true);
    m_frame->setTitle(kPasswordFrame);
    m_info->show();
    for (QWidget* w :
         {static_cast<QWidget*>(m_psWord), static_cast<QWidget*>(m_users), static_cast<QWidget*>(m_password),
          static_cast<QWidget*>(m_userListLabel), static_cast<QWidget*>(m_passwordLabel)})
        w->hide();
    m_continue->show();
    m_continue->setFocus();
    Prog().UserFullAccess = true;
}

// Leaves Prog().UserFullAccess alone: GetPassWordAndLevel() sets it from the user's record.
// m_psWord is missing from the loop because passwordKey() has already hidden it.
void FrmWellcome::userLoggedIn()
{
    m_frame->setTitle(kInfoFrame);
    m_info->show();
    m_modify->setEnabled(false);
    m_activate->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(m_users), static_cast<QWidget*>(m_password),
                       static_cast<QWidget*>(m_userListLabel), static_cast<QWidget*>(m_passwordLabel)})
        w->hide();
    m_continue->show();
    m_continue->setFocus();
}

void FrmWellcome::continueClicked()
{
    try {
        // Decides again from the typed text instead of relying on which widgets are visible. This
        // covers the master password as well as the case where no master password exists and both
        // texts are empty.
        if (m_typedPassword.toUpper() == Prog().MasterKey.toUpper()) {
            admit();
            return;
        }
        // Reloads the password and access level of the row now selected, so the comparison and the
        // level passed on belong to the same user.
        GetPassWordAndLevel();
        if (Prog().UserPassword.isEmpty() || Prog().UserPassword.toUpper() == m_typedPassword.toUpper()) {
            admit();
            return;
        }
        critical(QStringLiteral("Lo siento sin clave de acceso no puede tener acceso al programa."));
        m_typedPassword.clear();
    } catch (...) {
        critical(QStringLiteral("Existe un error al obtener la clave de acceso. ") +
                 QStringLiteral("Si el error persiste  necesitará reinstalar ") + kTitle + QStringLiteral("."));
    }
}

void FrmWellcome::admit()
{
    // Must come before accept(), which runs done(), where the flag is read: still set, it would
    // end the program instead of letting the start-up go on.
    Prog().EndOnUnload = false;
    accept();
}

// The user window, where the master password is set or changed; once it has closed, the
// window turns to the password entry when `passwordNow` (read from the store again) is set.
void FrmWellcome::runUserWindow(const QString& errorLocation, QString ProgramState::*passwordNow)
{
    PointerGuard pointer;
    Trapped(errorLocation, [&] {
        SetHourglass();
        ShowUserWindow(this);
        // The user window stores the master password itself: take it from the store.
        login::GetMainKey();
        // The member pointer is followed only now, so the test sees the value as it stands after
        // the user window has closed. activateClicked() passes MasterKey and modifyClicked()
        // passes UserPassword; if that one is empty, the window keeps its present state.
        if (!(Prog().*passwordNow).isEmpty()) SetFormForPsWrd();
    });
}

void FrmWellcome::activateClicked()
{
    runUserWindow(QStringLiteral("Existe un error al escribir la clave de acceso. ") +
                      QStringLiteral("Si el error persiste  necesitará reinstalar ") + kTitle + QStringLiteral("."),
                  &ProgramState::MasterKey);
}

void FrmWellcome::modifyClicked()
{
    runUserWindow(QStringLiteral("Existe un error al escribir la clave de acceso. ") +
                      QStringLiteral("Si el error persiste necesitará reinstalar ") + kTitle + QStringLiteral("."),
                  &ProgramState::UserPassword);
}

void FrmWellcome::deactivateClicked()
{
    IgnoringErrors([&] { login::RemoveAllCredentials(true); });
    // Clearing all three texts returns the window to the state without a master password:
    // continueClicked() then compares empty with empty and admits. Full access remains from
    // masterLoggedIn(), the step that enabled this button.
    Prog().UserPassword.clear();
    Prog().MasterKey.clear();
    m_typedPassword.clear();
    m_frame->setTitle(kInfoFrame);
    m_frame->show();
    m_info->show();
    m_modify->setEnabled(false);
    m_deactivate->setEnabled(false);
    m_activate->setEnabled(true);
    m_continue->setFocus();
}

// Puts the window back into the login state after the user window, so the new passwords have to be
// typed once before going on. m_continue stays hidden until passwordKey() accepts one.
void FrmWellcome::SetFormForPsWrd()
{
    m_frame->setTitle(kPasswordFrame);
    m_info->hide();
    m_psWord->setText(QStringLiteral("Una vez más. Elija nombre de usuario y ") +
                      QStringLiteral("escriba la contraseña para tener acceso al programa."));
    m_psWord->show();
    m_password->show();
    m_activate->setEnabled(false);
    m_deactivate->setEnabled(false);
    m_modify->setEnabled(false);
    m_continue->hide();
    m_users->show();
    m_userListLabel->show();
    m_passwordLabel->show();
    // Clearing the box does not pass through onBackspace, so the typed characters have to be
    // cleared separately. Otherwise old ones would count towards the length of the next password.
    m_typedPassword.clear();
    m_password->clear();
    // Reads the key and the records again, so the list shows the users as they are stored now.
    login::GetMainKey();
    GetUsersAndKeys();
    if (!Prog().UserPassword.isEmpty())
        m_users->setFocus();
    else
        m_password->setFocus();
}

void FrmWellcome::endProgram()
{
    // Set before the program is ended, so that a done() arriving meanwhile neither shows the
    // hourglass nor ends the program a second time.
    m_ended = true;
    EndProgramNow();
    // Only reached when the end hook returns (tests): the window goes without another step.
    if (isVisible()) QDialog::done(QDialog::Rejected);
}

// accept(), reject() and the window's close button all come through here. The dialog is closed
// first, so when endProgram() is called below it finds the window hidden and does not close it
// again.
void FrmWellcome::done(int result)
{
    QDialog::done(result);
    if (m_ended) return;
    SetHourglass(); // the start-up goes on loading
    if (Prog().EndOnUnload) endProgram();
}

void FrmWellcome::keyPressEvent(QKeyEvent* event)
{
    // The window has no cancel key: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        // Escape typed in the password box arrives here too, because PasswordEntry ignores it.
        // Passed on to QDialog, it would reject the dialog, and done() could then end the program.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmWellcome::mousePressEvent(QMouseEvent* event)
{
    // Remembers where inside the window it was grabbed, so it can be dragged by its surface. A
    // press at (500,300) with the frame at (400,250) stores (100,50); moving the mouse to
    // (520,310) then puts the frame at (420,260).
    if (event->button() == Qt::LeftButton) m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void FrmWellcome::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void FrmWellcome::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

bool ShowLoginWindow(QWidget* parent)
{
    FrmWellcome window(parent);
    // A failed load() has already asked for the program to end, so the window is not shown. After
    // the modal run the dialog's result code is not used; ProgramEnded() alone decides the return
    // value.
    if (!window.load()) return false;
    ShowModal(&window);
    return !ProgramEnded();
}
