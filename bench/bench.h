#pragma once
// The benchmark program's registry: each subcommand registers a function that prints
// one line per measured case: "case ours_ms reference_ms ratio".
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
// The clinical database of the db benchmark (full: 100,000 pets and 1,000,000 notes), built
// once per scale in the temporary folder and reused by later runs and other subcommands.
QString ClinicalDatabase(Scale scale);
} // namespace bench

#define MIRVO_BENCH_SUBCOMMAND(name, fn)                                                                               \
    namespace {                                                                                                        \
    [[maybe_unused]] const int bench_registered_##fn = bench::registerSubcommand(name, fn);                            \
    }
