#pragma once
// Reading and writing the entries of a ZIP archive held in memory (an OpenDocument file),
// stored or deflated, without data descriptors, encryption or ZIP64.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct ZipEntry {
    QString name;
    QByteArray data;
    bool compress = true; // false: stored as is (an OpenDocument's "mimetype" must be)
};

// The archive's entries in their order, or nullopt when it is not an archive this reads.
std::optional<QList<ZipEntry>> ReadZip(const QByteArray& archive);
QByteArray WriteZip(const QList<ZipEntry>& entries);
