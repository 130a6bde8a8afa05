/*
 * Reads and writes the desktop clipboard through Qt, which needs a QGuiApplication to exist.
 * Writes run the test hook first, and the setters then hand over a newly built QMimeData. Reads
 * ask for the current data afresh and keep no pointer to it between calls.
 */
#include "platform/sys/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
QClipboard* board() { return QGuiApplication::clipboard(); }

std::function<void(const QString&)>& writeHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Called before anything is built or changed, so a hook that throws leaves the clipboard as it was
// and no QMimeData behind.
void beforeWrite(const char* operation)
{
    if (writeHook()) writeHook()(QLatin1String(operation));
}

// A copy of what the clipboard holds now, to add a format to it.
QMimeData* copyOfCurrent()
{
    // The object the clipboard returns is its own and may go when new data is set, so its contents
    // are copied into a fresh one.
    auto* copy = new QMimeData;
    if (const QMimeData* now = board()->mimeData())
        for (const QString& format : now->formats())
            copy->setData(format, now->data(format));
    if (const QMimeData* now = board()->mimeData(); now && now->hasImage()) copy->setImageData(now->imageData());
    return copy;
}
} // namespace

namespace Clipboard {
void Clear()
{
    beforeWrite("Clear");
    board()->clear();
}

void SetText(const QString& text)
{
    beforeWrite("SetText");
    // Not deleted here: setMimeData takes ownership.
    auto* data = new QMimeData;
    data->setText(text);
    board()->setMimeData(data);
}

QString GetText()
{
    const QMimeData* data = board()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

bool HasText()
{
    const QMimeData* data = board()->mimeData();
    return data && data->hasText();
}

void SetImage(const QImage& image)
{
    beforeWrite("SetImage");
    auto* data = new QMimeData;
    data->setImageData(image);
    board()->setMimeData(data);
}

QImage GetImage()
{
    const QMimeData* data = board()->mimeData();
    if (!data || !data->hasImage()) return QImage();
    // A picture that does not convert to QImage comes out as a null image too.
    return qvariant_cast<QImage>(data->imageData());
}

bool HasImage()
{
    const QMimeData* data = board()->mimeData();
    return data && data->hasImage();
}

void SetData(const QString& mimeType, const QByteArray& bytes, bool replace)
{
    beforeWrite("SetData");
    // Without replace, text already there stays beside a new "text/rtf"; data already held under
    // the same MIME type is overwritten.
    QMimeData* data = replace ? new QMimeData : copyOfCurrent();
    data->setData(mimeType, bytes);
    board()->setMimeData(data);
}

QByteArray GetData(const QString& mimeType)
{
    const QMimeData* data = board()->mimeData();
    return data ? data->data(mimeType) : QByteArray();
}

bool HasFormat(const QString& mimeType)
{
    const QMimeData* data = board()->mimeData();
    return data && data->hasFormat(mimeType);
}
void SetWriteHookForTests(std::function<void(const QString& operation)> hook) { writeHook() = std::move(hook); }
} // namespace Clipboard
