/*
 * Shows an incremental backup while it runs and lets the user pause it. Form_Load opens the window
 * modeless and calls DoIncrementalBackup, which builds a FolderBackup and takes it through
 * listing, copying and flushing to the closing message. The run reports back through the view
 * methods: row and file events update the model and the text boxes, while eventPoint and
 * paintPoint redraw at a limited pace and let events through. The grid reads the run's own row
 * list by pointer, so the two lifetimes are tied. CancelFlag, with its signal, announces that the
 * window may be closed.
 */
#include "datastore/frmshowbkp.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// The button's text is also its state: cmdPause_Click compares it with this constant to tell a
// pause from a resume.
const QString kPause = QStringLiteral("&Pausa");
const QString kContinue = QStringLiteral("&Continuar");
// Smallest gap between two unforced redraws: after one at 0 ms, calls at 10 and 20 ms are dropped
// and one at 30 ms passes.
constexpr int kScreenPaceMs = 30;
const QColor kBarColour(0, 0, 255);

// Kilobytes as "##########,##" shows them: the nearest whole number, grouped, nothing for zero.
QString kiloBytesText(double kb)
{
    const qint64 whole = qRound64(kb);
    return whole == 0 ? QString() : QLocale().toString(whole);
}

QLineEdit* countBox(QFormLayout* form, const char* name, const QString& label, const QString& text,
                    const QString& tip = QString())
{
    auto* box = new QLineEdit(text);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setToolTip(tip);
    form->addRow(label, box);
    return box;
}

QLabel* barPicture(const char* name)
{
    auto* picture = new QLabel;
    picture->setObjectName(QLatin1String(name));
    picture->setFixedSize(320, 20);
    picture->setFrameShape(QFrame::Box);
    return picture;
}
} // namespace

// The work list as the grid shows it: a view over the run's rows, one column.
class BackupRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The list is borrowed, not copied, and has to stay alive until another call replaces it or
    // passes null. The reset makes the view drop what it knew of the former list.
    void setRows(const QStringList* rows)
    {
        beginResetModel();
        m_rows = rows;
        m_shown = rows ? int(rows->size()) : 0;
        endResetModel();
    }
    // The run appended rows at the end.
    void grew()
    {
        const int size = m_rows ? int(m_rows->size()) : 0;
        if (size <= m_shown) return;
        // The range is inclusive: with 100 rows shown and 130 in the list, rows 100 to 129 are
        // announced. m_shown changes only between the begin and end calls, as Qt's models require.
        beginInsertRows({}, m_shown, size - 1);
        m_shown = size;
        endInsertRows();
    }
    void reordered()
    {
        // Sorting can move any row, so the view is reset as a whole instead of being told of
        // single moves.
        beginResetModel();
        m_shown = m_rows ? int(m_rows->size()) : 0;
        endResetModel();
    }
    void textsChanged(int first, int last)
    {
        if (first <= last) emit dataChanged(index(first), index(last));
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_shown; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows the run has appended but not yet announced stay hidden, since the bound is m_shown
        // and not the size of the list.
        if (role != Qt::DisplayRole || !m_rows || index.row() >= m_shown) return {};
        return ShownPath(m_rows->at(index.row()));
    }

private:
    const QStringList* m_rows = nullptr;
    int m_shown = 0;
};

FrmShowBkp::FrmShowBkp(QWidget* parent) : QDialog(parent), m_model(new BackupRowsModel(this))
{
    setObjectName(QStringLiteral("frmShowBkp"));
    setWindowTitle(QStringLiteral("Respaldo Incremental"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);

    auto* info = new QGroupBox(QStringLiteral("Información"));
    info->setObjectName(QStringLiteral("fraInfo"));
    auto* infoLayout = new QVBoxLayout(info);
    lblInfo = new QLabel;
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    infoLayout->addWidget(lblInfo);
    layout->addWidget(info);

    fgrdMain = new QListView;
    fgrdMain->setObjectName(QStringLiteral("fgrdMain"));
    fgrdMain->setModel(m_model);
    fgrdMain->setUniformItemSizes(true);
    fgrdMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fgrdMain->setMinimumSize(560, 180);
    layout->addWidget(fgrdMain);

    auto* figures = new QHBoxLayout;
    auto* counts = new QGroupBox(QStringLiteral("Progreso del respaldo"));
    auto* countsForm = new QFormLayout(counts);
    Text3 = countBox(countsForm, "Text3", QStringLiteral("Archivos a copiar"), QStringLiteral("0"));
    Text4 = countBox(countsForm, "Text4", QStringLiteral("Archivos pasados por alto"), QStringLiteral("0"),
                     QStringLiteral("Los archivos originales no son más nuevos que en el respaldo."));
    Text5 = countBox(countsForm, "Text5", QStringLiteral("Archivos copiados"), QStringLiteral("0"),
                     QStringLiteral("Los archivos originales son más nuevos que en el respaldo."));
    figures->addWidget(counts);

    fraCopy = new QGroupBox(QStringLiteral("Progreso de la copia"));
    fraCopy->setObjectName(QStringLiteral("fraCopy"));
    auto* copyForm = new QFormLayout(fraCopy);
    Text1 = countBox(copyForm, "Text1", QStringLiteral("Copiando"), QString());
    Text2 = countBox(copyForm, "Text2", QStringLiteral("a"), QString());
    Text6 = countBox(copyForm, "Text6", QStringLiteral("kBytes Copiados"), QStringLiteral("0"));
    Text7 = countBox(copyForm, "Text7", QStringLiteral("kBytes Restantes"), QStringLiteral("0"));
    Picture1 = barPicture("Picture1");
    Picture2 = barPicture("Picture2");
    copyForm->addRow(Picture1);
    copyForm->addRow(Picture2);
    figures->addWidget(fraCopy, 1);
    layout->addLayout(figures);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdPause = new QPushButton(kPause);
    cmdPause->setObjectName(QStringLiteral("cmdPause"));
    cmdStop = new QPushButton(QStringLiteral("&Salida"));
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    for (QPushButton* b : {cmdPause, cmdStop}) {
        // Both start disabled: DoIncrementalBackup enables cmdPause, and cmdStop becomes usable
        // only during a pause or in finish.
        b->setEnabled(false);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    sbStatusBar = new QStatusBar;
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(false);
    layout->addWidget(sbStatusBar);

    connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPause_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
}

// m_run is a member and is destroyed before the base class deletes the child model, so the model
// has to let go of the run's rows first.
FrmShowBkp::~FrmShowBkp() { m_model->setRows(nullptr); }

QStringList FrmShowBkp::rows() const
{
    QStringList out;
    for (int i = 0; i < m_model->rowCount(); ++i)
        out << m_model->index(i).data().toString();
    return out;
}

void FrmShowBkp::Form_Load()
{
    const bool shown = Trapped(QStringLiteral("frmShowBkp/Form_Load"), [&] {
        lblInfo->setText(QStringLiteral("Cuando el programa especifica que un archivo es pasado por alto, ") +
                         QStringLiteral("significa que ese archivo no sufrió ningún cambio y no es necesario volver "
                                        "a copiarlo, ") +
                         QStringLiteral("lo cual se simplifica cada nuevo respaldo."));
        ShowModeless(this);
        cmdPause->setEnabled(false);
        DoEvents();
    });
    // Nothing would ever end the launcher's wait: the way back to the main window is taken at once.
    if (!shown) {
        setCancelFlag();
        return;
    }
    DoIncrementalBackup();
}

void FrmShowBkp::DoIncrementalBackup()
{
    ProgramState& p = Prog();
    cmdPause->setEnabled(true);
    statusText(QStringLiteral("Construyendo lista de archivos: 0 Archivos"));
    repaint();
    SetHourglass();
    // Source, target and device are taken from ProgramState and must have been set before, as
    // SetBackupSourceAndTarget does. The window passes itself as the view that the run calls back.
    m_run = std::make_unique<FolderBackup>(p.BackupSource, p.BackupTarget, p.BackupTargetDevice,
                                           static_cast<BackupView&>(*this));
    m_run->setDatabases({p.MainDbPath, p.FarmacosDbPath});
    FolderBackup& backup = *m_run;
    // Attached before the list is built, so that rowsAppended can show the rows as they come.
    m_model->setRows(&backup.rows());
    try {
        backup.listAndCreateFolders();
    } catch (const VbError& e) {
        refresh(true);
        SetDefaultPointer();
        Prog().MessageText = QStringLiteral("Error %1 respaldando archivos: %2 ").arg(e.number()).arg(e.description());
        MsgBox(Prog().MessageText);
        // finish is skipped on this path, so cmdStop stays disabled; setting the flag is what lets
        // closeEvent accept a close.
        setCancelFlag();
        return;
    }
    Text3->setText(QString::number(backup.rows().size()));
    backup.copyChangedFiles();
    // The flush comes before incompleteError is read, so an error noted while flushing would count
    // against the result too.
    backup.flushTarget();
    finish(backup, backup.incompleteError().isEmpty());
}

namespace {
// "n things" in the singular or the plural, then what befell them.
QString counted(int n, const char* one, const char* many)
{
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
}

// What the closing message says failed, one line a kind; empty when nothing did.
QStringList failureLines(const FolderBackup& backup)
{
    // The counters are tested independently, so several lines can result: two failed files and one
    // unread folder give two lines, in the fixed order of the tests below.
    QStringList lines;
    if (backup.filesFailed)
        lines << counted(backup.filesFailed, "No se pudo copiar 1 archivo.", "No se pudieron copiar %1 archivos.");
    if (backup.filesChanging)
        lines << counted(backup.filesChanging, "1 archivo cambiaba mientras se copiaba y no se copió.",
                         "%1 archivos cambiaban mientras se copiaban y no se copiaron.");
    if (backup.foldersNotMade)
        lines << counted(backup.foldersNotMade, "No se pudo crear 1 carpeta en el disco de respaldo.",
                         "No se pudieron crear %1 carpetas en el disco de respaldo.");
    if (backup.foldersOffStick)
        lines << counted(backup.foldersOffStick,
                         "1 carpeta del disco de respaldo lleva fuera de él (es un enlace u otro disco): no se "
                         "escribió nada en ella.",
                         "%1 carpetas del disco de respaldo llevan fuera de él (son enlaces u otros discos): no se "
                         "escribió nada en ellas.");
    if (backup.namesTaken)
        lines << counted(backup.namesTaken,
                         "1 archivo o carpeta tiene un nombre que el disco de respaldo no distingue del de otro (por "
                         "ejemplo, solo cambian mayúsculas y minúsculas): no se copió encima del otro.",
                         "%1 archivos o carpetas tienen nombres que el disco de respaldo no distingue de los de otros "
                         "(por ejemplo, solo cambian mayúsculas y minúsculas): no se copiaron encima de los otros.");
    if (backup.foldersUnread)
        lines << counted(backup.foldersUnread, "No se pudo leer 1 carpeta.", "No se pudieron leer %1 carpetas.");
    if (backup.entriesUnread)
        lines << counted(backup.entriesUnread, "No se pudo leer 1 archivo.", "No se pudieron leer %1 archivos.");
    return lines;
}
} // namespace

void FrmShowBkp::finish(FolderBackup& backup, bool ranToTheEnd)
{
    m_finished = true;
    refresh(true);
    // Both conditions are needed: a run can reach its end and still have counted files it could
    // not copy.
    const bool complete = ranToTheEnd && backup.failures() == 0;
    fraCopy->setStyleSheet(QStringLiteral("QGroupBox::title { color: #ff0000; }"));
    fraCopy->setTitle(complete ? QStringLiteral("Respaldo completo") : QStringLiteral("Respaldo incompleto"));
    // refresh leaves this box empty for zero, so the figure is written here. After a run that
    // broke off, the amount still outstanding stays visible.
    if (ranToTheEnd) Text7->setText(QStringLiteral("0"));
    SetDefaultPointer();
    DoEvents();
    cmdStop->setEnabled(true);
    cmdPause->setEnabled(false);
    if (!ranToTheEnd) {
        Prog().MessageText = QStringLiteral("El respaldo está incompleto (") + backup.incompleteError() +
                             QStringLiteral(").") + kCrLf +
                             QStringLiteral("Los archivos ya copiados se conservan en el disco de respaldo.");
        MsgBox(Prog().MessageText, vb::Exclamation, QStringLiteral("Mirvo"));
    } else if (!complete) {
        Prog().MessageText = (failureLines(backup) << QStringLiteral("Lo que falta está marcado en la lista."))
                                 .join(kCrLf);
        MsgBox(Prog().MessageText, vb::Exclamation, QStringLiteral("Mirvo"));
    }
}

QImage FrmShowBkp::DrawProgress(const QSize& size, const QString& barLabel, double percent, const QColor& foreColour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Only the label is rounded: 45.4 in a picture 320 wide reads "45%" while the bar covers
    // 145.28 units. A value that rounds to zero shows the percent sign without a number.
    const long whole = std::lround(percent);
    const QString text = barLabel + (whole == 0 ? QString() : QString::number(whole)) + QStringLiteral("%");
    painter.setPen(foreColour);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    // Not-XOR: the bar shows in the fore colour over white, the text under it inverted.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    // Drawn after the text, as the operation combines with what is already there. With blue
    // 0000FF, white FFFFFF becomes 0000FF and solid blue text becomes FFFFFF. The bound limits the
    // bar, not the label.
    painter.fillRect(QRectF(0, 0, size.width() * qBound(0.0, percent, 100.0) / 100.0, size.height()), foreColour);
    return image;
}

void FrmShowBkp::refresh(bool force)
{
    if (!force && m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < kScreenPaceMs) return;
    m_sinceRefresh.start();
    if (!m_run) return;
    const FolderBackup& run = *m_run;
    Text4->setText(QString::number(run.filesSkipped));
    Text5->setText(QString::number(run.filesCopied));
    Text6->setText(kiloBytesText(run.kBytesCopied));
    Text7->setText(kiloBytesText((run.bytesTotal - run.bytesDone) / 1024));
    const int rowCount = int(run.rows().size());
    if (m_currentRow >= 0) {
        // Several rows may have been handled since the last redraw, so all up to the current one
        // are announced as changed.
        m_model->textsChanged(0, m_currentRow);
        fgrdMain->scrollTo(m_model->index(m_currentRow), QAbstractItemView::PositionAtTop);
        // Row indexes start at zero: an m_currentRow of 4 among 20 rows gives 25 percent. The cast
        // keeps the division from being done in integers.
        const double filesPercent = double(m_currentRow + 1) / rowCount * 100;
        double bytesPercent = run.bytesTotal > 0 ? run.bytesDone / run.bytesTotal * 100 : 100;
        // More bytes than planned, say 1100 of 1000, would label the bar 110%, as DrawProgress
        // bounds only the fill.
        if (run.bytesDone > run.bytesTotal) bytesPercent = 100;
        Picture1->setPixmap(QPixmap::fromImage(
            DrawProgress(Picture1->size(), QStringLiteral("Files "), filesPercent, kBarColour)));
        Picture2->setPixmap(QPixmap::fromImage(
            DrawProgress(Picture2->size(), QStringLiteral("kBytes "), bytesPercent, kBarColour)));
    }
}

void FrmShowBkp::statusText(const QString& text) { sbStatusBar->showMessage(text); }

void FrmShowBkp::rowsAppended(int) { m_model->grew(); }

void FrmShowBkp::rowsSorted() { m_model->reordered(); }

// Only noted here; the next refresh that is not held back brings it to the screen.
void FrmShowBkp::rowHandled(int row) { m_currentRow = row; }

void FrmShowBkp::fileCopied(const QString& source, const QString& target)
{
    Text1->setText(source);
    Text2->setText(target);
}

// Lets user input in during the run, so a press of cmdPause can be handled from here. The pace
// test stands in front of both calls; refresh is then forced, and it restarts the timer.
void FrmShowBkp::eventPoint()
{
    if (m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < kScreenPaceMs) return;
    refresh(true);
    DoEvents();
}

void FrmShowBkp::paintPoint()
{
    if (m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < kScreenPaceMs) return;
    refresh(true);
    // User input is held back and stays queued, so a click cannot pause the run at this point; it
    // is delivered when events are next processed without the flag.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Handles both presses. The second arrives while the first is still inside pause.exec, and its
// quit lets the first return and the run continue.
void FrmShowBkp::cmdPause_Click()
{
    if (cmdPause->text() == kPause) {
        cmdPause->setText(kContinue);
        cmdStop->setEnabled(true);
        refresh(true);
        statusText(QStringLiteral("Sesión de respaldo en *pausa*"));
        // The run stays suspended at the event point that dispatched this press.
        QEventLoop pause;
        m_pause = &pause;
        pause.exec();
        // The loop is a local, so the pointer is cleared before it goes out of scope; closeEvent
        // also reads it to tell whether a pause is on.
        m_pause = nullptr;
    } else {
        cmdStop->setEnabled(false);
        cmdPause->setText(kPause);
        if (m_pause) m_pause->quit();
    }
}

void FrmShowBkp::cmdStop_Click() { setCancelFlag(); }

void FrmShowBkp::setCancelFlag()
{
    // The flag comes before the signal, so a receiver already finds it set.
    Prog().CancelFlag = true;
    emit cancelFlagSet();
}

// Left only through "&Salida": the launcher closes it once CancelFlag is set.
void FrmShowBkp::closeEvent(QCloseEvent* event)
{
    // While m_pause is set the run is still on the call stack below the nested loop, so closing is
    // refused even after CancelFlag is set.
    if (!Prog().CancelFlag || m_pause) event->ignore();
}

void FrmShowBkp::keyPressEvent(QKeyEvent* event)
{
    // QDialog takes Escape as reject; the key is dropped so that it cannot end the window during a
    // run.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
