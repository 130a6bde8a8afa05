#pragma once
// The clipboard as the program uses it: plain text, pictures, and data of other formats by
// MIME type (the rich-text helper adds "text/rtf" on top). Everything is set in one go per
// call: setting text replaces whatever the clipboard held, as VB's Clipboard.SetText after
// Clipboard.Clear.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

namespace Clipboard {
void Clear();
void SetText(const QString& text);
// "" when the clipboard holds no text.
QString GetText();
bool HasText();
void SetImage(const QImage& image);
// A null image when the clipboard holds no picture.
QImage GetImage();
bool HasImage();
// Adds data of the given MIME type to what the clipboard holds (replace = true: alone).
void SetData(const QString& mimeType, const QByteArray& data, bool replace = false);
QByteArray GetData(const QString& mimeType);
bool HasFormat(const QString& mimeType);

// Tests: runs before each write ("Clear", "SetText", "SetImage", "SetData"); what it raises
// fails that write, as a clipboard held by another program would. An empty hook: none.
void SetWriteHookForTests(std::function<void(const QString& operation)> hook);
} // namespace Clipboard
