#include "fuzzsupport.h"

#include "platform/sys/appfolder.h"
#include "platform/ui/boxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {
// Every box answered with its first button, every dialog cancelled.
class SilentBoxes : public BoxHost {
public:
    int messageBox(const MessageBoxRequest&) override { return vb::OK; }
    std::optional<QString> inputBox(const InputBoxRequest&) override { return std::nullopt; }
    void beep() override {}
    bool fileDialog(FileDialogRequest&) override { return false; }
    bool fontDialog(FontDialogRequest&) override { return false; }
    bool printerDialog(PrinterDialogRequest&) override { return false; }
};

QString& settingsFolder()
{
    static QString folder;
    return folder;
}

void writeSeeds(const QString& folder, const Seeds& seeds)
{
    QDir().mkpath(folder);
    for (qsizetype i = 0; i < seeds.size(); ++i) {
        QFile f(folder + QStringLiteral("/seed%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(seeds[i]) != seeds[i].size()) Fail("cannot write a seed");
    }
}
} // namespace

void SetUp(int* argc, char*** argv, const std::function<Seeds()>& seeds)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    QApplication::setOrganizationName(QStringLiteral("MIRVO"));
    QApplication::setApplicationName(QStringLiteral("MIRVO"));
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/MIRVO-fuzz-XXXXXX"));
    QDir(root.path()).mkpath(QStringLiteral("home"));
    QDir(root.path()).mkpath(QStringLiteral("settings"));
    qputenv("MIRVO_HOME", QFile::encodeName(root.path() + QStringLiteral("/home")));
    qputenv("MIRVO_DOCUMENTS", QFile::encodeName(root.path() + QStringLiteral("/home")));
    settingsFolder() = root.path() + QStringLiteral("/settings");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder());
    ResetAppFolder();
    static SilentBoxes boxes;
    SetBoxHost(&boxes);
    const QString seedFolder = qEnvironmentVariable("MIRVO_FUZZ_SEEDS");
    if (!seedFolder.isEmpty()) {
        writeSeeds(seedFolder, seeds());
        std::exit(0);
    }
}

QString WriteProgramFile(const QString& name, const QByteArray& bytes)
{
    const QString path = AppFolder() + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) Fail("cannot write");
    return path;
}

QString SettingsFile()
{
    const QString path = QSettings().fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QByteArray BytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
} // namespace fuzz
