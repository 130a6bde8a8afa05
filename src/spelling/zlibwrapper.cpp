/*
 * Unpacks a zlib stream through a temporary buffer that then replaces the caller's bytes.
 */
#include "spelling/zlibwrapper.h"

#include <cmath>
#include <zlib.h>

std::int32_t ClsZlibWrapper::DecompressByteArray(QByteArray& data, std::int32_t origSize)
{
    OriginalSize = origSize;
    CompressedSize = static_cast<std::int32_t>(data.size());
    // For origSize 1000 this is 10 + 1000 + 12 = 1022.
    const double wanted = std::nearbyint(double(origSize) * 0.01 + double(origSize) + 12.0);
    const uLongf capacity = wanted > 0 ? static_cast<uLongf>(wanted) : 0;
    QByteArray buffer(static_cast<qsizetype>(capacity) + 1, '\0');
    uLongf length = capacity;
    const int result = uncompress(reinterpret_cast<Bytef*>(buffer.data()), &length,
                                  reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()));
    buffer.resize(static_cast<qsizetype>(length));
    // The input is replaced whatever the result, so callers must look at the returned code.
    data = buffer;
    return result;
}
