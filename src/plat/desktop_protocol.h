#pragma once
// The desktop's wire protocol: the frames a process and its desktop broker exchange over the
// broker's Unix socket. Spoken by plat's desktop client (desktop.cpp) and the broker program
// (standins/desktop), and nothing else.
//
// A frame is a 4-byte little-endian body length and the body: one Message with every field
// written in declaration order (integers little-endian, texts as a 4-byte length and the bytes).
// Each operation documents the fields it uses; the others travel as zero.
//
// Any thread may use these; a FrameReader belongs to one reader at a time. The reader takes
// bytes from another process: it refuses a malformed or oversized frame (Bad) and never reads
// past what it was given. Nothing here touches a socket or a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/clipboard.h"

namespace plat::desktop {

inline constexpr uint32_t kProtocolVersion = 3;
inline constexpr uint32_t kMaxFrameBytes = 64u << 20;  // a longer frame breaks the connection
inline constexpr uint32_t kMaxCopyDataBytes = 32u << 20;
inline constexpr uint32_t kMaxClipboardBytes = uint32_t(plat::kMaxClipboardText);
inline constexpr int64_t kFirstAtom = 0xC000;  // registered message numbers
inline constexpr int64_t kLastAtom = 0xFFFF;

enum class Op : uint8_t {
  // process -> broker
  Hello = 1,     // pid; id = protocol version. Answered by the window list (WindowAdded each),
                 // then Welcome.
  Register,      // id, text1 = name, result = the number the sender holds for the name from an
                 // earlier broker (0: none; kept when the desktop has no other use for it).
                 // Answer: Registered.
  WindowAdd,     // hwnd, tid, text1 = class, text2 = title, wParam = the parent (0: a top-level
                 // window of the sender), lParam = when it was made (steady clock, ns; 0: now)
  WindowText,    // hwnd, text2 = title
  WindowRemove,  // hwnd
  List,          // id. Answer: Windows (the top-level ones).
  Ping,          // id. Answer: Pong, after everything the sender sent before.
  Post,          // hwnd, msg, wParam, lParam
  Send,          // id = the sender's send id, hwnd, msg, wParam, lParam, flags, dataKind, dwData,
                 // data. Answer: Answered.
  Answer,        // id = route id (from Sent), status, result
  Broadcast,     // id, msg, wParam, lParam, flags = kBroadcastToSender or 0. Answer: Broadcasted.
  ClipboardSet,  // id, flags = kClipboardHasText (0: empties the clipboard), data = the text.
                 // Answer: Clipboard.
  ClipboardGet,  // id. Answer: Clipboard.

  // broker -> process
  Welcome = 64,       // id = protocol version
  Registered,         // id, text1 = the name, result = the number (0: none left)
  WindowAdded,        // hwnd, pid, tid, text1 = class, text2 = title, wParam = the parent (0:
                      // top-level) (another process's window)
  WindowTextChanged,  // hwnd, text2
  WindowRemoved,      // hwnd
  Windows,            // id, windows (the top-level ones, newest first)
  Pong,               // id
  Posted,             // hwnd (of the receiver), msg, wParam, lParam, pid = the poster
  Sent,               // id = route id, hwnd, msg, wParam, lParam, flags, dataKind, dwData, data,
                      // pid = the sender
  Answered,           // id = the sender's send id, status, result
  Broadcasted,        // id, result = the number of windows posted to
  Clipboard,          // id, flags = kClipboardHasText or 0 (the desktop's clipboard now),
                      // data = its text (answering ClipboardGet only), result = 1, or 0 when
                      // a set was refused (a text over kMaxClipboardBytes: nothing changed)
};

enum class SendStatus : uint8_t {
  Answered = 0,  // the receiver's procedure returned `result`
  Hung = 1,      // SMTO_ABORTIFHUNG and the receiving thread is hung
  NoWindow = 2,  // no such window, or its thread or process ended before answering
};

enum class DataKind : uint8_t {
  None = 0,      // lParam is a plain integer
  CopyData = 1,  // WM_COPYDATA: dwData and the bytes of a COPYDATASTRUCT
  Text = 2,      // a NUL-terminated text (WM_SETTEXT); data holds it without the NUL
};

inline constexpr uint32_t kBroadcastToSender = 1;
inline constexpr uint32_t kClipboardHasText = 1;

struct WindowEntry {
  uint64_t hwnd = 0;
  uint32_t pid = 0;
  uint32_t tid = 0;
  std::string className;
  std::string title;
};

struct Message {
  Op op = Op::Ping;
  uint64_t id = 0;
  uint64_t hwnd = 0;
  uint32_t pid = 0;
  uint32_t tid = 0;
  uint32_t msg = 0;
  uint32_t flags = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  int64_t result = 0;
  SendStatus status = SendStatus::Answered;
  DataKind dataKind = DataKind::None;
  uint64_t dwData = 0;
  std::string text1;
  std::string text2;
  std::string data;
  std::vector<WindowEntry> windows;
};

// Appends one frame holding m.
void appendFrame(std::string& out, const Message& m);

// Cuts a byte stream into messages.
class FrameReader {
 public:
  enum class Result { Message, NeedMore, Bad };
  void feed(const char* bytes, size_t n);
  // The next complete message; Bad for an oversized or malformed frame, and for every call
  // after one (the stream is unusable from there).
  Result next(Message& out);
  // Whether every byte fed so far belongs to a message taken already.
  bool empty() const { return pos_ == buf_.size(); }

 private:
  std::string buf_;
  size_t pos_ = 0;
  bool bad_ = false;
};

// Decodes one frame body (without its length); false when malformed.
bool decodeBody(const char* bytes, size_t n, Message& out);

// ASCII lower case: registered names and class names compare without regard to case.

}  // namespace plat::desktop
