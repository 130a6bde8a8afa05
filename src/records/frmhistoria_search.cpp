// The pet search panel: pets found by one field, a text mode, an age range and sex, shown as
// the pets view's rows; all pets again, and the last search again.
//
// The search is kept in pieces (SearchField, TextCondition, AgeCondition, ExtraCriteria) that
// FindData joins. Typed text and dates reach the database as bound values; the pieces' text
// form is the statement a user of the old program would recognise.
#include "records/frmhistoria.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "core/texttools.h"
#include "platform/sys/clock.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/statushints.h"
#include "records/typedkeys.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Captions may hold accents and are read as UTF-8; column names are plain ASCII and are read as
// Latin-1.
struct FieldColumn {
    const char* caption;
    const char* column;
};
// The captions of the field list, in its order, and their columns.
const FieldColumn kSearchFields[] = {
    {"Nombre de Mascota", "Mascotas"},
    {"Edad", "BirthDate"},
    {"Sexo", "Sexo"},
    {"Especie", "Especie"},
    {"Color", "Color"},
    {"Raza", "Raza"},
    {"Peso", "Peso"},
    {"Notas", "Notas"},
    {"Propietario", "Propietario"},
    {"Domicilio", "Domicilio"},
    {"Teléfonos", "Tel"},
};
const QString kBirthDate = QStringLiteral("BirthDate");
// Ordered like the searches, by Mascotas; showFoundPets falls back to it when a search has no hit.
const QString kAllPets = QStringLiteral("SELECT * FROM Identificacion ORDER BY Mascotas");
const QString kMirvo = QStringLiteral("Mirvo");

// The age a box holds: the number its text begins with, 0 when none.
int ageOf(const QLineEdit* box) { return int(Val(box->text())); }

// The birth dates of the pets aged from..to full years today (QDate's year arithmetic turns
// 29 February into 28 February in a year without it).
std::pair<QDate, QDate> birthWindow(int from, int to)
{
    // With today 10 March and ages 2 to 4, the window opens on 11 March five years back, for a pet
    // that turns 5 tomorrow, and closes on 10 March two years back, for one that turns 2 today.
    // Without the added day a pet turning 5 today would count as 4.
    const QDate today = Today();
    return {today.addYears(-(to + 1)).addDays(1), today.addYears(-from)};
}

// The age boxes take digits only (Enter and Backspace pass); a letter is refused with the
// convention's message, composed letters too.
class AgeBoxRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter's result is the reverse of the rule's: true swallows the key, so a passed
        // character returns false. Keys that give no character, such as the arrows, go through
        // unasked.
        if (event->type() == QEvent::KeyPress) {
            const QString ch = petrules::KeyCharacter(static_cast<QKeyEvent*>(event));
            if (ch.isEmpty()) return false;
            return !typed(ch);
        }
        if (event->type() == QEvent::InputMethod)
            petrules::FilterCommittedText(static_cast<QInputMethodEvent*>(event),
                                          [this](const QString& ch) { return typed(ch); });
        return false;
    }

private:
    // Besides answering whether the character may pass, it shows the rule's message, so it must be
    // called once for a character.
    static bool typed(const QString& ch)
    {
        const petrules::KeyOutcome outcome = petrules::AgeKey(ch);
        petrules::ShowOutcomeMessage(outcome);
        return outcome.pass;
    }
};
// "Reset" shows its pressed picture (the second button, stacked over it) while the mouse is down.
class ResetPicture : public QObject {
public:
    // Owned by the upper button and destroyed with it, so the creator needs to keep no pointer.
    ResetPicture(QPushButton* up, QPushButton* down) : QObject(up), m_down(down) { up->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter sits on the upper button alone: having taken the press, that button also gets
        // the release, even with the other picture raised over it. Returning false lets the click
        // go on to cmdReset_Click.
        if (event->type() == QEvent::MouseButtonPress) {
            m_down->show();
            m_down->raise();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_down->hide();
        }
        return false;
    }

private:
    QPushButton* m_down;
};
} // namespace

// Run once for the window: it fills the field list, installs the key filters and connects the
// panel's commands. cmdSearchName_Click fills the list again each time the panel opens.
void FrmHistoria::setUpPetSearch()
{
    // The field's caption is typed as it stands: nothing completes it.
    comboSpecialSearchID->setCompleter(nullptr);
    comboSpecialSearchID->clear();
    for (const FieldColumn& f : kSearchFields)
        comboSpecialSearchID->addItem(QString::fromUtf8(f.caption));

    m_ageRules = new AgeBoxRules(this);
    for (QLineEdit* box : {txtStartAge, txtFinishAge})
        box->installEventFilter(m_ageRules);
    new ResetPicture(cmdReset[0], cmdReset[1]);

    // Wraps a command so that its errors are reported under its location. The returned function
    // keeps the bare pointer to the location text, so only string literals may be passed. Commands
    // that do their own trapping, such as cmdSpecialSearchName_Click, are connected directly.
    auto trap = [this](const char* location, void (FrmHistoria::*command)()) {
        return [this, location, command] { Trapped(QString::fromLatin1(location), [&] { (this->*command)(); }); };
    };
    connect(cmdSearchName, &QPushButton::clicked, this,
            trap("frmHistoria/cmdSearchName_Click", &FrmHistoria::cmdSearchName_Click));
    connect(cmdStart, &QPushButton::clicked, this, &FrmHistoria::cmdStart_Click);
    connect(cmdEnd, &QPushButton::clicked, this, &FrmHistoria::cmdEnd_Click);
    connect(cmdNull, &QPushButton::clicked, this, &FrmHistoria::cmdNull_Click);
    connect(cmdWithData, &QPushButton::clicked, this, &FrmHistoria::cmdWithData_Click);
    connect(cmdDiferent, &QPushButton::clicked, this, &FrmHistoria::cmdDiferent_Click);
    connect(cmdReset[0], &QPushButton::clicked, this, &FrmHistoria::cmdReset_Click);
    // activated comes only from the user's choice, so filling the list or setting its index from
    // code does not move the focus.
    connect(comboSpecialSearchID, &QComboBox::activated, this, &FrmHistoria::comboSpecialSearchID_Click);
    connect(cmdSpecialSearchName, &QPushButton::clicked, this, &FrmHistoria::cmdSpecialSearchName_Click);
    connect(DBComboIDNames, &DataCombo::Click, this, &FrmHistoria::DBComboIDNames_Click);
    connect(cmdShowAllSearchID, &QPushButton::clicked, this,
            trap("frmHistoria/cmdShowAllSearchID_Click", &FrmHistoria::cmdShowAllSearchID_Click));
    connect(cmdShowAllID, &QPushButton::clicked, this,
            trap("frmHistoria/cmdShowAllID_Click", &FrmHistoria::cmdShowAllID_Click));
    connect(cmdShowPreviousSearch, &QPushButton::clicked, this,
            trap("frmHistoria/cmdShowPreviousSearch_Click", &FrmHistoria::cmdShowPreviousSearch_Click));
    connect(cmdCancelSearchID, &QPushButton::clicked, this,
            trap("frmHistoria/cmdCancelSearchID_Click", &FrmHistoria::cmdCancelSearchID_Click));

    m_hints->add({
        {"cmdSearchName", "Opción para encontrar nombres en un listado o a partir de letras y palabras."},
        {"cmdSpecialSearchName", "Procede a buscar las mascotas según el campo que señale arriba."},
        {"cmdCancelSearchID", "Cancela la búsqueda y activa la identificación de las mascotas"},
        {"cmdStart", " Para buscar en inicio del campo"},
        {"cmdEnd", " Para buscar al final del campo"},
        {"cmdNull", " Para buscar campos vacíos"},
        {"cmdWithData", " Buscar campos que contengan datos."},
        {"cmdDiferent", " Busca lo que sea diferente a lo escrito."},
        {"cmdReset*", " Limpia los textos de pantalla y elimina los datos de búsqueda anteriores."},
        {"cmdShowAllSearchID", "Lista completa de todos los nombres de las mascotas."},
        {"DBComboIDNames", " Clic en un nombre para ver la identificación de esta mascota."},
        {"fraSearch", " Presione la tecla F1 para obtener ayuda."},
        {"fraVerSearchID", ""},
        {"cmdShowAllID", "Muestra todos los nombres de las mascotas."},
        {"cmdShowPreviousSearch", "Muestra las mascotas de la última búsqueda realizada."},
        {"lblSearchNumPac", "Total de mascotas, o de los seleccionados en la búsqueda."},
    });
}

// Turns a caption into its column by exact comparison, capitals and accents included. The column
// is joined into the statement as plain text, unlike the typed values, so it has to come from the
// table and not from what the user wrote. An unknown caption is told here and gives an empty
// string, on which the caller must stop.
QString FrmHistoria::BuscarEquivalente(const QString& caption)
{
    for (const FieldColumn& f : kSearchFields)
        if (caption == QString::fromUtf8(f.caption)) return QString::fromLatin1(f.column);
    Prog().MessageText = caption + QStringLiteral(" No es un campo aceptado para la búsqueda");
    MsgBox(Prog().MessageText, vb::OKOnly | vb::Critical, kMirvo);
    return QString();
}

// Opens the panel with the first field chosen, no ages and all pets listed. Nothing is touched
// when SettlePending refuses.
void FrmHistoria::cmdSearchName_Click()
{
    if (!SettlePending()) return;
    m_petSearch->open();
    comboSpecialSearchID->clear();
    for (const FieldColumn& f : kSearchFields)
        comboSpecialSearchID->addItem(QString::fromUtf8(f.caption));
    comboSpecialSearchID->setCurrentIndex(0);
    txtStartAge->clear();
    txtFinishAge->clear();
    SetAllFromID();
    cmdCancelSearchID->setEnabled(true);
    DBComboIDNames->setText(QString());
    txtTextToFind->setFocus();
    DisableAllExits();
}

// The modes exclude one another: a mode command clears all five flags here and then sets its own.
// With none set, the text is looked for anywhere in the field.
void FrmHistoria::ResetSearchFlags()
{
    NullMode = WithDataMode = EndMode = StartMode = DifferentMode = false;
    txtTextToFind->setFocus();
}

void FrmHistoria::cmdStart_Click()
{
    ResetSearchFlags();
    StartMode = true;
}

void FrmHistoria::cmdEnd_Click()
{
    ResetSearchFlags();
    EndMode = true;
}

void FrmHistoria::cmdDiferent_Click()
{
    ResetSearchFlags();
    DifferentMode = true;
}

void FrmHistoria::cmdNull_Click()
{
    ResetSearchFlags();
    NullMode = true;
    // More than a sign for the user: cmdSpecialSearchName_Click replaces the condition when the
    // text is empty, so the box must hold something for the null condition to stay in force.
    txtTextToFind->setText(QStringLiteral("Campo vacío"));
}

void FrmHistoria::cmdWithData_Click()
{
    ResetSearchFlags();
    WithDataMode = true;
    // Some text is needed here too: with an empty box the test for data would be made on Mascotas
    // instead of the chosen column.
    txtTextToFind->setText(QStringLiteral("Que contenga datos"));
}

// Clears the boxes and the pieces of the search, but not the rows on view nor LastSearchSQL, so
// the last search can still be shown again.
void FrmHistoria::ResetSpecialSearch()
{
    ProgramState& p = Prog();
    txtTextToFind->clear();
    // Setting the visible text is enough, since the search reads the field from currentText.
    comboSpecialSearchID->setEditText(QString::fromUtf8(kSearchFields[0].caption));
    txtStartAge->clear();
    txtFinishAge->clear();
    optSexAll->setChecked(true);
    DBComboIDNames->setText(QString());
    p.AgeCondition = dao::SqlQuery();
    p.SearchText.clear();
    p.TextCondition = dao::SqlQuery();
    p.SearchField.clear();
    ExtraCriteria.clear();
    ResetSearchFlags();
}

void FrmHistoria::cmdReset_Click() { ResetSpecialSearch(); }

void FrmHistoria::comboSpecialSearchID_Click() { txtTextToFind->setFocus(); }

// Expects SearchText and SearchField to be set by the caller, and writes the condition that
// FindData puts straight after SearchField. It may replace or empty SearchField, so the two must
// be used together.
void FrmHistoria::buildTextCondition(const QString& column)
{
    ProgramState& p = Prog();
    // A date is compared as the text the user reads, dd/mm/yyyy; a missing one is Null only.
    const bool date = column == kBirthDate;
    // This condition names its column itself, so SearchField is emptied: for Raza the statement
    // reads WHERE (Raza IS NULL OR Raza=''). Left in place, the column would stand twice.
    if (NullMode) {
        p.SearchField.clear();
        p.TextCondition = dao::SqlQuery(date ? QStringLiteral("(BirthDate IS NULL)")
                                             : QStringLiteral("(%1 IS NULL OR %1='')").arg(column));
        return;
    }
    if (date) p.SearchField = QStringLiteral("Format(BirthDate,'dd/mm/yyyy')");
    const QString star = QStringLiteral("*");
    // The star's place makes the mode: for the text na, na* is the start, *na the end and *na*
    // anywhere. NOT LIKE on a Null field gives Null, so pets with nothing stored there are not
    // among the hits of the different mode.
    if (StartMode)
        p.TextCondition = dao::SqlQuery(QStringLiteral(" LIKE ?"), {p.SearchText + star});
    else if (EndMode)
        p.TextCondition = dao::SqlQuery(QStringLiteral(" LIKE ?"), {star + p.SearchText});
    else if (DifferentMode)
        p.TextCondition = dao::SqlQuery(QStringLiteral(" NOT LIKE ?"), {star + p.SearchText + star});
    else
        p.TextCondition = dao::SqlQuery(QStringLiteral(" LIKE ?"), {star + p.SearchText + star});
}

// Builds the pieces in a fixed order: ages, text, the replacement for an empty text, the with-data
// condition, sex. Later steps overwrite what earlier ones set, so they cannot be moved freely. A
// refused age or field returns before FindData, and the rows on view stay.
void FrmHistoria::cmdSpecialSearchName_Click()
{
    Trapped(QStringLiteral("frmHistoria/cmdSpecialSearchName_Click"), [&] {
        if (!SettlePending()) return;
        ProgramState& p = Prog();
        // Ages typed in reverse are exchanged in the boxes as well: 8 and 3 become 3 and 8. An
        // empty final age reads as 0 but means that none was given, so it is left out of the
        // comparison.
        if (!txtFinishAge->text().isEmpty() && ageOf(txtFinishAge) < ageOf(txtStartAge)) {
            const QString start = txtStartAge->text();
            txtStartAge->setText(txtFinishAge->text());
            txtFinishAge->setText(start);
        }
        const int start = ageOf(txtStartAge);
        const int finish = ageOf(txtFinishAge);
        // Both ages are checked although the boxes filter keys, since text can also get in by
        // pasting.
        if (start < 0 || start > 150 || finish < 0 || finish > 150) {
            p.MessageText = QStringLiteral("Introduzca números entre 0 y 150");
            MsgBox(p.MessageText, vb::OKOnly | vb::Critical, kMirvo);
            txtStartAge->setFocus();
            return;
        }
        // The text is tested and not the number, because 0 is a real age: pets under one year.
        if (txtStartAge->text().isEmpty() && txtFinishAge->text().isEmpty()) {
            p.AgeCondition = dao::SqlQuery();
        } else {
            // A starting age alone means just that age: 3 gives 3 to 3. A final age alone starts
            // at 0: 5 gives 0 to 5.
            const auto [from, to] = birthWindow(start, txtFinishAge->text().isEmpty() ? start : finish);
            p.AgeCondition = dao::SqlQuery(QStringLiteral(" AND BirthDate Between ? AND ? "), {from, to});
        }
        p.SearchText = BoundLikePattern(txtTextToFind->text(), LikeWildcards::Typed, true);
        const QString column = BuscarEquivalente(comboSpecialSearchID->currentText());
        if (column.isEmpty()) return;
        p.SearchField = column;
        buildTextCondition(column);
        // An empty text box means that the text sets no limit: the condition becomes Mascotas LIKE
        // '*', whatever the field or mode, and leaves the choice to age and sex. It must follow
        // buildTextCondition, whose result it replaces.
        if (p.SearchText.isEmpty()) {
            p.TextCondition = dao::SqlQuery(QStringLiteral(" LIKE '*'"));
            p.SearchField = QStringLiteral("Mascotas");
        }
        if (WithDataMode) {
            // For a birth date SearchField holds the Format expression by now, so the plain column
            // is taken. Mascotas is kept when the empty text has just put it there.
            const QString field = p.SearchField == QLatin1String("Mascotas") ? p.SearchField : column;
            p.TextCondition =
                dao::SqlQuery(field == kBirthDate ? QStringLiteral(" NOT IsNull(BirthDate)")
                                                  : QStringLiteral(" NOT IsNull(%1) AND %1<>''").arg(field));
            // The condition names its field itself, so nothing may stand before it in the
            // statement.
            p.SearchText.clear();
            p.SearchField.clear();
        }
        // Starts with AND, as the age condition does, so it can only follow the text condition.
        ExtraCriteria = optSexMasc->isChecked()  ? QStringLiteral(" AND Sexo='M'")
                        : optSexFem->isChecked() ? QStringLiteral(" AND Sexo='H'")
                                                 : QString();
        FindData();
    });
}

// For Raza, the text gal, age 2 and male, the statement is WHERE Raza LIKE ? AND BirthDate Between
// ? AND ? AND Sexo='M' ORDER BY Mascotas, with the pattern and the two dates bound in that order.
// The pieces bring their own spaces, and the text condition has to come first because the others
// begin with AND.
void FrmHistoria::FindData()
{
    Trapped(QStringLiteral("frmHistoria/FindData"), [&] {
        const ProgramState& p = Prog();
        PointerGuard pointer;
        SetHourglass();
        showFoundPets(dao::SqlQuery(QStringLiteral("SELECT * FROM Identificacion WHERE ") + p.SearchField) +
                      p.TextCondition + p.AgeCondition +
                      dao::SqlQuery(ExtraCriteria + QStringLiteral(" ORDER BY Mascotas")));
        cmdCancelSearchID->setEnabled(true);
        DBComboIDNames->setFocus();
    });
}

// Used by a new search and by the repeated one. Gives false when nothing was found, and then all
// pets are on view instead.
bool FrmHistoria::showFoundPets(const dao::SqlQuery& search)
{
    ProgramState& p = Prog();
    // Copied before anything else: the argument may be LastSearchSQL itself, which is overwritten
    // at the end, so search is not to be read after that.
    p.CurrentSQL = search;
    datID->setRecordSource(p.CurrentSQL);
    datID->Refresh();
    const bool found = datID->Recordset()->HasCurrent();
    // All pets are loaded before the message opens, so the view behind it is not empty. The
    // pointer is set back first, as FindData may have left the hourglass on.
    if (!found) {
        p.CurrentSQL = kAllPets;
        datID->setRecordSource(p.CurrentSQL);
        datID->Refresh();
        SetDefaultPointer();
        p.MessageText = QStringLiteral("No encontré los datos buscados.");
        MsgBox(p.MessageText, vb::Information | vb::OKOnly, kMirvo);
    }
    IDSearchView = found;
    CountIDs();
    // These keys follow the outcome: the ways back to all pets are open only while found pets are
    // on view, and Farmacos is closed for that time. The two show-all commands open Farmacos
    // again.
    cmdShowAllID->setEnabled(found);
    cmdShowAllSearchID->setEnabled(found);
    toolbarButton(QStringLiteral("Farmacos"))->setEnabled(!found);
    cmdShowPreviousSearch->setEnabled(false);
    // After no hit, the all-pets statement: the search is not offered again.
    LastSearchSQL = p.CurrentSQL;
    return found;
}

void FrmHistoria::DBComboIDNames_Click(int area)
{
    // Only a click in the list chooses a pet; clicks on the other areas of the combo are ignored.
    if (area != DataCombo::ListArea) return;
    if (!locateChosenPet(DBComboIDNames, QStringLiteral("frmHistoria/DBComboIDNames_Click() "))) return;
    ShowIDGroup();
    txtAnimalName->setFocus();
}

// Lists all pets again but stays in the panel, with the focus on the names list;
// cmdShowAllID_Click does the same from the pets view, and also ends the search view.
void FrmHistoria::cmdShowAllSearchID_Click()
{
    if (!SettlePending()) return;
    SetAllFromID();
    toolbarButton(QStringLiteral("Farmacos"))->setEnabled(true);
    DBComboIDNames->setFocus();
}

void FrmHistoria::cmdShowAllID_Click()
{
    if (!SettlePending()) return;
    // Cleared before the reload, so that it already runs with the search view ended.
    IDSearchView = false;
    SetAllFromID();
    toolbarButton(QStringLiteral("Farmacos"))->setEnabled(true);
    txtAnimalName->setFocus();
}

void FrmHistoria::cmdShowPreviousSearch_Click()
{
    if (!SettlePending()) return;
    // The pets found then may no longer match: that is a search finding nothing.
    showFoundPets(LastSearchSQL);
    txtAnimalName->setFocus();
}

// Sets no record source of its own and leaves the search pieces as they are.
void FrmHistoria::cmdCancelSearchID_Click()
{
    ShowIDGroup();
    txtAnimalName->setFocus();
}
