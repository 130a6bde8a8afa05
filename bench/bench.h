#pragma once
// The benchmark program's registry: each subcommand registers a function that prints
// one line per measured case: "case ours_ms reference_ms ratio".
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace bench {
enum class Scale { Small, Full };
using Subcommand = std::function<int(Scale)>;
int registerSubcommand(const char* name, Subcommand run);
int Run(int argc, char** argv);
// Prints one result line.
void Report(const QString& name, double oursMs, double referenceMs);
// Milliseconds taken by fn.
double TimeMs(const std::function<void()>& fn);
// The bytes this process has read and written through the system so far (/proc/self/io: rchar,
// wchar), page cache included.
struct IoBytes {
    qint64 read = 0, written = 0;
};
IoBytes ProcessIo();
// One result line of byte counts: "case ours_bytes reference_bytes ratio".
void ReportBytes(const QString& name, qint64 ours, qint64 reference);
// The clinical database of the db benchmark (full: 100,000 pets and 1,000,000 notes), built
// once per scale in the temporary folder and reused by later runs and other subcommands.
QString ClinicalDatabase(Scale scale);
// A consultation note of about `size` RTF bytes as the program stores it: paragraphs with a
// bold date, some centred, words in italics, colour and another face; one note per seed.
QByteArray RtfNote(int size, quint32 seed);

// Boxes for an unattended run: each is answered OK and printed, unless it starts with quietPrefix.
class UnattendedBoxes : public BoxHost {
public:
    explicit UnattendedBoxes(QString quietPrefix = QString()) : m_quiet(std::move(quietPrefix)) {}
    int messageBox(const MessageBoxRequest& r) override;
    std::optional<QString> inputBox(const InputBoxRequest&) override { return QString(); }
    void beep() override {}
    bool fileDialog(FileDialogRequest&) override { return false; }
    bool fontDialog(FontDialogRequest&) override { return false; }
    bool printerDialog(PrinterDialogRequest&) override { return false; }

private:
    QString m_quiet;
};

// The window runner of an unattended run: the welcome window (no master password) is
// continued at once; other windows show.
class ContinuingWindows : public WindowRunner {
public:
    int runModal(QDialog* dialog) override;
    void showModeless(QWidget* window) override;
};

// Makes folder the program folder (its "home"), with settings and Documents folders of its own.
void UseProgramFolder(const QString& folder);
// A program folder for the program's benchmarks, prepared once by a first start (monthly copies
// made, migrations run) and reused: with a copy of the clinical database, or with an empty one.
QString PreparedProgramFolder(Scale scale, bool clinical);
// The same with the clinical database, made a benchmark's own (folder `name`) by `adjust`, which
// gets the database file before the first start.
QString PreparedProgramFolder(Scale scale, const QString& name, const std::function<void(const QString&)>& adjust);
// Starts the program on the current program folder up to its main window in the pets view;
// exits the benchmark when that fails.
void StartProgram();
// Unloads the main window as the maintenance cycle does (no exit question, no compaction).
void StopProgram();
// Milliseconds of one StartProgram; the program is stopped again afterwards.
double StartOnce();
} // namespace bench

#define MIRVO_BENCH_SUBCOMMAND(name, fn)                                                                               \
    namespace {                                                                                                        \
    [[maybe_unused]] const int bench_registered_##fn = bench::registerSubcommand(name, fn);                            \
    }
