// Placeholder for a library that has no sources yet.
namespace {
[[maybe_unused]] int mirvoEmptyLibrary = 0;
}
