#pragma once
// The main dictionary's layout, shared by the loader, the lookup and the dictionary generator.
//
// A word's block (1..306) follows from its first byte and, for most letters, its first four
// bytes (five for d and e) through a fixed list of boundaries per letter: the letter's first
// block plus the number of its boundaries strictly lower (binary) than the prefix. Words are
// Windows-1252 bytes in lower case.
//
// A block holds its words byte-sorted and front-coded: each entry is a depth byte d (2..25,
// the 1-based position where the word first differs from the previous entry; 2 for a block's
// first entry) followed by the word's bytes from position d. The initial is implied by the
// block. Character bytes are never below 26.
//
// DICCIONA.CMP: 3 bytes of body size (big-endian), then the body as a zlib stream whose
// first 256 bytes are passed through ScrambleText with the dictionary's key and seed. The
// body is the 29-byte signature, 2 unread bytes and 306 records of a 16-bit little-endian
// length followed by that many bytes of block data.
#include <QByteArray>
#include <QList>
#include <QString>
#include <string_view>
#include <utility>

namespace dicfile {
// "diccionario en español ©tkwe®" in Windows-1252.
QByteArray Signature();
// The key and the seed that scramble the stream's head.
QByteArray HeadKey();
float HeadSeed();
constexpr int HeadLength = 256;
constexpr int MaxBlockBytes = 65535;
constexpr int MaxBodyBytes = 16777215;

// The block of a word (0 when its first byte has none).
int BlockOf(std::string_view word);
inline int BlockOf(const QByteArray& word) { return BlockOf(std::string_view(word.constData(), size_t(word.size()))); }
// The first block and the number of blocks of an initial byte (0, 0 when it has none).
std::pair<int, int> BlockRange(unsigned char initial);

// Front-codes byte-sorted, distinct words of one block.
QByteArray EncodeBlock(const QList<QByteArray>& sortedWords);

// What the writer made: the file's bytes, or the refusal's text.
struct Written {
    QByteArray file;
    QString error;
    QList<int> blockSizes; // bytes of each block 1..306 (index 0 = block 1)
};
// Builds DICCIONA.CMP from words (any order; duplicates and words with no block are dropped).
// A block over 65,535 bytes or a body over 16,777,215 is refused in `error`, naming the block
// and the excess. A body whose stream would be shorter than the scrambled head gets filler
// bytes after block 306 (they are never read).
Written WriteDictionary(QList<QByteArray> words);
// The file around an already built body: compressed, head scrambled, size in front (tests
// build damaged bodies with it).
QByteArray WrapBody(const QByteArray& body);
// The body of blocks 1..306 (missing ones empty), behind the signature.
QByteArray BodyOfBlocks(const QList<QByteArray>& blocks);
} // namespace dicfile
