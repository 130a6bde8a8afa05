// mirvo-helpgen writes the program's help page (Mirvo.html) from the status-bar hints of its
// windows, at build time: mirvo-helpgen <file>. The windows are made, not shown nor loaded,
// in a program folder and settings store of their own that are thrown away.
#include "agenda/frmagenda.h"
#include "core/globals.h"
#include "core/helppage.h"
#include "datastore/frmdatetime.h"
#include "datastore/frmtools.h"
#include "datastore/schema.h"
#include "pharmacy/frmfarmacos.h"
#include "pharmacy/frmoptions02.h"
#include "pharmacy/frmoptions03.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/boxes.h"
#include "records/frmhistoria.h"
#include "records/searchdialogs.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Boxes while the windows are made: none is shown; each is told on the error output and fails
// the run (a window that could not be made would be missing from the page).
class QuietBoxes : public BoxHost {
public:
    int shown = 0;
    int messageBox(const MessageBoxRequest& r) override
    {
        std::fprintf(stderr, "mirvo-helpgen: box: %s\n", qPrintable(r.prompt));
        ++shown;
        return vb::OK;
    }
    std::optional<QString> inputBox(const InputBoxRequest&) override { return std::nullopt; }
    void beep() override {}
    bool fileDialog(FileDialogRequest&) override { return false; }
    bool fontDialog(FontDialogRequest&) override { return false; }
    bool printerDialog(PrinterDialogRequest&) override { return false; }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirvo-helpgen <help page>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    qputenv("MIRVO_HOME", QFile::encodeName(scratch.path()));
    QApplication app(argc, argv);
    SetUpSpanishApplication();
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
    QuietBoxes boxes;
    SetBoxHost(&boxes);

    // The drug window is made over the drug database, the program's empty one.
    Prog().FarmacosDbPath = scratch.filePath(QStringLiteral("FARMACOS.MDB"));
    CreateFarmacosDbase();
    Prog().FarmacosDb = dao::OpenDatabase(Prog().FarmacosDbPath);

    // The windows in the order a user meets them (left to the end of the process).
    auto* main = new FrmHistoria;
    const QList<QWidget*> list{main,
                               new FrmFindData,
                               new FrmFind2,
                               new FrmDateTime,
                               new FrmAgenda(std::nullopt, nullptr, {}),
                               new FrmFarmacos(main),
                               new FrmOptions02,
                               new FrmOptions03,
                               new FrmTools};

    if (boxes.shown > 0) return 1;
    QSaveFile page(QString::fromLocal8Bit(argv[1]));
    if (!page.open(QIODevice::WriteOnly) || page.write(HelpPage(list).toUtf8()) < 0 || !page.commit()) {
        std::fprintf(stderr, "mirvo-helpgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
