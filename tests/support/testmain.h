#pragma once
// Test executables hold several QtTest classes; each registers itself with
// MIRVO_TEST_CLASS(ClassName) and the shared main runs them in turn, each with a fresh
// program folder, its own settings store, and the scripted box and window seams.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace mirvotest {
using TestFactory = std::function<std::unique_ptr<QObject>()>;
int registerTestClass(const char* name, TestFactory factory);
} // namespace mirvotest

#define MIRVO_TEST_CLASS(Class)                                                                                        \
    namespace {                                                                                                        \
    [[maybe_unused]] const int registered_##Class =                                                                    \
        mirvotest::registerTestClass(#Class, [] { return std::unique_ptr<QObject>(new Class); });                      \
    }
