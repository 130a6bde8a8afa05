/*
 * Gives the rest of the program its window services: opening help, closing all windows, showing
 * dialogs that other subsystems register, placing forms, drawing scaled pictures and running the
 * progress window. Registered factories and openers sit in function-local statics, so the Show
 * functions need no knowledge of the concrete window classes and do nothing until one is
 * registered. The progress functions share one window pointer and the last shown percentage.
 * Failures travel as VbError: ShowHelp leaves them to its caller's trap, while StretchPicture
 * catches them and shows a box.
 */
#include "core/windowutils.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/helppage.h"
#include "core/showerror.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/desktopopen.h"
#include "platform/sys/doevents.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"
#include "platform/ui/picturebox.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

void KeepRunningWithoutWindows() { QApplication::setQuitOnLastWindowClosed(false); }

namespace {
QString& helpFileOverride()
{
    static QString path;
    return path;
}
} // namespace

// An empty override means the default, so SetHelpFile with an empty string brings Mirvo.chm back.
QString HelpFile() { return helpFileOverride().isEmpty() ? AppPath(QStringLiteral("Mirvo.chm")) : helpFileOverride(); }

void SetHelpFile(const QString& path) { helpFileOverride() = path; }

void ShowHelp(QWidget* form)
{
    Q_UNUSED(form);
    QString found = FindOnDisk(HelpFile());
    if (found.isEmpty()) {
        // The order is the preference: named files come first, and the "*.chm" pattern comes last
        // so that an unrelated help file is taken only when none of the names exists.
        const QStringList others{QStringLiteral("Mirvo.pdf"), HelpPageFileName(), QStringLiteral("Mirvo.htm"),
                                 QStringLiteral("*.chm")};
        for (const QString& name : others) {
            found = FindOnDisk(AppFolder() + name);
            if (!found.isEmpty()) break;
        }
    }
    // The help page the build puts beside the program.
    if (found.isEmpty()) found = FindOnDisk(QCoreApplication::applicationDirPath() + '/' + HelpPageFileName());
    if (found.isEmpty()) RaiseVbError(vberr::FileNotFound, VbErrorText(vberr::FileNotFound) + ": " + HelpFile());
    const QUrl url = QUrl::fromLocalFile(found);
    if (!OpenWithDesktop(url)) RaiseVbError(vberr::InvalidProcedureCall);
}

namespace {
class HelpOnF1 : public ApplicationKeyFilter {
public:
    using ApplicationKeyFilter::ApplicationKeyFilter;

protected:
    bool takes(QObject* watched, const QKeyEvent& key) const override
    {
        // The widget test must stay: answer casts watched to QWidget without checking again.
        // Requiring no modifiers leaves Shift+F1 and the like to the focused control.
        return key.key() == Qt::Key_F1 && key.modifiers() == Qt::NoModifier && watched->isWidgetType();
    }
    void answer(QObject* watched) override
    {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        // ShowHelp raises VbError when nothing can be opened; the trap ends it here, inside event
        // handling, under a name made from the window's object name.
        Trapped(window->objectName() + QStringLiteral("/ShowHelp"), [&] { ShowHelp(window); });
    }
};
} // namespace

void OpenHelpOnF1() { InstallApplicationFilterOnce<HelpOnF1>(); }

namespace {
QList<QWidget*> shownWindows()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden windows are left out, so a window that close() merely hides counts as gone for
        // UnloadAllForms.
        if (!w->isVisible() || qobject_cast<QMenu*>(w)) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) continue;
        out.append(w);
    }
    return out;
}
} // namespace

void UnloadAllForms()
{
    // Must come before the first close, or Qt would end the application when the last window goes.
    KeepRunningWithoutWindows();
    QList<QWidget*> windows = shownWindows();
    while (!windows.isEmpty()) {
        const qsizetype count = windows.size();
        QWidget* next = QApplication::activeModalWidget();
        if (!next || !windows.contains(next)) next = windows.last();
        next->close();
        // The list is read again after each close because closing one window may delete or hide
        // others, which would leave stale pointers in the old list. An unchanged count ends the
        // loop; without that test a window ignoring its close event would be closed again forever.
        windows = shownWindows();
        if (windows.size() == count) break; // the window refused to close
    }
}

namespace {
std::function<QDialog*()>& farmacosFactory()
{
    static std::function<QDialog*()> factory;
    return factory;
}
std::function<QDialog*()>& findDataFactory()
{
    static std::function<QDialog*()> factory;
    return factory;
}

// Shows a window made by factory modally and discards it when it has closed, so that every
// opening starts from a fresh window.
void showFresh(const std::function<QDialog*()>& factory)
{
    if (!factory) return;
    // The QPointer turns null if the dialog deletes itself on closing, and the delete in Discard
    // then does nothing instead of freeing it twice.
    QPointer<QDialog> window = factory();
    if (!window) return;
    // Discarded however the window ends, an error passing through included.
    struct Discard {
        QPointer<QDialog>& window;
        ~Discard() { delete window.data(); }
    } discard{window};
    ShowModal(window);
}
} // namespace

void SetFarmacosWindowFactory(std::function<QDialog*()> factory) { farmacosFactory() = std::move(factory); }

void ShowFarmacosModal() { showFresh(farmacosFactory()); }

void SetFindDataWindowFactory(std::function<QDialog*()> factory) { findDataFactory() = std::move(factory); }

void ShowFindDataModal() { showFresh(findDataFactory()); }

namespace {
std::function<void(QWidget*)>& agendaOpener()
{
    static std::function<void(QWidget*)> opener;
    return opener;
}
} // namespace

void SetAgendaWindowOpener(std::function<void(QWidget* parent)> opener) { agendaOpener() = std::move(opener); }

void ShowAgendaModal(QWidget* parent)
{
    // Unlike showFresh, nothing is created or deleted here: the registered opener is responsible
    // for the window's whole life.
    if (agendaOpener()) agendaOpener()(parent);
}

void CenterForm(QWidget* form, QWidget* reference)
{
    const QRect ref = reference->frameGeometry();
    const QRect own = form->frameGeometry();
    // Frame geometry is used on both sides because move() places the frame too. With a reference
    // at left 100, top 50, size 800 x 600 and a form of 400 x 300, left is 100 + 400 / 2 = 300 and
    // top is 50 + 300 / 2.5 = 170, a little above the middle.
    const double left = ref.left() + (ref.width() - own.width()) / 2.0;
    const double top = ref.top() + (ref.height() - own.height()) / 2.5;
    form->move(int(RoundHalfEven(left)), int(RoundHalfEven(top)));
}

void DisableTabStops(QWidget* form)
{
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        // Names starting with "qt_" are those Qt gives to inner parts of its own controls, such as
        // a scroll area's viewport.
        if (name.startsWith(QLatin1String("mnu")) || name.startsWith(QLatin1String("qt_"))) continue;
        const Qt::FocusPolicy policy = control->focusPolicy();
        // Only the Tab bit is cleared, so a control with StrongFocus can still be focused with the
        // mouse.
        if (policy & Qt::TabFocus) control->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

void StretchPicture(QLabel* source, QLabel* target)
{
    QImage picture;
    // A null source leaves picture null and a null target asks for an empty size; both cases go on
    // to the overload below, which reports them.
    if (auto* box = qobject_cast<PictureBox*>(source))
        picture = box->pictureForBox(target ? target->size() : QSize());
    else if (source)
        picture = source->pixmap().toImage();
    StretchPicture(picture, target);
}

void StretchPicture(const QImage& picture, QLabel* target)
{
    try {
        if (!target) RaiseVbError(vberr::ObjectVariableNotSet);
        // Cleared before the picture is checked, so a failure leaves the target empty rather than
        // showing the previous picture.
        target->clear();
        if (picture.isNull() || picture.width() == 0 || picture.height() == 0) RaiseVbError(vberr::DivisionByZero);
        const QSize box = target->size();
        const double rx = double(box.width()) / picture.width();
        const double ry = double(box.height()) / picture.height();
        // The smaller ratio makes the whole picture fit. A 400 x 200 picture in a 100 x 100 box
        // has ratios 0.25 and 0.5, so s is 0.25, the drawn size 100 x 50, x 0 and y 25.
        const double s = rx < ry ? rx : ry;
        const int w = int(RoundHalfEven(picture.width() * s));
        const int h = int(RoundHalfEven(picture.height() * s));
        const int x = int(RoundHalfEven((box.width() - w) / 2.0));
        const int y = int(RoundHalfEven((box.height() - h) / 2.0));
        // A picture many times larger than the box is first brought near twice the box's size
        // the quick way; the smooth scaling then has little left to do.
        QImage source = picture;
        // A 1000 x 500 picture drawn at 100 x 50 passes both tests (1000 > 400, 500 > 200) and is
        // first reduced to 200 x 100.
        if (source.width() > 4 * w && source.height() > 4 * h)
            source = source.scaled(2 * w, 2 * h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QPixmap canvas(box);
        // A new QPixmap holds undefined pixels, and the strips beside the picture are not painted
        // later, so they take the target's background colour here.
        canvas.fill(target->palette().color(target->backgroundRole()));
        {
            // The inner block ends the painter before the canvas is handed to the label.
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(x, y, w, h), source);
        }
        target->setPixmap(canvas);
        if (QWidget* button = target->window()->findChild<QWidget*>(QStringLiteral("cmdFullScr")))
            button->setEnabled(true);
    } catch (const VbError& e) {
        Prog().MessageText = QStringLiteral("Existe un error al estrechar la imagen, \r\n") +
                             ErrorNumberLine(e.number(), e.description());
        MsgBox(Prog().MessageText, vb::OKOnly | vb::Critical, QStringLiteral("Mirvo"));
    }
}

namespace {
QPointer<FrmSowProcess>& progressWindow()
{
    // The window deletes itself when closed (WA_DeleteOnClose), by the user too; the QPointer then
    // reads null and loadProgressWindow makes a new one.
    static QPointer<FrmSowProcess> window;
    return window;
}
// Starts at 0 like a new bar, so a first ShowProgress with 0 neither loads the window nor runs
// events.
int lastShownPercent = 0;

FrmSowProcess* loadProgressWindow()
{
    if (!progressWindow()) progressWindow() = new FrmSowProcess;
    return progressWindow();
}
} // namespace

FrmSowProcess::FrmSowProcess(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSowProcess"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Mirvo"));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgProcess"));
    picture->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    picture->setAlignment(Qt::AlignCenter);
    lblTrabajando = new QLabel(QStringLiteral("Trabajando..."), this);
    lblTrabajando->setObjectName(QStringLiteral("lblTrabajando"));
    lblTrabajando->setAlignment(Qt::AlignCenter);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    layout->addWidget(picture);
    layout->addWidget(lblTrabajando);
    layout->addWidget(ProgressBar);
    // Loading.
    ProgramState& p = Prog();
    // Read only while the window is being built: HideProgressBar and ProgressText must be set
    // before it is loaded. Resetting the flag makes the hiding apply to this one window.
    if (p.HideProgressBar) ProgressBar->hide();
    p.HideProgressBar = false;
    lblTrabajando->setText(p.ProgressText);
}

FrmSowProcess* ProgressWindow() { return progressWindow(); }

FrmSowProcess* ShowProgressWindow()
{
    FrmSowProcess* window = loadProgressWindow();
    ShowModeless(window);
    return window;
}

void UnloadProgressWindow()
{
    if (FrmSowProcess* window = progressWindow()) {
        // The pointer is cleared first, so code run by the close event finds no progress window.
        // The delete then destroys the window at once, even if it refused to close, instead of
        // waiting for the deferred deletion.
        progressWindow() = nullptr;
        window->close();
        delete window;
    }
}

void ShowProgress(int& percent)
{
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // Repeated values are skipped, so a long loop may call this at every step and pay for a
    // repaint and event processing only when the percentage changes.
    if (percent != lastShownPercent) {
        loadProgressWindow()->ProgressBar->setValue(percent);
        DoEvents();
    }
    lastShownPercent = percent;
}

void ResetShowProgress() { lastShownPercent = 0; }
