/*
 * Runs the window that sets the master password and edits the list of users. A user is one row of
 * m_users plus the entries at the same index in m_passwords and m_levels, so whatever adds or
 * removes a row must do it in all three. load reads the stored records and keeps a copy in
 * m_loaded; adding and deleting then change only the window's own lists and raise m_usersChanged.
 * "Salir" joins the rows back into records and, if something changed, merges them with what is
 * stored by then and writes the result. The master password takes a separate path: it is saved as
 * soon as it is entered, so "Cancelar" does not undo it.
 */
#include "access/frmkeys.h"

#include "access/credentials.h"
#include "access/frmpsword.h"
#include "access/usermerge.h"
#include "core/changedelsewhere.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kMaxUsers = 32700;
const QString kCrLf = QStringLiteral("\r\n");
const QString kWriteErrorLocation = QStringLiteral(
    "Existe un error al escribir la clave de acceso. Si el error persiste necesitará reinstalar la aplicación.");

// Buttons in a QDialog are auto-default unless told otherwise, and Enter in the name field would
// then press one of them; switching that off makes each button need its own click or shortcut.
QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// ClickFocus, not NoFocus, for a widget that is no tab stop: Tab passes over it, but a click or
// setFocus can still give it the focus.
void tabStop(QWidget* widget, bool stop) { widget->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus); }
} // namespace

FrmKeys::FrmKeys(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKeys"));
    setWindowTitle(QStringLiteral("Clave Maestra y Alta de Usuarios"));

    m_mainKeyFrame = new QGroupBox(QStringLiteral("Clave Maestra"), this);
    m_mainKeyFrame->setObjectName(QStringLiteral("fraMainKey"));
    m_setMainKey = button(QStringLiteral("cmdSetMainKey"), QStringLiteral("&Establecer Clave Maestra"), m_mainKeyFrame);
    m_exitTop = button(QStringLiteral("cmdExit_1"), QStringLiteral("&Salir"), m_mainKeyFrame);
    auto* mainKeyLayout = new QHBoxLayout(m_mainKeyFrame);
    mainKeyLayout->addWidget(m_setMainKey);
    mainKeyLayout->addStretch();
    mainKeyLayout->addWidget(m_exitTop);

    // Everything that needs a master password is a child of m_editor, so showWholeEditor can show
    // or hide it with one call.
    m_editor = new QWidget(this);
    auto* usersFrame = new QGroupBox(QStringLiteral("Usuarios y Claves"), m_editor);
    usersFrame->setObjectName(QStringLiteral("fraUsersAndKeys"));
    m_name = new QLineEdit(usersFrame);
    m_name->setObjectName(QStringLiteral("txtUsersAndKeys"));
    m_name->setMaxLength(35);
    // The filter reaches eventFilter below, which colours the field and selects its text when it
    // gets the focus.
    m_name->installEventFilter(this);
    m_level1 = button(QStringLiteral("cmdNivel1"), QStringLiteral("&1=Completo"), usersFrame);
    m_level2 = button(QStringLiteral("cmdNivel2"), QStringLiteral("&2=Parcial"), usersFrame);
    m_level = new QLineEdit(usersFrame);
    m_level->setObjectName(QStringLiteral("txtNivel"));
    m_level->setMaxLength(1);
    m_level->setAlignment(Qt::AlignCenter);
    m_level->setReadOnly(true); // filled by the two level buttons
    m_level->setFocusPolicy(Qt::NoFocus);
    m_level->setFixedWidth(32);
    m_setPassword =
        button(QStringLiteral("cmdSetPassword"), QStringLiteral("&Dar de alta y asignar clave"), usersFrame);
    m_deleteUser = button(QStringLiteral("cmdDeleteUser"), QStringLiteral("E&liminar"), usersFrame);
    auto* usersLayout = new QGridLayout(usersFrame);
    usersLayout->addWidget(new QLabel(QStringLiteral("Usuario:"), usersFrame), 0, 0);
    usersLayout->addWidget(m_name, 0, 1, 1, 3);
    usersLayout->addWidget(new QLabel(QStringLiteral("Nivel de acceso:"), usersFrame), 1, 0);
    usersLayout->addWidget(m_level1, 1, 1);
    usersLayout->addWidget(m_level2, 1, 2);
    usersLayout->addWidget(new QLabel(QStringLiteral("Nivel:"), usersFrame), 2, 0);
    usersLayout->addWidget(m_level, 2, 1, Qt::AlignLeft);
    usersLayout->addWidget(m_setPassword, 3, 0, 1, 2);
    usersLayout->addWidget(m_deleteUser, 3, 2, 1, 2);

    auto* listFrame = new QGroupBox(QStringLiteral("Usuarios Registrados"), m_editor);
    listFrame->setObjectName(QStringLiteral("fraRegisteredUsers"));
    m_users = new QListWidget(listFrame);
    m_users->setObjectName(QStringLiteral("lstRegisteredUsers"));
    m_users->setFocusPolicy(Qt::ClickFocus);
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->addWidget(m_users);

    m_password = new QLineEdit(m_editor);
    m_password->setObjectName(QStringLiteral("txtPassWord"));
    m_password->hide();
    auto* countLabel = new QLabel(QStringLiteral("N° usuarios"), m_editor);
    countLabel->setObjectName(QStringLiteral("lblNumUsers"));
    m_count = new QLineEdit(m_editor);
    m_count->setObjectName(QStringLiteral("txtNumOfUsers"));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setReadOnly(true);
    m_count->setFocusPolicy(Qt::NoFocus);
    m_count->setFixedWidth(64);
    m_cancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancelar"), m_editor);
    m_exitBottom = button(QStringLiteral("cmdExit_0"), QStringLiteral("Sali&r"), m_editor);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(countLabel);
    bottom->addWidget(m_count);
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_exitBottom);
    auto* editorLayout = new QVBoxLayout(m_editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    auto* frames = new QHBoxLayout;
    frames->addWidget(usersFrame, 3);
    frames->addWidget(listFrame, 2);
    editorLayout->addLayout(frames);
    editorLayout->addLayout(bottom);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_mainKeyFrame);
    layout->addWidget(m_editor);
    // The window keeps to the layout's size hint, so it shrinks and grows as m_editor is hidden or
    // shown, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_setMainKey, &QPushButton::clicked, this, [this] { setMainKeyClicked(); });
    connect(m_setPassword, &QPushButton::clicked, this, [this] { setPasswordClicked(); });
    connect(m_deleteUser, &QPushButton::clicked, this, [this] { deleteUserClicked(); });
    connect(m_exitTop, &QPushButton::clicked, this, [this] { exitClicked(); });
    connect(m_exitBottom, &QPushButton::clicked, this, [this] { exitClicked(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The two level buttons only fill the field; the level reaches m_levels when the user is
    // added. Pressing one while a registered user is selected does not change that user.
    connect(m_level1, &QPushButton::clicked, this, [this] { m_level->setText(QStringLiteral("1")); });
    connect(m_level2, &QPushButton::clicked, this, [this] { m_level->setText(QStringLiteral("2")); });
    connect(m_users, &QListWidget::currentRowChanged, this, [this](int row) { entrySelected(row); });
}

// Expects a newly built window, since GetUsersAndKeys appends to the lists without clearing them.
void FrmKeys::load()
{
    SetDefaultPointer();
    const bool masterSet = !Prog().MasterKey.isEmpty();
    if (masterSet) m_setMainKey->setText(QStringLiteral("Establecer Nueva Clave Maestra"));
    // The editor is shown or hidden before the focus is set, because m_exitBottom lies inside it
    // and is usable only when a master password exists.
    showWholeEditor(masterSet);
    // The window opens on the first key of its tab order.
    (masterSet ? m_exitBottom : m_exitTop)->setFocus();
    GetUsersAndKeys();
}

// Switches between the short window (master password frame only) and the full one. It runs at load
// and again after each master password is stored, so it has to set every focus policy both ways.
void FrmKeys::showWholeEditor(bool whole)
{
    m_editor->setVisible(whole);
    // The upper "Salir" stays visible in the full window but leaves the tab order there, where the
    // lower one takes its place.
    tabStop(m_exitTop, !whole);
    tabStop(m_setMainKey, true);
    for (QWidget* w :
         {static_cast<QWidget*>(m_exitBottom), static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_level1),
          static_cast<QWidget*>(m_level2), static_cast<QWidget*>(m_setPassword), static_cast<QWidget*>(m_deleteUser),
          static_cast<QWidget*>(m_cancel)})
        tabStop(w, whole);
    if (whole) {
        // Each call places its second widget right after its first, so the pairs must follow one
        // another as a chain; changing one link means changing its neighbour too.
        setTabOrder(m_exitBottom, m_setMainKey);
        setTabOrder(m_setMainKey, m_name);
        setTabOrder(m_name, m_level1);
        setTabOrder(m_level1, m_level2);
        setTabOrder(m_level2, m_setPassword);
        setTabOrder(m_setPassword, m_deleteUser);
        setTabOrder(m_deleteUser, m_cancel);
    } else {
        setTabOrder(m_exitTop, m_setMainKey);
    }
    // The size must be settled before the move, which uses width() and height(). For a 600 x 400
    // window on a free area of 1920 x 1040 starting at 0,0, the centre is (959, 519) and the
    // window goes to (659, 319).
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// Appends one row and one entry in each parallel list per stored user, in stored order. With no
// users it adds only the placeholder line, which has no entry in m_passwords or m_levels;
// entrySelected, AddToList and DeleteUser each allow for that. A record that cannot be decoded or
// split raises out of the loop and leaves the lists partly filled.
void FrmKeys::GetUsersAndKeys()
{
    const QStringList values = login::StoredUserValues();
    if (values.isEmpty()) {
        m_users->addItem(login::NoUsersLine);
        return;
    }
    for (const QString& value : values) {
        const QString record = login::DecodeCredential(value);
        const login::UserRecord parts = login::SplitUserRecord(record);
        m_users->addItem(parts.name);
        m_records << record;
        m_passwords << parts.password;
        m_levels << parts.level;
    }
    // This is the common starting point for the later merge, so it is taken only after every
    // record has been read, and must stay untouched while the user edits.
    m_loaded = m_records;
    showCount();
}

// Starts the window over from what is stored now, after a store in which some of its changes were
// not kept. The edits still in the window are dropped.
void FrmKeys::showStoredList()
{
    {
        // With signals blocked, entrySelected cannot run while the rows and their parallel lists
        // are out of step.
        const QSignalBlocker block(m_users);
        m_users->clear();
    }
    m_records.clear();
    m_passwords.clear();
    m_levels.clear();
    // GetUsersAndKeys returns early when no users are stored and does not assign m_loaded then, so
    // an old copy would survive if it were not cleared here.
    m_loaded.clear();
    m_name->clear();
    m_level->clear();
    m_password->clear();
    // The window now equals the stored list, so a following "Salir" without new edits closes
    // without writing.
    m_usersChanged = false;
    GetUsersAndKeys();
    showCount();
}

void FrmKeys::entrySelected(int row)
{
    // Qt reports row -1 when the list has no current entry; the fields then keep their text.
    if (row < 0) return;
    m_name->setText(m_users->item(row)->text());
    // value() gives an empty string past the end, which is what the placeholder row gets, having
    // no level or password.
    m_level->setText(m_levels.value(row));
    m_password->setText(m_passwords.value(row));
}

void FrmKeys::showCount() { m_count->setText(QString::number(m_users->count())); }

void FrmKeys::setMainKeyClicked()
{
    Trapped(kWriteErrorLocation, [&] {
        PointerGuard pointer;
        SetHourglass();
        Prog().MessageText = QStringLiteral("IMPORTANTE: Recuerde guardar en un lugar seguro la contraseña maestra ") +
                             kCrLf + QStringLiteral("ya que la necesitará para agregar o editar los usuarios.");
        MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
        const QString password = AskNewPassword(this);
        MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
        // AskNewPassword gives either 8 characters or nothing, so a cancelled dialog takes the
        // else branch.
        if (password.size() == login::PasswordLength) {
            const QString previous = Prog().MasterKey;
            // SaveMainKey takes the password from Prog().MasterKey, so it has to be assigned
            // before the call. If the store fails, the previous one is put back before the error
            // goes on to Trapped, and memory does not hold a password that was never stored.
            Prog().MasterKey = password;
            try {
                login::SaveMainKey();
            } catch (...) {
                Prog().MasterKey = previous;
                throw;
            }
            m_setMainKey->setText(QStringLiteral("Establecer Nueva Clave Maestra"));
            // After the first master password this opens the user editor; on later changes it only
            // repeats the same state.
            showWholeEditor(true);
            m_name->setFocus();
        } else {
            Prog().MessageText = QStringLiteral("Existe un error en la contraseña maestra y no ") + kCrLf +
                                 QStringLiteral("puede grabar,  por favor, inténtelo de nuevo.");
            MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
        }
        SetDefaultPointer();
    });
}

void FrmKeys::setPasswordClicked()
{
    Trapped(kWriteErrorLocation, [&] {
        // A copy is needed: when AddToList finds the name already listed, it selects that row, and
        // entrySelected then overwrites the text of m_name and m_level.
        const QString name = m_name->text();
        if (name.isEmpty()) {
            MsgBox(QStringLiteral("Sin nombre de usuario no se puede registrar."), vb::OKOnly, QStringLiteral("Mirvo"));
            return;
        }
        const QString level = m_level->text();
        if (level.isEmpty()) {
            MsgBox(QStringLiteral("Sin nivel de acceso para usuario no se puede registrar."), vb::OKOnly,
                   QStringLiteral("Mirvo"));
            return;
        }
        // A name the stored record cannot hold would give an account that can never log in.
        const QString problem = login::UserNameProblem(name);
        if (!problem.isEmpty()) {
            MsgBox(problem, vb::Exclamation, QStringLiteral("Mirvo"));
            return;
        }
        const QString password = AskNewPassword(this);
        // An empty password means the dialog was left without "Aceptar"; the fields stay filled so
        // the user can try again.
        if (password.isEmpty()) return;
        if (AddToList(name, password, level)) {
            m_usersChanged = true;
            m_name->clear();
            m_level->clear();
            m_name->setFocus();
        }
    });
}

// Adds a user to the window's lists only; nothing is stored until "Salir". Returns false, with the
// lists of users unchanged, when the list is full or the name is already there.
bool FrmKeys::AddToList(const QString& name, const QString& password, const QString& level)
{
    if (m_users->count() >= kMaxUsers) {
        // The message is shown once per window; later attempts on a full list are refused
        // silently. With the limit at 32700, the last row that can be filled is 32699.
        if (!m_listFull) {
            Prog().MessageText = QStringLiteral("Ventana de edición llena.") + kCrLf +
                                 QStringLiteral("No es posible agregar más usuarios.");
            MsgBox(Prog().MessageText, vb::Exclamation, QStringLiteral("Mirvo"));
            m_listFull = true;
        }
        return false;
    }
    // The placeholder has to go before the first user is added. If it stayed at row 0, the new
    // user would be at row 1 while the password and level were at index 0.
    if (m_users->count() > 0 && m_users->item(0)->text() == login::NoUsersLine) delete m_users->takeItem(0);
    // SearchCombo returns false when it finds the name, hence the negation.
    if (m_users->count() > 0 && !SearchCombo(name)) {
        Prog().MessageText = QStringLiteral("El usuario ya está registrado.") + kCrLf +
                             QStringLiteral("Si desea cambiar su nivel de acceso, ") + kCrLf +
                             QStringLiteral("elimínelo primero y proceda a darlo ") + kCrLf +
                             QStringLiteral("de alta nuevamente.");
        MsgBox(Prog().MessageText, vb::Exclamation, QStringLiteral("Mirvo"));
        return false;
    }
    m_users->addItem(name);
    m_passwords << password;
    m_levels << level;
    showCount();
    return true;
}

// Compares the whole name with case, so "Ana" and "ana" count as two users. Selecting the match
// also loads its data into the fields through entrySelected, if it was not the current row
// already.
bool FrmKeys::SearchCombo(const QString& name)
{
    for (int i = 0; i < m_users->count(); ++i) {
        if (m_users->item(i)->text() == name) {
            m_users->setCurrentRow(i);
            return false;
        }
    }
    return true;
}

void FrmKeys::deleteUserClicked()
{
    Trapped(QStringLiteral("Existe un error al eliminar usuario."), [&] {
        // The name field only decides whether to go on; which user is removed depends on the row
        // selected in the list, not on the text typed.
        if (m_name->text().isEmpty()) {
            Beep();
            return;
        }
        DeleteUser();
        showCount();
    });
}

void FrmKeys::DeleteUser()
{
    const int row = m_users->currentRow();
    // A row can stay current without being selected; then nothing is removed.
    if (row < 0 || !m_users->item(row)->isSelected()) return;
    // The placeholder line has no password or level: its removal fails and is reported.
    if (row >= m_levels.size() || row >= m_passwords.size()) RaiseVbError(vberr::InvalidProcedureCall);
    m_levels.removeAt(row);
    m_passwords.removeAt(row);
    {
        // takeItem can move the current row and would run entrySelected halfway through the
        // removal. Signals stay blocked until the rows match the lists again and no row is
        // current.
        const QSignalBlocker block(m_users);
        delete m_users->takeItem(row);
        m_users->setCurrentRow(-1);
    }
    // Starting from no current row, this selection does emit the signal, so the fields show the
    // entry above: deleting row 3 loads row 2. After deleting row 0 nothing is selected and the
    // fields keep their text.
    if (row > 0) m_users->setCurrentRow(row - 1);
    m_usersChanged = true;
}

// Builds the records from the rows and the parallel lists by index: name "Ana", password
// "abcd1234" and level "1" become "Ana-abcd1234*1". A placeholder row would be joined as well, but
// it is never stored: adding a user removes it, deleting it fails, and exitClicked stores nothing
// while m_usersChanged is false.
QStringList FrmKeys::SetArray()
{
    QStringList records;
    for (int i = 0; i < m_users->count(); ++i) {
        if (i > kMaxUsers) {
            Prog().MessageText = QStringLiteral("Listado lleno.") + kCrLf +
                                 QStringLiteral("  Perderá algunos usuarios") + kCrLf + QStringLiteral(" ") + kCrLf +
                                 QStringLiteral("    Sugiero reedite.");
            MsgBox(Prog().MessageText, vb::Exclamation, QStringLiteral("Mirvo"));
            break;
        }
        const QString name = m_users->item(i)->text();
        records << (name.isEmpty() ? QString() : login::JoinUserRecord(name, m_passwords.value(i), m_levels.value(i)));
    }
    m_records = records;
    return records;
}

// Closes only when Trapped returns true and the store did not ask to stay open. Otherwise the
// window remains, so the user's edits are not lost with it after a reported error.
void FrmKeys::exitClicked()
{
    bool stayOpen = false;
    const bool done = Trapped(QStringLiteral("frmKeys\\cmdExit"), [&] {
        const QStringList records = SetArray();
        if (m_usersChanged && !storeChangedList(records)) stayOpen = true;
    });
    if (done && !stayOpen) accept();
}

bool FrmKeys::storeChangedList(const QStringList& records)
{
    // By default the window's own records are written as they are, with no names kept out; the
    // merge replaces this only if the stored list differs from m_loaded.
    login::MergedUsers merged{records, {}};
    // Reading, comparing and writing belong in the same locked call. If the read were moved out,
    // another workstation could store its list in between and have it overwritten.
    login::WithUserListLocked([&] {
        // Another workstation may have stored the list since this window read it: only this
        // window's additions and removals go over what is stored now.
        const QStringList stored = login::StoredUserRecords();
        if (stored != m_loaded) merged = login::MergeUserLists(m_loaded, records, stored);
        login::WriteUserSection(merged.records);
    });
    // Uses the same test as WriteUserSection, which removes the section for an empty list or an
    // empty first record. UserPassword then tells whether users exist, and is set only after the
    // write has succeeded.
    const bool anyStored = !merged.records.isEmpty() && !merged.records.first().isEmpty();
    Prog().UserPassword = anyStored ? QStringLiteral("*") : QString();
    // Names in keptElsewhere are changes that were not taken over. The rest is already written, so
    // the user is told, and the window stays open on the stored list instead of closing.
    if (merged.keptElsewhere.isEmpty()) return true;
    TellChangedElsewhere(QStringLiteral("la lista de usuarios"),
                         QStringLiteral("Se guardaron sus cambios salvo los de ") +
                             merged.keptElsewhere.join(QStringLiteral(", ")) +
                             QStringLiteral(", que quedan como los guardó la otra estación.\r\n"
                                            "La ventana muestra ahora la lista guardada."));
    showStoredList();
    return false;
}

bool FrmKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name) {
        if (event->type() == QEvent::FocusIn) {
            QPalette p = m_name->palette();
            p.setColor(QPalette::Base, QColor(255, 255, 192));
            m_name->setPalette(p);
            // The selection waits for the event loop: when a click gives the focus, the mouse
            // press is handled after FocusIn and would place the cursor, undoing a selection made
            // here.
            QTimer::singleShot(0, m_name, [this] { m_name->selectAll(); });
        } else if (event->type() == QEvent::FocusOut) {
            QPalette p = m_name->palette();
            p.setColor(QPalette::Base, Qt::white);
            m_name->setPalette(p);
        }
    }
    // The event is passed on, so the field still does its own focus handling.
    return QDialog::eventFilter(watched, event);
}

void ShowUserWindow(QWidget* parent)
{
    FrmKeys window(parent);
    // The records are read once, here; changes that others store while the window is open are
    // noticed only when "Salir" stores the list.
    window.load();
    ShowModal(&window);
}
