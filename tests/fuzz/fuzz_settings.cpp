// Fuzz target: any settings file must be read by every reader of the program's settings
// (options, fonts, report options, work folders, keys and users), and the options read must
// write back.
#include "access/credentials.h"
#include "core/globals.h"
#include "core/options.h"
#include "fuzzsupport.h"
#include "platform/sys/vberror.h"

namespace {
fuzz::Seeds seeds()
{
    return {QByteArray("[Options]\nAutoSave=1\nColor=-2147483640\n[Font]\nName=Arial\nSize=10\n"),
            QByteArray("[Users]\nUser0=abc\nUser1=\"x, y\"\n[Master]\nKey=Not Used\n"),
            QByteArray("[General]\nk=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10)\n[%U4E00]\na\\b=\\x1\n")};
}

void readEverything()
{
    GetOptions();
    GetHistoriaFont();
    GetReportOptions();
    GetWorkDirs();
    login::GetMainKey();
    login::StoredUserValues();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SetUp(argc, argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteSettingsFile(fuzz::BytesOf(data, size));
    Prog() = ProgramState();
    try {
        readEverything();
        WriteOptions();
        readEverything();
    } catch (const VbError&) {
    }
    return 0;
}
