#pragma once
// What every fuzz target shares: an offscreen application, a program folder and settings file
// of its own, boxes answered at once, and the seed corpus written on request.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace fuzz {
// The seeds a target starts from, each a small file.
using Seeds = QList<QByteArray>;

// Sets everything up; when MIRVO_FUZZ_SEEDS names a folder, writes `seeds()` there and ends.
void SetUp(int* argc, char*** argv, const std::function<Seeds()>& seeds);
// A file of the program folder with these bytes (replacing what was there).
QString WriteProgramFile(const QString& name, const QByteArray& bytes);
// The settings file the program reads and writes, with these bytes.
void WriteSettingsFile(const QByteArray& bytes);
QByteArray BytesOf(const uint8_t* data, size_t size);
// Stops the run with a message: what was read broke a rule of the reader.
[[noreturn]] void Fail(const char* what);
} // namespace fuzz
