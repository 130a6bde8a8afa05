/*
 * Builds the search dialogs and turns what the user enters into search values held in Prog(). Each
 * constructor creates the widgets, connects them, and only then fills them from the previous
 * search, because the change handlers set the state of the buttons. Confirming writes the new
 * values and accepts; cancelling sets FindCancelled and closes with Rejected. FrmFindData and
 * FrmFind2 share LastFindText1, so a text searched in one is offered by the other. FrmFindData
 * binds its pattern itself, while the starred terms of FrmFind2 go through FindTermPattern before
 * they are bound.
 */
#include "records/searchdialogs.h"

#include "core/frmcalendar.h"
#include "core/globals.h"
#include "core/pictures.h"
#include "core/texttools.h"
#include "core/windowutils.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"
#include "platform/ui/statushints.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kEmptyField = QStringLiteral("Campo vacío");

// Buttons in a QDialog are auto-default unless told otherwise, and the focused one would then take
// Enter. With that off, Enter goes to the button each dialog marks with setDefault. The object
// name is also the key by which the status hints find the widget.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* makeBox(QWidget* parent, const char* name, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    return box;
}

// The text is left in Prog().MessageText as well as shown, as the start-up messages do.
void criticalMessage(const QString& text)
{
    Prog().MessageText = text;
    MsgBox(text, vb::OKOnly | vb::Critical, QStringLiteral("Mirvo"));
}

// Drops, with a beep, every typed character the search boxes do not accept.
class FindKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true consumes the key press, so the box never sees it; false lets it through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows, and control characters must pass, or editing
        // would stop working: Backspace is 8, Enter 13 and Delete 127.
        if (text.isEmpty() || text[0].unicode() < 32 || text[0].unicode() == 127) return false;
        // One key press can carry several characters; a single refused one drops them all.
        for (const QChar c : text) {
            if (!FindTextCharAllowed(c)) {
                Beep();
                return true;
            }
        }
        return false;
    }
};

// One filter object serves all the boxes. The dialog is its parent and deletes it.
void filterKeys(QWidget* dialog, std::initializer_list<QLineEdit*> boxes)
{
    auto* filter = new FindKeyFilter(dialog);
    for (QLineEdit* box : boxes)
        box->installEventFilter(filter);
}

QStatusBar* addStatusBar(QDialog* dialog, QVBoxLayout* layout, const QString& text)
{
    auto* bar = new QStatusBar(dialog);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // With no timeout given, the text stays until another message replaces it.
    bar->showMessage(text);
    layout->addWidget(bar);
    return bar;
}
} // namespace

bool FindTextCharAllowed(QChar c)
{
    // The comparison is case-sensitive, so both cases are listed. The pattern characters "*", "#",
    // "[" and "]" are left out.
    static const QString allowed =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzáéíóúüÁÉÍÓÚÜñÑ.,_"
                       "0123456789 +-/!@$%&()=¿¡:?");
    return allowed.contains(c);
}

// Takes off the outer asterisks that FrmFind2 added, converts the inner text, and puts them back.
// For "*otitis*" only "otitis" goes through BoundLikePattern; otherwise the outer asterisks would
// be treated as typed text and lose their meaning as wildcards.
QString FindTermPattern(const QString& term, bool vowelClasses)
{
    if (term.isEmpty()) return term;
    QString text = term;
    // The length test keeps a lone "*" from counting as both the opening and the closing asterisk.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('*')) && text.endsWith(QLatin1Char('*')))
        text = text.mid(1, text.size() - 2);
    return QLatin1Char('*') + BoundLikePattern(text, LikeWildcards::Selected, vowelClasses) + QLatin1Char('*');
}

// ---- frmFindDate ----------------------------------------------------------------------------

FrmFindDate::FrmFindDate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFindDate"));
    setWindowTitle(QStringLiteral("  Búsqueda de historiales por fecha"));
    auto* layout = new QVBoxLayout(this);

    auto* dates = new QGroupBox(QStringLiteral("Seleccionar fechas de elaboración de historiales"), this);
    dates->setObjectName(QStringLiteral("fraDates"));
    auto* grid = new QGridLayout(dates);
    txtDateStart = makeBox(dates, "txtDateStart", 20);
    txtDateEnd = makeBox(dates, "txtDateEnd", 20);
    int row = 0;
    // Both rows are built by the same pass. The boxes are passed as pointers and must exist
    // already; image is the address of the member, so the button created below is stored in
    // imgDateStart or imgDateEnd.
    for (auto [caption, box, image, name] : {std::tuple{"Iniciar el:", txtDateStart, &imgDateStart, "imgDateStart"},
                                             std::tuple{"Terminar el:", txtDateEnd, &imgDateEnd, "imgDateEnd"}}) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), dates), row, 0);
        grid->addWidget(box, row, 1);
        *image = new QToolButton(dates);
        grid->addWidget(*image, row, 2);
        (*image)->setObjectName(QLatin1String(name));
        (*image)->setIcon(PictureIcon(QStringLiteral("searchdate")));
        (*image)->setAutoRaise(true);
        (*image)->setToolTip(QStringLiteral("Muestra calendario"));
        (*image)->setFocusPolicy(Qt::NoFocus);
        // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
        QLineEdit* target = box;
        connect(*image, &QToolButton::clicked, this, [this, target] { pickDate(target); });
        box->installEventFilter(this);
        ++row;
    }
    grid->addWidget(new QLabel(QStringLiteral("Día/Mes/Año"), dates), row, 1);
    layout->addWidget(dates);

    auto* visits = new QGroupBox(QStringLiteral("Primera vez o subsecuente"), this);
    visits->setObjectName(QStringLiteral("fraSubsecuente"));
    auto* visitRow = new QHBoxLayout(visits);
    const char* captions[] = {"Todas", "Primera vez", "Subsecuentes"};
    for (int i = 0; i < 3; ++i) {
        optSubsecuente[i] = new QRadioButton(QString::fromUtf8(captions[i]), visits);
        optSubsecuente[i]->setObjectName(QStringLiteral("optSubsecuente_%1").arg(i));
        visitRow->addWidget(optSubsecuente[i]);
        // A change of choice makes two buttons emit toggled, the one switched off and the one
        // switched on. Only the latter stores its index: 0 all, 1 first visits, 2 subsequent
        // visits.
        connect(optSubsecuente[i], &QRadioButton::toggled, this, [i](bool on) {
            if (on) Prog().FirstVisitOnly = qint16(i);
        });
    }
    layout->addWidget(visits);

    auto* keys = new QHBoxLayout;
    cmdExec = makeButton(this, "cmdExec", QStringLiteral("&Proceder"));
    cmdExec->setDefault(true);
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("&Cancelar"));
    keys->addWidget(cmdExec);
    keys->addWidget(cmdCancel);
    layout->addLayout(keys);
    auto* help = new QLabel(QStringLiteral("Presione F1 para obtener ayuda."), this);
    help->setObjectName(QStringLiteral("lblHelp"));
    layout->addWidget(help);
    connect(cmdExec, &QPushButton::clicked, this, &FrmFindDate::cmdExec_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmFindDate::cmdCancel_Click);

    ProgramState& p = Prog();
    // The dates of the previous search are offered again, whereas the visit choice returns to
    // "Todas" each time.
    txtDateStart->setText(p.FindDateFrom);
    txtDateEnd->setText(p.FindDateTo);
    p.FindCancelled = false;
    optSubsecuente[0]->setChecked(true);
    p.FirstVisitOnly = 0;
}

bool FrmFindDate::eventFilter(QObject* watched, QEvent* event)
{
    // The box being typed in turns light yellow.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The cast holds because the constructor installs this filter on the two date boxes alone.
        auto* box = static_cast<QLineEdit*>(watched);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, event->type() == QEvent::FocusIn ? QColor(255, 255, 192)
                                                                          : this->palette().color(QPalette::Base));
        box->setPalette(palette);
    }
    // The event is only observed, and the box still has to handle its own focus change.
    return QDialog::eventFilter(watched, event);
}

// An invalid date means that none was picked, and the box keeps its text. 5 March 2006 is written
// as "05/03/2006". The focus goes to the box in either case, ready for typing.
void FrmFindDate::pickDate(QLineEdit* box)
{
    const QDate picked = ShowCalendar();
    if (picked.isValid()) box->setText(Format(picked, QStringLiteral("dd/mm/yyyy")));
    box->setFocus();
}

void FrmFindDate::refuse(const QString& message, QLineEdit* box)
{
    criticalMessage(message);
    box->setFocus();
}

// Checks the start, then the end, then their order, and stops at the first failure with the dialog
// still open. Only a complete pass reaches accept().
void FrmFindDate::cmdExec_Click()
{
    ProgramState& p = Prog();
    const QString start = txtDateStart->text();
    const QString end = txtDateEnd->text();
    if (start.isEmpty())
        return refuse(QStringLiteral("Falta la fecha de inicio de la búsqueda de las notas de consulta."),
                      txtDateStart);
    if (!IsDate(start))
        return refuse(QStringLiteral("La fecha inicial de la nota de consulta no es válida. Ejemplo: 24/12/2005 "
                                     "(día/mes/año)"),
                      txtDateStart);
    // Stored before the end is checked, because an empty end copies it. A later refusal therefore
    // leaves the new start in Prog().
    p.FindDateFrom = start;
    if (end.isEmpty()) {
        p.FindDateTo = p.FindDateFrom;
    } else {
        if (!IsDate(end))
            return refuse(QStringLiteral("La fecha de terminación de la nota de consulta no es válida. Ejemplo: "
                                         "24/12/2005 (día/mes/año)"),
                          txtDateEnd);
        p.FindDateTo = end;
    }
    // Compared as dates, not as text: from 24/12/2005 to 02/01/2006 is a valid range, although
    // "24" sorts after "02". Equal dates pass and search a single day.
    if (CDate(p.FindDateFrom) > CDate(p.FindDateTo))
        return refuse(QStringLiteral("La fecha de terminación es anterior a la del inicio de la búsqueda de las notas "
                                     "de consulta."),
                      txtDateEnd);
    accept();
}

void FrmFindDate::cmdCancel_Click()
{
    Prog().FindCancelled = true;
    // done() is called and not reject(), because the override of reject() calls this method and
    // the two would recurse without end.
    done(Rejected);
}

// QDialog calls reject() for Esc and for the title bar's close, so FindCancelled is set on these
// ways out too.
void FrmFindDate::reject() { cmdCancel_Click(); }

// ---- frmFindData ----------------------------------------------------------------------------

FrmFindData::FrmFindData(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFindData"));
    setWindowTitle(QStringLiteral(" Encuentra datos"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Encontrar que:"), this);
    txtName = makeBox(this, "txtName", 210);
    txtName->setMinimumWidth(240);
    caption->setBuddy(txtName);
    cmdNull = makeButton(this, "cmdNull", QStringLiteral("V"));
    cmdNull->setFixedWidth(32);
    row->addWidget(caption);
    row->addWidget(txtName, 1);
    row->addWidget(cmdNull);
    layout->addLayout(row);
    auto* keys = new QHBoxLayout;
    cmdFindAny = makeButton(this, "cmdFindAny", QStringLiteral("Buscar"));
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("Cancelar"));
    // Enter cancels the dialog.
    cmdCancel->setDefault(true);
    keys->addStretch();
    keys->addWidget(cmdFindAny);
    keys->addWidget(cmdCancel);
    layout->addLayout(keys);
    StatusBar = addStatusBar(this, layout, QStringLiteral(" Presione F1 para obtener ayuda"));
    auto* hints = new StatusHints(this, StatusBar);
    hints->add({
        {"frmFindData", " Presione F1 para obtener ayuda"},
        {"txtName", " Escriba aquí el texto que desea buscar"},
        {"cmdNull", " Para buscar los registros que estén vacíos."},
        {"cmdFindAny", " Inicia la búsqueda"},
        {"cmdCancel", " Cancela la búsqueda"},
    });
    filterKeys(this, {txtName});
    // "Buscar" is available only while the box holds text, so a click on it never searches for an
    // empty string.
    connect(txtName, &QLineEdit::textChanged, this,
            [this](const QString& text) { cmdFindAny->setEnabled(!text.isEmpty()); });
    connect(cmdNull, &QPushButton::clicked, this, &FrmFindData::cmdNull_Click);
    connect(cmdFindAny, &QPushButton::clicked, this, &FrmFindData::cmdFindAny_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmFindData::cmdCancel_Click);

    // Set before the text is filled in. An empty last text emits no textChanged and leaves the
    // button disabled; any other text enables it through the handler above.
    cmdFindAny->setEnabled(false);
    cmdCancel->setEnabled(true);
    txtName->setText(Prog().LastFindText1);
    txtName->selectAll();
    NullChosen = false;
    Prog().FindCancelled = false;
}

void FrmFindData::cmdNull_Click()
{
    cmdFindAny->setText(QStringLiteral("Proceder"));
    // Setting the text also fires textChanged, which enables cmdFindAny even if the box was empty
    // before.
    txtName->setText(kEmptyField);
    NullChosen = true;
}

// Builds the condition and its text form, then closes. Typing "otitis" gives "LIKE ?" with
// "*otitis*" bound; the empty-field choice gives "IS NULL" and binds nothing.
void FrmFindData::cmdFindAny_Click()
{
    ProgramState& p = Prog();
    const QString text = txtName->text();
    if (NullChosen || text == kEmptyField)
        p.FindCondition = dao::SqlQuery(QStringLiteral("IS NULL"));
    else
        p.FindCondition = dao::SqlQuery(
            QStringLiteral("LIKE ?"),
            {QLatin1Char('*') + BoundLikePattern(text, LikeWildcards::Selected, false) + QLatin1Char('*')});
    p.FindTerm1 = p.FindCondition.JetText();
    // The raw text is kept, without asterisks. After an empty-field search that is "Campo vacío",
    // so the next opening offers the same choice, which the comparison above recognises.
    p.LastFindText1 = text;
    accept();
}

void FrmFindData::cmdCancel_Click()
{
    Prog().FindCancelled = true;
    // As in FrmFindDate, done() avoids a recursion through reject().
    done(Rejected);
}

void FrmFindData::reject() { cmdCancel_Click(); }

void RegisterFindDataWindow()
{
    // The factory creates a new dialog at each call, so its constructor reads the last text and
    // resets FindCancelled every time.
    SetFindDataWindowFactory([] { return new FrmFindData; });
}

// ---- frmFind2 -------------------------------------------------------------------------------

FrmFind2::FrmFind2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFind2"));
    setWindowTitle(QStringLiteral(" Encuentra datos"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    ImgSearch = new QLabel(this);
    ImgSearch->setObjectName(QStringLiteral("ImgSearch"));
    ImgSearch->setPixmap(PicturePixmap(QStringLiteral("search"), QSize(40, 40)));
    top->addWidget(ImgSearch, 0, Qt::AlignTop);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Encontrar que:"), this), 0, 0);
    txtFind1 = makeBox(this, "txtFind1", 210);
    txtFind2 = makeBox(this, "txtFind2", 210);
    txtFind3 = makeBox(this, "txtFind3", 210);
    txtFind1->setMinimumWidth(240);
    cmdPlus1 = makeButton(this, "cmdPlus1", QStringLiteral("Y"));
    cmdOR1 = makeButton(this, "cmdOR1", QStringLiteral("O"));
    cmdPlus2 = makeButton(this, "cmdPlus2", QStringLiteral("Y"));
    cmdOR2 = makeButton(this, "cmdOR2", QStringLiteral("O"));
    QLineEdit* boxes[] = {txtFind1, txtFind2, txtFind3};
    for (int i = 0; i < 3; ++i)
        grid->addWidget(boxes[i], i + 1, 0);
    for (QPushButton* b : {cmdPlus1, cmdOR1, cmdPlus2, cmdOR2})
        b->setFixedWidth(32);
    grid->addWidget(cmdPlus1, 1, 1);
    grid->addWidget(cmdOR1, 1, 2);
    grid->addWidget(cmdPlus2, 2, 1);
    grid->addWidget(cmdOR2, 2, 2);
    top->addLayout(grid, 1);
    layout->addLayout(top);
    auto* keys = new QHBoxLayout;
    cmdFindAny = makeButton(this, "cmdFindAny", QStringLiteral("&Proceder"));
    cmdFindAny->setDefault(true);
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("&Cancelar"));
    keys->addStretch();
    keys->addWidget(cmdFindAny);
    keys->addWidget(cmdCancel);
    layout->addLayout(keys);
    StatusBar = addStatusBar(this, layout, QStringLiteral("Presione F1 para obtener ayuda."));
    auto* hints = new StatusHints(this, StatusBar);
    hints->add({
        {"frmFind2", "Presione F1 para obtener ayuda."},
        {"txtFind1", " Escriba aquí el texto que desea buscar"},
        {"txtFind2", " Escriba aquí una segunda línea de texto que desea buscar"},
        {"cmdPlus*", " Clic aquí para unir otra palabra a la anterior"},
        {"cmdOR*", " Clic aquí para buscar otra palabra alternativa además de la anterior."},
        {"cmdFindAny", " Inicia la búsqueda de las palabras anotadas."},
        {"cmdCancel", " Cancela la búsqueda."},
        {"ImgSearch", " Mirvo es la más fácil y poderosa herramienta para consultorio veterinario."},
    });
    filterKeys(this, {txtFind1, txtFind2, txtFind3});

    // The first box governs the search button and its own pair of connectors. Emptying it hides
    // that pair but leaves boxes 2 and 3 as they are.
    connect(txtFind1, &QLineEdit::textChanged, this, [this](const QString& text) {
        cmdFindAny->setEnabled(!text.isEmpty());
        cmdPlus1->setVisible(!text.isEmpty());
        cmdOR1->setVisible(!text.isEmpty());
    });
    // The second pair appears only once box 2 has text, so the third box cannot be opened before
    // there is something to join it to.
    connect(txtFind2, &QLineEdit::textChanged, this, [this](const QString& text) {
        cmdPlus2->setVisible(!text.isEmpty());
        cmdOR2->setVisible(!text.isEmpty());
    });
    // The connectors carry a blank on each side, ready to stand between two conditions.
    connect(cmdPlus1, &QPushButton::clicked, this, [this] { joinNext(1, QStringLiteral(" AND ")); });
    connect(cmdOR1, &QPushButton::clicked, this, [this] { joinNext(1, QStringLiteral(" OR ")); });
    connect(cmdPlus2, &QPushButton::clicked, this, [this] { joinNext(2, QStringLiteral(" AND ")); });
    connect(cmdOR2, &QPushButton::clicked, this, [this] { joinNext(2, QStringLiteral(" OR ")); });
    connect(cmdFindAny, &QPushButton::clicked, this, &FrmFind2::cmdFindAny_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmFind2::cmdCancel_Click);

    ProgramState& p = Prog();
    cmdFindAny->setEnabled(false);
    cmdCancel->setEnabled(true);
    // Results of an earlier search are cleared at opening, so a connector found later was chosen
    // in this dialog.
    p.FindTerm1.clear();
    p.FindTerm2.clear();
    p.FindTerm3.clear();
    p.FindConnector1.clear();
    p.FindConnector2.clear();
    // Child widgets appear together with their dialog unless hidden explicitly. This has to come
    // before the first text is set, since that text may bring cmdPlus1 and cmdOR1 back.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdPlus1, cmdOR1, cmdPlus2, cmdOR2, txtFind2, txtFind3})
        w->hide();
    // Selected text takes precedence over the last search. If the result is not empty, the handler
    // enables "Proceder" and shows the first "Y" and "O"; if it is empty, no signal is emitted and
    // they stay disabled and hidden.
    txtFind1->setText(p.FindSelectedText.isEmpty() ? p.LastFindText1 : p.FindSelectedText);
    txtFind1->selectAll();
}

// Opens the next box and records how it is joined. Pressing the other button later just replaces
// the connector: "Y" and then "O" beside box 1 leaves " OR " in FindConnector1.
void FrmFind2::joinNext(int which, const QString& connector)
{
    QLineEdit* next = which == 1 ? txtFind2 : txtFind3;
    next->show();
    next->setFocus();
    (which == 1 ? Prog().FindConnector1 : Prog().FindConnector2) = connector;
}

// Builds the terms in order, each depending on the one before. "otitis", "Y", "gato" gives
// "*otitis*", " AND " and "*gato*", with an empty third term.
void FrmFind2::cmdFindAny_Click()
{
    ProgramState& p = Prog();
    auto term = [](const QLineEdit* box) { return QLatin1Char('*') + box->text() + QLatin1Char('*'); };
    p.FindTerm1 = term(txtFind1);
    // A term is returned only with the connector that joins it.
    p.FindTerm2 = !txtFind2->text().isEmpty() && !p.FindConnector1.isEmpty() ? term(txtFind2) : QString();
    // Requiring the second term keeps the chain unbroken: if box 2 is emptied after box 3 was
    // filled, both terms are empty. The connectors stay set in that case, so it is the empty term
    // that shows there is nothing to join.
    p.FindTerm3 = !p.FindTerm2.isEmpty() && !txtFind3->text().isEmpty() && !p.FindConnector2.isEmpty() ? term(txtFind3)
                                                                                                       : QString();
    // Boxes 2 and 3 open empty: the texts of an earlier search stay until new ones are typed.
    p.LastFindText1 = txtFind1->text();
    if (!txtFind2->text().isEmpty()) p.LastFindText2 = txtFind2->text();
    if (!txtFind3->text().isEmpty()) p.LastFindText3 = txtFind3->text();
    // The constructor does not reset this flag, so a cancelled earlier search would still be
    // reported without this line.
    p.FindCancelled = false;
    accept();
}

void FrmFind2::cmdCancel_Click()
{
    Prog().FindCancelled = true;
    // Calling reject() here would come straight back to this method.
    done(Rejected);
}

void FrmFind2::reject() { cmdCancel_Click(); }
