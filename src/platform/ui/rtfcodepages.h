#pragma once
// Code pages named by RTF files (\ansicpg, \fcharset, \cpg, \mac, \pc, \pca) and the
// decoding of their bytes.
#include <QByteArray>
#include <QString>

namespace rtf {
constexpr int kSymbolCodePage = 42; // the Symbol font's own encoding (\fcharset2)

// Code page of a \fcharset number; 0 when the charset means "the document's code page".
int CodePageOfCharset(int charset);
// Appends the character of one byte (0-255) in code page cp to out; ASCII passes through.
void AppendByte(QString& out, unsigned char byte, int codePage);
// Decodes a run of bytes (needed for double-byte pages such as 932 or 936).
QString DecodeBytes(const QByteArray& bytes, int codePage);
// True for code pages whose characters may take two bytes.
bool IsDoubleBytePage(int codePage);
} // namespace rtf
