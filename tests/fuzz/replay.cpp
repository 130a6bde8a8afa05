// The main of a fuzz target built without the fuzzer: feeds it each file of the folders (or the
// files) named on the command line once, as the fuzzer would, and fails on the first finding
// (the target aborts). The normal build runs it on the target's seeds, so a target that no
// longer builds or no longer holds its own rule on them fails there.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    // The inputs are found before the target sets itself up (it may change the working folder).
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo path(QFile::decodeName(argv[i]));
        if (path.isDir())
            for (const QFileInfo& file : QDir(path.absoluteFilePath()).entryInfoList(QDir::Files, QDir::Name))
                inputs << file.absoluteFilePath();
        else
            inputs << path.absoluteFilePath();
    }
    LLVMFuzzerInitialize(&argc, &argv);
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const QString& path : inputs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        std::printf("%s\n", qPrintable(QFileInfo(path).fileName()));
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(inputs.size()));
    return 0;
}
