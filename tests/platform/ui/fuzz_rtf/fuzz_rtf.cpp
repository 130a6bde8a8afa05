// Fuzz target: any bytes read as RTF must return, and what was read must come back with the
// same text after being written and read again.
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QString PlainText(const QTextDocument& doc)
{
    return doc.toRawText().replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.startsWith("{\\rtf")) bytes.prepend("{\\rtf1 ");
    QTextDocument doc;
    rtf::ReadRtf(bytes, &doc);
    QTextDocument again;
    rtf::ReadRtf(rtf::WriteRtf(&doc), &again);
    if (PlainText(again) != PlainText(doc)) {
        std::fprintf(stderr, "written and read again differs\n");
        std::abort();
    }
    QTextCursor cursor(&again);
    cursor.setPosition(again.characterCount() / 2);
    rtf::InsertRtf(bytes, cursor);
    return 0;
}
