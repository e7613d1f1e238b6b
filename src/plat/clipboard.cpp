#include "plat/clipboard.h"

#include <mutex>
#include <optional>

namespace plat {
namespace {

std::mutex& clipboardLock() {
  static std::mutex lock;
  return lock;
}

std::optional<std::string>& clipboardText() {
  static std::optional<std::string> text;
  return text;
}

}  // namespace

bool SetClipboardText(const std::string& text) {
  std::lock_guard<std::mutex> guard(clipboardLock());
  clipboardText() = text;
  return true;
}

std::string GetClipboardText() {
  std::lock_guard<std::mutex> guard(clipboardLock());
  return clipboardText().value_or(std::string());
}

bool ClipboardHasText() {
  std::lock_guard<std::mutex> guard(clipboardLock());
  return clipboardText().has_value();
}

void EmptyClipboard() {
  std::lock_guard<std::mutex> guard(clipboardLock());
  clipboardText().reset();
}

}  // namespace plat
