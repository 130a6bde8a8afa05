// The main window's menus: File, Edit, Tools and Help, the pop-up of the note box, the font
// dialog with the default note font, and the note template formato.rtf.
#include "records/frmfind.h"
#include "records/frmhistoria.h"

#include "core/editcommands.h"
#include "core/filehelpers.h"
#include "core/frmabout.h"
#include "core/frmoptions.h"
#include "core/globals.h"
#include "core/notefiles.h"
#include "core/showerror.h"
#include "core/texttools.h"
#include "core/windowutils.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "spelling/spellcheck.h"

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QStatusBar>
#include <QTimer>

namespace {
const QString kTemplateName = QStringLiteral("formato.rtf");

// The template as spelled on disk (any letter case), or "" when there is none.
QString templatePath() { return FindOnDisk(AppFolder() + kTemplateName); }

// The dialog's underline and strike-through as it last left them (off the first time).
struct LastFontEffects {
    bool underline = false;
    bool strikeout = false;
};
LastFontEffects& lastFontEffects()
{
    static LastFontEffects effects;
    return effects;
}

// A colour as the program stores it (red + green * 256 + blue * 65536) and back.
qint32 vbColor(const QColor& c) { return c.red() + c.green() * 256 + c.blue() * 65536; }

} // namespace

// The menus' events that reach the window's controls: the Part's shortcuts win inside the text
// boxes, the note box's right button opens the pop-up, the note box's caption applies the
// template.
class FrmHistoria::MenuEvents : public QObject {
public:
    explicit MenuEvents(FrmHistoria* window, QList<QAction*> shortcutItems)
        : QObject(window), w(window), m_items(std::move(shortcutItems))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // A text box would otherwise keep a key it binds itself (Ctrl+E: end of line); an
            // item that is enabled takes it.
            return itemFor(static_cast<QKeyEvent*>(event)) != nullptr;
        case QEvent::ContextMenu: return watched == w->txtHistory->viewport();
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (watched == w->txtHistory->viewport() && mouse->button() == Qt::RightButton) {
                w->mnuRtfBox->popup(mouse->globalPosition().toPoint());
                w->txtHistory->setFocus(Qt::MouseFocusReason);
                return true;
            }
            if (watched == w->lblHistorial && mouse->button() == Qt::LeftButton) {
                Trapped(QStringLiteral("frmHistoria/lblHistorial_Click"), [this] { w->lblHistorial_Click(); });
                return true;
            }
            break;
        }
        default: break;
        }
        return false;
    }

private:
    QAction* itemFor(const QKeyEvent* key) const
    {
        const QKeySequence pressed(key->keyCombination());
        for (QAction* a : m_items) {
            if (a->isEnabled() && a->shortcut() == pressed) return a;
        }
        return nullptr;
    }

    FrmHistoria* w;
    QList<QAction*> m_items;
};

void FrmHistoria::connectMenus()
{
    // Every item runs in a trap: a failure no service reports goes to ShowError.
    auto on = [this](QAction* item, const char* handler, std::function<void()> body) {
        connect(item, &QAction::triggered, this, [handler, body = std::move(body)] {
            Trapped(QStringLiteral("frmHistoria/") + QLatin1String(handler), body);
        });
    };
    // Items that act only when a text box or a rich-text box has the focus.
    auto onText = [&](QAction* item, const char* handler, std::function<void(QWidget*)> body) {
        on(item, handler, [body = std::move(body)] {
            if (QWidget* control = ActiveControl(); IsTextControl(control)) body(control);
        });
    };
    auto selectAll = [](QWidget* c) { SetControlSelection(c, 0, int(ControlText(c).size())); };
    auto pasteText = [this](QWidget*) { PasteText(this); };
    auto fonts = [this] {
        bool setDefault = false;
        Fonts(setDefault);
    };

    on(mnuFileExit, "mnuFileExit_Click", [this] {
        Prog().NormalExit = true;
        close();
    });
    on(mnuFileSpell, "mnuFileSpell_Click", [this] { mnuFileSpell_Click(); });
    on(mnuEditUndo, "mnuEditUndo_Click", [] { EditUndo(); });
    on(mnuEditCut, "mnuEditCut_Click", [] { EditCut(); });
    on(mnuEditCopy, "mnuEditCopy_Click", [] { EditCopy(); });
    on(mnuEditPaste, "mnuEditPaste_Click", [] { EditPaste(); });
    onText(mnuEditPasteText, "mnuEditPasteText_Click", pasteText);
    on(mnuEditDel, "mnuEditDel_Click", [] { EditDelete(); });
    onText(mnuEditSelAll, "mnuEditSelAll_Click", selectAll);
    on(mnuEditSearch, "mnuEditSearch_Click", [this] { ShowFindText(this); });
    on(mnuEditNextSearch, "mnuEditNextSearch_Click", [this] { FindNextFromMenu(this); });
    on(mnuToolsFonts, "mnuToolsFonts_Click", fonts);
    on(mnuToolsHistFont, "mnuToolsHistFont_Click", [this] { mnuToolsHistFont_Click(); });
    onText(mnuToolsUpper, "mnuToolsUpper_Click", [this](QWidget*) { TextTool(UpperCaseMode, this); });
    onText(mnuToolsLower, "mnuToolsLower_Click", [this](QWidget*) { TextTool(LowerCaseMode, this); });
    onText(mnuToolsCapital, "mnuToolsCapital_Click", [this](QWidget*) { TextTool(ProperCaseMode, this); });
    on(mnuToolsFormatoOpen, "mnuToolsFormatoOpen_Click", [this] { mnuToolsFormatoOpen_Click(); });
    on(mnuToolsFormatoSave, "mnuToolsFormatoSave_Click", [this] { mnuToolsFormatoSave_Click(); });
    on(mnuToolsActivSearch, "mnuToolsActivSearch_Click", [this] { mnuToolsActivSearch_Click(); });
    on(mnuToolsOptions, "mnuToolsOptions_Click", [this] { mnuToolsOptions_Click(); });
    on(mnuHelpContent, "mnuHelpContent_Click", [this] { mnuHelpContent_Click(); });
    on(mnuHelpAbout, "mnuHelpAbout_Click", [this] { mnuHelpAbout_Click(); });
    // The pop-up's items run the same commands.
    on(mnuRtfBoxFonts, "mnuRtfBoxFonts_Click", fonts);
    on(mnuRtfBoxCut, "mnuRtfBoxCut_Click", [] { EditCut(); });
    on(mnuRtfBoxCopy, "mnuRtfBoxCopy_Click", [] { EditCopy(); });
    on(mnuRtfBoxPaste, "mnuRtfBoxPaste_Click", [] { EditPaste(); });
    onText(mnuRtfEditPasteText, "mnuRtfEditPasteText_Click", pasteText);
    on(mnuRtfBoxDel, "mnuRtfBoxDel_Click", [] { EditDelete(); });
    onText(mnuRtfBoxSelAll, "mnuRtfBoxSelAll_Click", selectAll);

    QList<QAction*> shortcutItems;
    for (QMenu* menu : {mnuFile, mnuEdit, mnuTools, mnuToolsFormato}) {
        for (QAction* a : menu->actions()) {
            if (a->shortcut().isEmpty()) continue;
            a->setShortcutContext(Qt::WindowShortcut);
            shortcutItems << a;
        }
    }
    auto* events = new MenuEvents(this, shortcutItems);
    for (QWidget* box : findChildren<QWidget*>()) {
        if (IsTextControl(box)) box->installEventFilter(events);
    }
    txtHistory->setContextMenuPolicy(Qt::NoContextMenu);
    txtHistory->viewport()->installEventFilter(events);
    lblHistorial->installEventFilter(events);
    m_hints->add(QStringLiteral("lblHistorial"), [] {
        return !templatePath().isEmpty()
                   ? QStringLiteral("Clic aquí para aplicar el formato a la historia clínica o nota de consulta.")
                   : QStringLiteral("Historias clínicas o notas de consulta");
    });
}

void FrmHistoria::Fonts(bool& setDefault)
{
    try {
        auto* box = qobject_cast<RichTextBox*>(ActiveControl());
        // The font items act on the rich-text boxes; elsewhere the properties do not exist.
        if (!box) RaiseVbError(vberr::NoSuchPropertyOrMethod, QStringLiteral("El objeto no acepta esta propiedad o método"));
        FontDialogRequest request;
        const QFont font = box->font();
        request.name = font.family();
        request.size = font.pointSizeF();
        request.bold = font.bold();
        request.italic = font.italic();
        // A selection of mixed colours presets none.
        request.color = box->SelColor().value_or(QColor());
        request.underline = lastFontEffects().underline;
        request.strikeout = lastFontEffects().strikeout;
        request.effects = true;
        request.maxSize = 24;
        request.minSize = 8;
        const bool accepted = ShowFontDialog(request);
        lastFontEffects() = {request.underline, request.strikeout};
        RaiseIfCancelled(accepted);
        const auto fontToSelection = [&] {
            box->SetSelFontName(request.name);
            box->SetSelFontSize(request.size);
            box->SetSelBold(request.bold);
            box->SetSelItalic(request.italic);
        };
        if (!setDefault) {
            fontToSelection();
        } else {
            QFont whole = box->font();
            whole.setFamily(request.name);
            whole.setPointSizeF(request.size);
            whole.setBold(request.bold);
            whole.setItalic(request.italic);
            box->setFont(whole);
            // The whole text takes it too, whatever its runs said.
            const int start = box->SelStart(), length = box->SelLength();
            box->SetSelStart(0);
            box->SetSelLength(box->TextLength());
            fontToSelection();
            box->SetSelStart(start);
            box->SetSelLength(length);
            ProgramState& p = Prog();
            p.HistoriaFName = request.name;
            p.HistoriaFSize = int(RoundHalfEven(request.size));
            p.HistoriaFBold = request.bold;
            p.HistoriaFItalic = request.italic;
            // No colour chosen: the stored one stays.
            if (request.color.isValid()) p.HistoriaFColor = vbColor(request.color);
        }
        // No colour chosen (a mixed selection, nothing picked): each run keeps its own.
        if (request.color.isValid()) box->SetSelColor(request.color);
        box->SetSelStrikeThru(request.strikeout);
        box->SetSelUnderline(request.underline);
    } catch (const VbError& e) {
        if (e.number() == vberr::CancelError) return;
        ShowError(QStringLiteral("frmHistoria/Fonts"), e.number(), e.description());
    } catch (...) {
        ShowCaughtError(QStringLiteral("frmHistoria/Fonts"), std::current_exception());
    }
}

void FrmHistoria::mnuToolsHistFont_Click()
{
    txtHistory->SetSelStart(0);
    txtHistory->SetSelLength(txtHistory->TextLength());
    bool setDefault = true;
    Fonts(setDefault);
}

namespace {
void setTemplateDialog(const QString& title, int action)
{
    FileDialogParamsBlock& params = Prog().FileDialogParams;
    params.FileDialogTitle = title;
    params.FileDialogFileName = kTemplateName;
    params.FileDialogFilter = QStringLiteral(
        "Todos los archivos (*.*)|*.*|Archivos de texto (*.txt)|*.txt|Formato de historia (*.rtf)|*.rtf|");
    params.FileDialogFilterIndex = 3;
    params.FileDialogDefaultExt = QStringLiteral("rtf");
    params.FileDialogAction = action;
}
} // namespace

void FrmHistoria::mnuToolsFormatoOpen_Click()
{
    setTemplateDialog(QStringLiteral(" Abriendo formato para historia clínica..."), 1);
    FileSelecter(AppFolder());
    if (Prog().CancelFlag) return;
    // The template alone: nothing is added after it.
    OpenFile(txtHistory, Prog().FilePath);
    txtHistory->SetSelStart(0);
}

void FrmHistoria::mnuToolsFormatoSave_Click()
{
    setTemplateDialog(QStringLiteral(" Guardando formato para historia clínica..."), 2);
    FileSelecter(AppFolder());
    if (Prog().CancelFlag) return;
    SaveFileAs(txtHistory, Prog().FilePath);
}

void FrmHistoria::lblHistorial_Click()
{
    const QString path = templatePath();
    if (path.isEmpty()) return;
    OpenFile(txtHistory, path);
    txtHistory->SetSelStart(0);
    txtHistory->setFocus();
}

void FrmHistoria::mnuToolsOptions_Click()
{
    tmrIDLE->stop();
    TimerConsulta->stop();
    QCoreApplication::processEvents();
    // Both timers run again afterwards, the one-second one whatever the view.
    struct Restart {
        FrmHistoria* w;
        ~Restart()
        {
            w->tmrIDLE->start();
            w->TimerConsulta->start();
        }
    } restart{this};
    ShowOptions();
}

void FrmHistoria::mnuFileSpell_Click()
{
    if (!IsTextControl(ActiveControl())) return;
    PointerGuard pointer;
    SetHourglass();
    DoEvents();
    SpellCheckCommand(this);
    StatusBar->showMessage(Prog().MessageText);
}

void FrmHistoria::mnuHelpContent_Click() { ShowHelp(this); }

void FrmHistoria::mnuHelpAbout_Click() { ShowAbout(); }
