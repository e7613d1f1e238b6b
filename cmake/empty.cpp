// Placeholder so a folder with no sources yet still forms a library.
namespace {
[[maybe_unused]] int hubEmptyLibrary = 0;
}
