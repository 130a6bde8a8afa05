// mirvo-bench: measures Mirvo's operations side by side with a reference in one run.
// Usage: mirvo-bench <case> [--scale small|full]
#include "bench/bench.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) { return bench::Run(argc, argv); }
