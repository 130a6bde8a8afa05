/*
 * Shared support for the fuzz targets: a process set up once to run without a screen, and helpers
 * that put each input on disk. SetUp must run first, since it points the program folder and the
 * settings at a temporary folder that the two write helpers then resolve through AppFolder and
 * QSettings. A failed check or write ends in Fail, which aborts the process.
 */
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

// The file at path with exactly these bytes (replacing what was there), or the run stops.
void writeFile(const QString& path, const QByteArray& bytes, const char* failure)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) Fail(failure);
}

void writeSeeds(const QString& folder, const Seeds& seeds)
{
    QDir().mkpath(folder);
    // Numbers start at 1 and are padded to two digits: the first seed becomes seed01, the tenth
    // seed10.
    for (qsizetype i = 0; i < seeds.size(); ++i)
        writeFile(folder + QStringLiteral("/seed%1").arg(i + 1, 2, 10, QLatin1Char('0')), seeds[i],
                  "cannot write a seed");
}
} // namespace

void SetUp(int* argc, char*** argv, const std::function<Seeds()>& seeds)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, as QApplication keeps a reference to argc and must outlive this call; the platform
    // variable has to be set before it is built.
    static QApplication app(*argc, *argv);
    QApplication::setOrganizationName(QStringLiteral("MIRVO"));
    QApplication::setApplicationName(QStringLiteral("MIRVO"));
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/MIRVO-fuzz-XXXXXX"));
    QDir(root.path()).mkpath(QStringLiteral("home"));
    QDir(root.path()).mkpath(QStringLiteral("settings"));
    qputenv("MIRVO_HOME", QFile::encodeName(root.path() + QStringLiteral("/home")));
    qputenv("MIRVO_DOCUMENTS", QFile::encodeName(root.path() + QStringLiteral("/home")));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // setPath affects only QSettings objects made afterwards.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.path() + QStringLiteral("/settings"));
    ResetAppFolder();
    static SilentBoxes boxes;
    SetBoxHost(&boxes);
    const QString seedFolder = qEnvironmentVariable("MIRVO_FUZZ_SEEDS");
    if (!seedFolder.isEmpty()) {
        // Called last because building seeds may itself write databases in the program folder.
        writeSeeds(seedFolder, seeds());
        std::exit(0);
    }
}

QString WriteProgramFile(const QString& name, const QByteArray& bytes)
{
    const QString path = AppFolder() + name;
    writeFile(path, bytes, "cannot write");
    return path;
}

void WriteSettingsFile(const QByteArray& bytes)
{
    // The path follows from the names, format and folder given in SetUp.
    const QString path = QSettings().fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, bytes, "cannot write the settings file");
}

QByteArray BytesOf(const uint8_t* data, size_t size)
{
    // Copies the bytes; the explicit size keeps embedded zeros.
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
} // namespace fuzz
