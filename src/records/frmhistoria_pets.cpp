// The pets view: count, navigation, all pets again, the save question, the quick-locate combo,
// the age texts and the small commands of the pet boxes.
#include "records/frmhistoria.h"

#include "core/agetext.h"
#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/notefiles.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// "###,###,###": the whole number with the locale's digit grouping.
QString groupedCount(int count) { return QLocale().toString(count); }

void setBoxLocked(QWidget* box, bool locked)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setReadOnly(locked);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(box))
        multi->setReadOnly(locked);
}
} // namespace

QList<QWidget*> FrmHistoria::petBoxes() const
{
    return {txtAnimalName, txtBirthDate,     txtSexo,   txtEspecie,   txtRaza, txtColor,
            txtPeso,       txtObservaciones, txtNameID, txtDomicilio, txtTel};
}

void FrmHistoria::CountIDs()
{
    Trapped(QStringLiteral("frmHistoria/CountIDs"), [&] {
        const dao::RecordsetPtr rs = datID->Recordset();
        if (rs && rs->HasCurrent()) {
            // The layer's count is exact without moving to the last row, so the current pet
            // (and any edit in its boxes) is left alone.
            LastIDBookmark = rs->Bookmark();
            if (txtAnimalName->maxLength() != 21 && txtAnimalName->text().size() <= 21) txtAnimalName->setMaxLength(21);
            const QString count = groupedCount(rs->RecordCount());
            lblNumPac->setText(count);
            lblSearchNumPac->setText(count);
            cmdDeleteID->show();
            cmdEditID->show();
            dbcboIDShowNames->show();
            fraIDDat->show();
            if (m_noPetsShown) leaveNoPetsState();
            return;
        }
        m_noPetsShown = true;
        for (const char* key : {"ID", "Hist", "Farmacos", "Report", "Agenda", "BackUp", "Tools"})
            toolbarButton(QLatin1String(key))->setEnabled(false);
        lblNumPac->setText(QStringLiteral("0"));
        Prog().MessageText = QStringLiteral("No hay registros, proceda a agregar a una mascota, y guárdela. ") + kCrLf +
                             QStringLiteral("Para agregar la mascota debe hacer clic en botón [Nuevo].") + kCrLf +
                             QStringLiteral("Observe hacia donde apunta la mano.");
        MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, QStringLiteral("Mirvo"));
        // The placeholder is longer than a name may be typed.
        txtAnimalName->setMaxLength(32767);
        txtAnimalName->setText(kNoPetsHint);
        for (QWidget* box : petBoxes())
            setBoxLocked(box, true);
        cmdSearchName->setEnabled(false);
        cmdShowAllID->setEnabled(false);
        dbcboIDShowNames->hide();
        cmdInsertFileFoto->setEnabled(false);
        cmdInsertFileClipB->setEnabled(false);
        fraIDDat->hide();
        cmdDeleteID->hide();
        cmdEditID->hide();
    });
}

void FrmHistoria::leaveNoPetsState()
{
    m_noPetsShown = false;
    for (QWidget* box : petBoxes())
        setBoxLocked(box, false);
    cmdSearchName->setEnabled(true);
    cmdInsertFileFoto->setEnabled(true);
    // The toolbar stays locked while a pet is added or the search panel is open.
    if (!AddingPet && !(m_petSearch->isOpen() && frontGroup() == 1)) setViewKeys(Prog().HistoriaState);
}

void FrmHistoria::SetAllFromID()
{
    PointerGuard pointer;
    SetHourglass();
    long idPac = 0;
    IgnoringErrors([&] {
        const dao::RecordsetPtr rs = datID->Recordset();
        if (rs && rs->HasCurrent()) idPac = rs->Value(QStringLiteral("IDPac")).toLongLong();
    });
    Trapped(QStringLiteral("frmHistoria/SetAllFromID"), [&] {
        Prog().CurrentSQL = QStringLiteral("SELECT * FROM Identificacion ORDER BY Mascotas");
        datID->setRecordSource(Prog().CurrentSQL);
        datID->Refresh();
        const dao::RecordsetPtr rs = datID->Recordset();
        if (rs->HasCurrent()) rs->FindFirst(QStringLiteral("IDPac = ") + QString::number(idPac));
        IDSearchView = false;
        CountIDs();
        cmdShowAllID->setEnabled(false);
        cmdShowPreviousSearch->setEnabled(false);
        cmdShowAllSearchID->setEnabled(false);
    });
}

void FrmHistoria::SetFocusLastIDField()
{
    IgnoringErrors([&] {
        const QList<QWidget*> boxes = petBoxes();
        QWidget* target = (LastIDField >= 1 && LastIDField <= boxes.size()) ? boxes.at(LastIDField - 1) : txtAnimalName;
        target->setFocus();
        const dao::RecordsetPtr rs = datID->Recordset();
        if (rs && rs->HasCurrent() && !txtAnimalName->text().isEmpty())
            dbcboIDShowNames->setText(txtAnimalName->text());
    });
}

// The navigation buttons act only on a current pet; the move raises the view's events.
// The pet arrows: settle the shown pet, move, and give the name box the focus.
void FrmHistoria::movePet(const QString& location, const std::function<void(dao::Recordset&)>& move)
{
    Trapped(location, [&] {
        const dao::RecordsetPtr rs = datID->Recordset();
        if (!rs || !rs->HasCurrent()) return;
        if (!SettlePending()) return;
        move(*rs);
        txtAnimalName->setFocus();
    });
}

// Moves one pet back or forward; past either end it stays on the first or last pet.
void FrmHistoria::stepPet(const QString& location, bool forward)
{
    movePet(location, [&](dao::Recordset& rs) {
        const auto atEnd = [&] { return forward ? rs.IsEOF() : rs.IsBOF(); };
        if (!atEnd()) forward ? rs.MoveNext() : rs.MovePrevious();
        if (atEnd()) forward ? rs.MoveLast() : rs.MoveFirst();
    });
}

void FrmHistoria::cmdFirstID_Click()
{
    movePet(QStringLiteral("frmHistoria/cmdFirstID_Click"), [](dao::Recordset& rs) { rs.MoveFirst(); });
}

void FrmHistoria::cmdPreviousID_Click() { stepPet(QStringLiteral("frmHistoria/cmdPreviousID_Click"), false); }

void FrmHistoria::cmdNextID_Click() { stepPet(QStringLiteral("frmHistoria/cmdNextID_Click"), true); }

void FrmHistoria::cmdLastID_Click()
{
    movePet(QStringLiteral("frmHistoria/cmdLastID_Click"), [](dao::Recordset& rs) { rs.MoveLast(); });
}

void FrmHistoria::lblIDPacID_Change()
{
    if (IsDate(txtBirthDate->text())) {
        txtAgeID->setText(AgeText(txtBirthDate->text()));
        lblAgeHist->setText(txtAgeID->text());
    } else {
        txtAgeID->clear();
        lblAgeHist->clear();
    }
}

void FrmHistoria::lblNameHist_Change()
{
    IgnoringErrors([&] {
        bool readable = false;
        QVariant birth;
        IgnoringErrors([&] {
            if (IDRecordset && IDRecordset->HasCurrent()) {
                birth = IDRecordset->Value(QStringLiteral("BirthDate"));
                readable = true;
            }
        });
        if (!readable || IsDate(birth))
            lblAgeHist->setText(AgeText(txtBirthDate->text()));
        else
            lblAgeHist->clear();
    });
}

void FrmHistoria::lblOtrosDatos_Click()
{
    const QString path = AppFolder() + kOtherDataFile;
    if (FindOnDisk(path).isEmpty()) {
        // No text saved yet: the message says how to make one.
        ProgramState& p = Prog();
        p.MessageText = QStringLiteral("El archivo 'Otros datos.txt' no existe.") + kCrLf +
                        QStringLiteral("Por favor coloque el texto predeterminado que desea") + kCrLf +
                        QStringLiteral("se muestre en 'Otros datos' y guárdelo con el botón") + kCrLf +
                        QStringLiteral("de abajo, solo admite 210 caracteres como máximo.");
        MsgBox(p.MessageText, vb::Information | vb::OKOnly, QStringLiteral("Mirvo"));
        return;
    }
    if (!OpenTextFile(path)) return;
    // The line end that saving the text adds is not part of it.
    QString text = Prog().WorkText;
    if (text.endsWith(kCrLf)) text.chop(kCrLf.size());
    txtObservaciones->setPlainText(text);
    txtObservaciones->setFocus();
}

void FrmHistoria::lblHistEdad_Click()
{
    txtHistory->textCursor().insertText(QStringLiteral(" Edad: ") + lblAgeHist->text() + QStringLiteral("  "));
    txtHistory->setFocus();
}

void FrmHistoria::picFoto_DblClick()
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    const QPixmap picture = picFoto->pixmap();
    if (!picture.isNull()) clipboard->setPixmap(picture);
}

void FrmHistoria::dbcboIDShowNames_Click(int area)
{
    if (area != 2) return;
    locateChosenPet(dbcboIDShowNames, QStringLiteral("frmHistoria/dbcboIDShowNames_Click() "));
}

bool FrmHistoria::locateChosenPet(DataCombo* list, const QString& location)
{
    try {
        const QString name = list->Text();
        const QByteArray chosen = list->SelectedItem();
        const dao::RecordsetPtr rs = datID->Recordset();
        if (name.isEmpty() || !rs || !rs->HasCurrent() || chosen.isEmpty()) return false;
        if (!SettlePending(Asker::RecordView)) return false;
        // A pet stored by the gate had the pets read again: the chosen row is found by its name.
        const dao::RecordsetPtr now = datID->Recordset();
        if (now == rs)
            now->SetBookmark(chosen);
        else
            now->FindFirst(QStringLiteral("Mascotas = ?"), {name});
        txtAnimalName->setFocus();
        return true;
    } catch (const VbError& e) {
        ShowError(location, e.number(), QStringLiteral("Prob. Error no encuentro = lo seleccionado"));
        return false;
    }
}

void FrmHistoria::datID_Validate(int& action, bool& save)
{
    // The gate settled what the moves of the window leave; a move that did not pass it never
    // takes the view away from a new pet, nor writes it.
    if (leavesPendingRow(datID, action)) {
        action = DataControl::Cancel;
        return;
    }
    if (txtAnimalName->text() == kNoPetsHint) {
        save = false;
        return;
    }
    if (!save || AddingPet || UpdatingRecord) return;
    if (!AskSaveID(Asker::RecordView)) action = DataControl::Cancel;
}

void FrmHistoria::cmdRefresh_Click()
{
    Trapped(QStringLiteral("frmHistoria/cmdRefresh_Click"), [&] {
        // A new pet or note being typed stays as it is: only its own Save or Cancel settles
        // it, and the pets are read again after it.
        if (addingRecord()) {
            dao::Idle(dao::dbFreeLocks);
            return;
        }
        if (!SettlePending(Asker::Refresh)) return;
        dao::Idle(dao::dbFreeLocks);
        QCoreApplication::processEvents();
        SetAllFromID();
    });
}

void FrmHistoria::connectCommands()
{
    connect(cmdFirstID, &QPushButton::clicked, this, &FrmHistoria::cmdFirstID_Click);
    connect(cmdPreviousID, &QPushButton::clicked, this, &FrmHistoria::cmdPreviousID_Click);
    connect(cmdNextID, &QPushButton::clicked, this, &FrmHistoria::cmdNextID_Click);
    connect(cmdLastID, &QPushButton::clicked, this, &FrmHistoria::cmdLastID_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &FrmHistoria::cmdRefresh_Click);
    connect(cmdNegatoscopio, &QPushButton::clicked, this, &FrmHistoria::cmdNegatoscopio_Click);
    connect(static_cast<BoundLabel*>(lblIDPacID), &BoundLabel::changed, this, &FrmHistoria::lblIDPacID_Change);
    connect(static_cast<BoundLabel*>(lblNameHist), &BoundLabel::changed, this, &FrmHistoria::lblNameHist_Change);
    connect(dbcboIDShowNames, &DataCombo::Click, this, &FrmHistoria::dbcboIDShowNames_Click);
    connect(datID, &DataControl::Validate, this, &FrmHistoria::datID_Validate);
    connect(datID, &DataControl::Error, this, [](int, int& response) { response = DataControl::ErrContinue; });
    // Clicks on the labels and the photo.
    lblOtrosDatos->installEventFilter(this);
    lblHistEdad->installEventFilter(this);
    picFoto->installEventFilter(this);
    // Typing "|" in any box of the window has no effect.
    for (QWidget* box : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box) || qobject_cast<QTextEdit*>(box))
            box->installEventFilter(this);
    }
}
