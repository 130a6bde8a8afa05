// Fuzz target: any bytes read as a ZIP archive must return within memory bounded by their own
// length, and an archive that reads must come back the same once written and read again.
#include "fuzzsupport.h"
#include "platform/sys/zipfiles.h"

namespace {
fuzz::Seeds seeds()
{
    return {WriteZip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", false},
                      {QStringLiteral("content.xml"), QByteArray("<office:document-content/>").repeated(20), true}}),
            WriteZip({{QStringLiteral("a.txt"), "hola", true}}),
            WriteZip({{QStringLiteral("vacío"), QByteArray(), false}})};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SetUp(argc, argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QList<ZipEntry>> entries = ReadZip(fuzz::BytesOf(data, size));
    if (!entries) return 0;
    const std::optional<QList<ZipEntry>> again = ReadZip(WriteZip(*entries));
    if (!again || again->size() != entries->size()) fuzz::Fail("written and read again differs");
    for (qsizetype i = 0; i < entries->size(); ++i)
        if ((*again)[i].name != (*entries)[i].name || (*again)[i].data != (*entries)[i].data)
            fuzz::Fail("an entry written and read again differs");
    return 0;
}
