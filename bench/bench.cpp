/*
 * Dispatches a command line to one registered benchmark and prints its measurements. Subcommands
 * enter the table during static initialisation through registerSubcommand, so Run finds it filled,
 * looks up the first argument and calls that function with the chosen scale. Result lines go to
 * stdout, while the usage text and the prompts of unattended boxes go to stderr, so results can be
 * piped alone.
 */
#include "bench/bench.h"

#include "platform/ui/longworkwindow.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <map>
#include <string>

namespace bench {
namespace {
std::map<std::string, Subcommand>& registry()
{
    // Built on first use, so registrations from other files work whatever order their static
    // initialisers run in.
    static std::map<std::string, Subcommand> subcommands;
    return subcommands;
}

int usage()
{
    std::fprintf(stderr, "usage: mirvo-bench <subcommand> [--scale small|full]\nsubcommands:");
    for (const auto& [name, fn] : registry())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}
} // namespace

int registerSubcommand(const char* name, Subcommand run)
{
    registry()[name] = std::move(run);
    return int(registry().size());
}

void Report(const QString& name, double oursMs, double referenceMs)
{
    // A reference of zero gives ratio 0.00 instead of a division by zero; 30 ms against 20 ms
    // gives 1.50.
    const double ratio = referenceMs > 0 ? oursMs / referenceMs : 0.0;
    std::printf("%s %.2f %.2f %.2f\n", qPrintable(name), oursMs, referenceMs, ratio);
    std::fflush(stdout);
}

double TimeMs(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

IoBytes ProcessIo()
{
    IoBytes io;
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly)) return io;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("rchar:")) io.read = line.mid(6).trimmed().toLongLong();
        if (line.startsWith("wchar:")) io.written = line.mid(6).trimmed().toLongLong();
    }
    return io;
}

void ReportBytes(const QString& name, qint64 ours, qint64 reference)
{
    const double ratio = reference > 0 ? double(ours) / double(reference) : 0.0;
    std::printf("%s %lld %lld %.2f\n", qPrintable(name), static_cast<long long>(ours),
                static_cast<long long>(reference), ratio);
    std::fflush(stdout);
}

int Run(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed; a platform set by
    // the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Long work shows its progress window, as in the programs.
    ShowLongWorkProgress();
    const QStringList args = app.arguments();
    if (args.size() < 2) return usage();
    Scale scale = Scale::Small;
    const int scaleAt = int(args.indexOf(QStringLiteral("--scale")));
    // value() gives an empty string past the end, so a trailing --scale leaves the small scale.
    if (scaleAt > 0 && args.value(scaleAt + 1) == QStringLiteral("full")) scale = Scale::Full;
    const auto found = registry().find(args[1].toStdString());
    if (found == registry().end()) return usage();
    std::printf("case ours_ms reference_ms ratio\n");
    return found->second(scale);
}
} // namespace bench

namespace bench {
int UnattendedBoxes::messageBox(const MessageBoxRequest& r)
{
    if (m_quiet.isEmpty() || !r.prompt.startsWith(m_quiet)) std::fprintf(stderr, "box: %s\n", qPrintable(r.prompt));
    return vb::OK;
}
} // namespace bench
