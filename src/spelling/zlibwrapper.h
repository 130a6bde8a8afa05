#pragma once
// Decompression of a byte array with zlib's uncompress.
#include <QByteArray>
#include <cstdint>

class ClsZlibWrapper {
public:
    // Decompresses data in place into a buffer of origSize * 1.01 + 12 bytes (rounded) and
    // resizes data to what zlib wrote. Returns zlib's result code (Z_OK is 0).
    std::int32_t DecompressByteArray(QByteArray& data, std::int32_t origSize);

    std::int32_t CompressedSize = 0; // length of the last compressed input
    std::int32_t OriginalSize = 0;   // expected decompressed length of the last call
};
