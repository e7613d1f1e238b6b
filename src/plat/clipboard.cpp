// The clipboard: the desktop broker's one text when the process is on a desktop, a text of the
// process's own when it is alone.
#include "plat/clipboard.h"

#include <mutex>
#include <optional>

#include "plat/debug_output.h"
#include "plat/desktop_protocol.h"
#include "plat/detail/desktop_client.h"

namespace plat {
namespace {

namespace proto = plat::desktop;

std::mutex& clipboardLock() {
  static std::mutex lock;
  return lock;
}

// The clipboard of a process that is alone.
std::optional<std::string>& clipboardText() {
  static std::optional<std::string> text;
  return text;
}

struct DesktopAnswer {
  bool alone = false;                   // no desktop: the process's own clipboard serves
  std::optional<proto::Message> reply;  // nullopt: the desktop did not answer
};

// Asks the desktop's clipboard: a get, or a set of `text` (null: empties it).
DesktopAnswer askDesktop(proto::Op op, const std::string* text = nullptr) {
  detail::DesktopClient& desktop = detail::DesktopClient::get();
  DesktopAnswer a;
  if (!desktop.join()) {
    a.alone = true;
    return a;
  }
  proto::Message m;
  m.op = op;
  if (text) {
    m.flags = proto::kClipboardHasText;
    m.data = *text;
  }
  a.reply = desktop.query(std::move(m));
  if (!a.reply) OutputDebugString("Clipboard: the desktop did not answer");
  return a;
}

// The desktop's text after a get; nullopt when it holds none or did not answer.
std::optional<std::string> desktopText(DesktopAnswer& a) {
  if (!a.reply || !(a.reply->flags & proto::kClipboardHasText)) return std::nullopt;
  return std::move(a.reply->data);
}

}  // namespace

bool SetClipboardText(const std::string& text) {
  if (text.size() > kMaxClipboardText) {
    OutputDebugString("Clipboard: a text of " + std::to_string(text.size()) +
                      " bytes is over the limit of " + std::to_string(kMaxClipboardText) +
                      "; the clipboard keeps what it holds");
    return false;
  }
  DesktopAnswer a = askDesktop(proto::Op::ClipboardSet, &text);
  if (a.alone) {
    std::lock_guard<std::mutex> guard(clipboardLock());
    clipboardText() = text;
    return true;
  }
  if (a.reply && a.reply->result == 0)
    OutputDebugString("Clipboard: the desktop refused a text of " + std::to_string(text.size()) +
                      " bytes");
  return a.reply && a.reply->result != 0;
}

std::string GetClipboardText() {
  DesktopAnswer a = askDesktop(proto::Op::ClipboardGet);
  if (a.alone) {
    std::lock_guard<std::mutex> guard(clipboardLock());
    return clipboardText().value_or(std::string());
  }
  return desktopText(a).value_or(std::string());
}

bool ClipboardHasText() {
  DesktopAnswer a = askDesktop(proto::Op::ClipboardGet);
  if (a.alone) {
    std::lock_guard<std::mutex> guard(clipboardLock());
    return clipboardText().has_value();
  }
  return desktopText(a).has_value();
}

void EmptyClipboard() {
  DesktopAnswer a = askDesktop(proto::Op::ClipboardSet);
  if (a.alone) {
    std::lock_guard<std::mutex> guard(clipboardLock());
    clipboardText().reset();
  }
}

}  // namespace plat
