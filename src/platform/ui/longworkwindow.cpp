/*
 * Shows the progress of long jobs in one small shared window. ShowLongWorkProgress registers a
 * watcher whose started, advanced and ended calls keep a stack of running jobs, and the window
 * displays the last of them. The window is created when a job starts and none exists, and is
 * deleted once the stack is empty.
 */
#include "platform/ui/longworkwindow.h"

#include "platform/sys/longwork.h"
#include "platform/ui/boxes.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QPointer<FrmLongWork>& window()
{
    // The QPointer turns null by itself if the window is destroyed elsewhere, so users of it test
    // it first.
    static QPointer<FrmLongWork> shown;
    return shown;
}

QString sizeText(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); }

class Watcher : public longwork::Watcher {
public:
    void started(const longwork::Progress& job) override
    {
        m_jobs.append(job);
        if (!window()) {
            window() = new FrmLongWork;
            window()->show();
        }
        show(job);
    }
    void advanced(const longwork::Progress& job) override
    {
        // A report replaces only the innermost job; outer ones keep their last reported state,
        // which ended() shows again.
        if (!m_jobs.isEmpty()) m_jobs.last() = job;
        show(job);
    }
    void ended() override
    {
        if (!m_jobs.isEmpty()) m_jobs.removeLast();
        if (!m_jobs.isEmpty()) {
            show(m_jobs.last());
        } else if (FrmLongWork* shown = window()) {
            // Cleared before closing, so code run by the close already gets nullptr from
            // LongWorkWindow().
            window() = nullptr;
            shown->close();
            delete shown;
        }
    }

private:
    // The job's state on the window, painted at once; events other than the user's run meanwhile
    // so that the window is drawn again where it was covered.
    void show(const longwork::Progress& job)
    {
        FrmLongWork* w = window();
        if (!w) return;
        w->lblTrabajando->setText(job.action + QLatin1Char(' ') + job.file + QStringLiteral("..."));
        if (job.total > 0) {
            const qint64 left = std::max<qint64>(job.total - job.done, 0);
            w->lblFalta->setText(QStringLiteral("Faltan ") + sizeText(left) + QStringLiteral(" de ") +
                                 sizeText(job.total));
            w->ProgressBar->setRange(0, 100);
            // With 50 of 200 bytes done the bar stands at 25; with 250 of 200 the quotient 125 is
            // capped at 100 and the remainder above at 0.
            w->ProgressBar->setValue(int(std::min<qint64>(100, job.done * 100 / job.total)));
        } else {
            w->lblFalta->clear();
            // Without a known total, the empty range 0 to 0 makes Qt show a busy indicator.
            w->ProgressBar->setRange(0, 0);
        }
        w->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    QList<longwork::Progress> m_jobs;
};

} // namespace

FrmLongWork::FrmLongWork(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLongWork"));
    setWindowTitle(DefaultBoxTitle());
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    lblTrabajando = new QLabel(this);
    lblTrabajando->setObjectName(QStringLiteral("lblTrabajando"));
    lblTrabajando->setAlignment(Qt::AlignCenter);
    lblFalta = new QLabel(this);
    lblFalta->setObjectName(QStringLiteral("lblFalta"));
    lblFalta->setAlignment(Qt::AlignCenter);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setMinimumWidth(320);
    layout->addWidget(lblTrabajando);
    layout->addWidget(lblFalta);
    layout->addWidget(ProgressBar);
}

void ShowLongWorkProgress()
{
    // Static because SetWatcher receives its address, which must outlive this call.
    static Watcher watcher;
    longwork::SetWatcher(&watcher);
}

FrmLongWork* LongWorkWindow() { return window(); }
