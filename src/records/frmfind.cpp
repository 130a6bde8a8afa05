/*
 * Runs text searches from a modeless dialog or straight from the menu. Prog() holds the term, the
 * match case flag and FindIsNew, so they outlive the dialog, while the whole word option lives
 * only in its check box. ShowFindText reuses the loaded dialog or creates one, and fills in the
 * term. cmdFind_Click and FindNextFromMenu then both pass the window's focused control to
 * FindNextInNote.
 */
#include "records/frmfind.h"

#include "core/editcommands.h"
#include "core/findnext.h"
#include "core/globals.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPointer<FrmFindText>& Instance()
{
    // The QPointer turns null when the dialog is deleted, so Loaded() does not return a dead one.
    static QPointer<FrmFindText> dialog;
    return dialog;
}
} // namespace

FrmFindText::FrmFindText(QWidget* target, QWidget* parent) : QDialog(parent), m_target(target)
{
    setObjectName(QStringLiteral("frmFindText"));
    setWindowTitle(QStringLiteral(" Encontrar texto"));
    setModal(false);
    // Closing deletes the dialog, so a pointer to it must not be kept past close(); Loaded() gives
    // the current one.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* termRow = new QHBoxLayout;
    lblTitle = new QLabel(QStringLiteral("Encontrar que:"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    cboFind = new QComboBox(this);
    cboFind->setObjectName(QStringLiteral("cboFind"));
    cboFind->setEditable(true);
    // Otherwise Enter would add the typed term to the list.
    cboFind->setInsertPolicy(QComboBox::NoInsert);
    cboFind->setMinimumWidth(220);
    lblTitle->setBuddy(cboFind);
    termRow->addWidget(lblTitle);
    termRow->addWidget(cboFind, 1);
    left->addLayout(termRow);
    fraOptions = new QGroupBox(this);
    fraOptions->setObjectName(QStringLiteral("fraOptions"));
    auto* options = new QVBoxLayout(fraOptions);
    chkCase = new QCheckBox(QStringLiteral("Coincidir &MAYÚSCULAS/minúsculas"), fraOptions);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkWholeWord = new QCheckBox(QStringLiteral("Palabra completa"), fraOptions);
    chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    options->addWidget(chkCase);
    options->addWidget(chkWholeWord);
    left->addWidget(fraOptions);
    lblInfoHelp = new QLabel(QStringLiteral("Presione F1 para obtener ayuda."), this);
    lblInfoHelp->setObjectName(QStringLiteral("lblInfoHelp"));
    left->addWidget(lblInfoHelp);
    layout->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    cmdFind = new QPushButton(QStringLiteral("&Encuentra"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdFind);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Load: both options unticked, "&Encuentra" disabled, the recent terms in the list. The
    // search follows the options shown, so match case starts off as well.
    Prog().FindMatchCase = 0;
    cmdFind->setEnabled(false);
    LoadCombo();

    connect(cboFind, &QComboBox::editTextChanged, this, &FrmFindText::cboFind_Change);
    // Choosing the entry already shown changes no text and sends no editTextChanged; this signal
    // still marks the search as new.
    connect(cboFind, &QComboBox::textActivated, this, &FrmFindText::cboFind_Change);
    connect(chkCase, &QCheckBox::clicked, this, &FrmFindText::chkCase_Click);
    connect(cmdFind, &QPushButton::clicked, this, &FrmFindText::cmdFind_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmFindText::cmdCancel_Click);

    // Only the first dialog registers, and the destructor clears the entry only for the dialog
    // that holds it.
    if (!Instance()) Instance() = this;
}

FrmFindText::~FrmFindText()
{
    if (Instance() == this) Instance() = nullptr;
}

FrmFindText* FrmFindText::Loaded() { return Instance(); }

void FrmFindText::LoadCombo()
{
    const ProgramState& p = Prog();
    // The first item added to an empty list becomes current and fills the edit line. The typed
    // term is therefore saved and put back, with signals blocked so that cboFind_Change does not
    // run.
    const QSignalBlocker block(cboFind);
    const QString typed = cboFind->currentText();
    cboFind->addItems({p.LastFindText1, p.LastFindText2, p.LastFindText3});
    // Adding to the list leaves the typed term as it was.
    cboFind->setCurrentIndex(-1);
    cboFind->setEditText(typed);
}

void FrmFindText::cboFind_Change()
{
    Prog().FindIsNew = true;
    cmdFind->setEnabled(!cboFind->currentText().isEmpty());
}

void FrmFindText::chkCase_Click() { Prog().FindMatchCase = chkCase->isChecked() ? 1 : 0; }

void FrmFindText::cmdFind_Click()
{
    if (chkWholeWord->isChecked()) {
        const QString trimmed = Trim(cboFind->currentText());
        // Blanks around a whole word are dropped, so "dog " is searched as "dog". Changing the
        // edit line also runs cboFind_Change, which sets FindIsNew.
        if (trimmed != cboFind->currentText()) cboFind->setEditText(trimmed);
    }
    Prog().SearchText = cboFind->currentText();
    // A window remembers its focus widget while another is active, so the search runs in the
    // control the user came from.
    FindNextInNote(m_target ? m_target->focusWidget() : nullptr, chkWholeWord->isChecked());
}

void FrmFindText::cmdCancel_Click()
{
    ProgramState& p = Prog();
    // Keeps the term, so FindNextFromMenu can go on searching after the dialog is gone.
    p.SearchText = cboFind->currentText();
    p.FindMatchCase = chkCase->isChecked() ? 1 : 0;
    p.WorkText.clear();
    close();
}

// Esc ends here, so it stores the term and options just as cmdCancel does.
void FrmFindText::reject() { cmdCancel_Click(); }

// QDialog's own handler would call reject(), which leads back to cmdCancel_Click and close().
// Accepting directly avoids that circle.
void FrmFindText::closeEvent(QCloseEvent* event) { event->accept(); }

FrmFindText* ShowFindText(QWidget* window)
{
    QWidget* control = window ? window->focusWidget() : nullptr;
    // With no text control in focus there is nothing to search, and the caller gets null.
    if (!IsTextControl(control)) return nullptr;
    FrmFindText* dialog = FrmFindText::Loaded();
    if (!dialog) dialog = new FrmFindText(window, window);
    // Selected text takes precedence over the last term: in "abc def" a selection from 4 of length
    // 3 gives "def".
    const QString term = ControlSelLength(control) > 0
                             ? ControlText(control).mid(ControlSelStart(control), ControlSelLength(control))
                             : Prog().SearchText;
    dialog->cboFind->setEditText(term);
    // Set here as well, because setEditText sends no signal when the term is unchanged.
    Prog().FindIsNew = true;
    ShowModeless(dialog);
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void FindNextFromMenu(QWidget* window)
{
    QWidget* control = window ? window->focusWidget() : nullptr;
    if (!IsTextControl(control)) return;
    // With no term to repeat, the menu command opens the dialog instead.
    if (Prog().SearchText.isEmpty()) {
        ShowFindText(window);
        return;
    }
    const FrmFindText* dialog = FrmFindText::Loaded();
    // Whole word counts only while the dialog is loaded; without it the search also matches parts
    // of words.
    FindNextInNote(control, dialog && dialog->chkWholeWord->isChecked());
}

void RaiseFindText()
{
    FrmFindText* dialog = FrmFindText::Loaded();
    // Only brings the dialog to the front: it is not activated, and one that is hidden stays
    // hidden.
    if (dialog && dialog->isVisible()) dialog->raise();
}
