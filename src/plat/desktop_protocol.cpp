/*
 * Turns a Message into a length-prefixed frame and back. appendFrame and decodeBody walk the
 * fields in the same order, so a change to one needs the same change in the other. On the
 * receiving side feed() collects bytes in whatever pieces they arrive, and next() cuts off one
 * frame at a time and hands its body to decodeBody.
 */
#include "plat/desktop_protocol.h"

#include <cstring>

namespace plat::desktop {

namespace {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void u8(uint8_t v) { out_.push_back(char(v)); }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(char((v >> (8 * i)) & 0xFF));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(char((v >> (8 * i)) & 0xFF));
  }
  void text(const std::string& s) {
    u32(uint32_t(s.size()));
    out_.append(s);
  }

 private:
  std::string& out_;
};

// A failed read is remembered: it and the reads after it give zero or empty text, so decodeBody
// can read several fields and test ok() once.
class Reader {
 public:
  Reader(const char* p, size_t n) : p_(reinterpret_cast<const unsigned char*>(p)), n_(n) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == n_; }
  uint8_t u8() {
    if (!need(1)) return 0;
    return p_[pos_++];
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(p_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  uint64_t u64() {
    if (!need(8)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(p_[pos_ + i]) << (8 * i);
    pos_ += 8;
    return v;
  }
  std::string text() {
    uint32_t len = u32();
    if (!need(len)) return {};
    std::string s(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return s;
  }

 private:
  bool need(size_t k) {
    // Compares with what is left, since pos_ never passes n_ and the subtraction cannot wrap.
    if (!ok_ || n_ - pos_ < k) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const unsigned char* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Accepts 1 to 13 and 64 to 75. An operation added at the end of either group must become the new
// bound here.
bool knownOp(uint8_t v) {
  return (v >= uint8_t(Op::Hello) && v <= uint8_t(Op::ClipboardGet)) ||
         (v >= uint8_t(Op::Welcome) && v <= uint8_t(Op::Clipboard));
}

}  // namespace

void appendFrame(std::string& out, const Message& m) {
  const size_t start = out.size();
  // Room for the length, filled in at the end once the body's size is known; start matters because
  // out may already hold earlier frames.
  out.append(4, '\0');
  Writer w(out);
  w.u8(uint8_t(m.op));
  w.u64(m.id);
  w.u64(m.hwnd);
  w.u32(m.pid);
  w.u32(m.tid);
  w.u32(m.msg);
  w.u32(m.flags);
  w.u64(m.wParam);
  w.u64(uint64_t(m.lParam));
  w.u64(uint64_t(m.result));
  w.u8(uint8_t(m.status));
  w.u8(uint8_t(m.dataKind));
  w.u64(m.dwData);
  w.text(m.text1);
  w.text(m.text2);
  w.text(m.data);
  w.u32(uint32_t(m.windows.size()));
  for (const WindowEntry& e : m.windows) {
    w.u64(e.hwnd);
    w.u32(e.pid);
    w.u32(e.tid);
    w.text(e.className);
    w.text(e.title);
  }
  // The length leaves out its own four bytes: a message without texts or windows has an 83-byte
  // body.
  const uint32_t len = uint32_t(out.size() - start - 4);
  for (int i = 0; i < 4; ++i) out[start + i] = char((len >> (8 * i)) & 0xFF);
}

bool decodeBody(const char* bytes, size_t n, Message& out) {
  Reader r(bytes, n);
  Message m;
  const uint8_t op = r.u8();
  if (!r.ok() || !knownOp(op)) return false;
  m.op = Op(op);
  m.id = r.u64();
  m.hwnd = r.u64();
  m.pid = r.u32();
  m.tid = r.u32();
  m.msg = r.u32();
  m.flags = r.u32();
  m.wParam = r.u64();
  m.lParam = int64_t(r.u64());
  m.result = int64_t(r.u64());
  const uint8_t status = r.u8();
  const uint8_t kind = r.u8();
  if (status > uint8_t(SendStatus::NoWindow) || kind > uint8_t(DataKind::Text)) return false;
  m.status = SendStatus(status);
  m.dataKind = DataKind(kind);
  m.dwData = r.u64();
  m.text1 = r.text();
  m.text2 = r.text();
  m.data = r.text();
  const uint32_t count = r.u32();
  // Bounds the count before resize, so a tiny frame cannot ask for billions of entries; a 240-byte
  // body may claim at most 10.
  if (!r.ok() || count > n / 24) return false;  // an entry takes at least 24 bytes
  m.windows.resize(count);
  for (WindowEntry& e : m.windows) {
    e.hwnd = r.u64();
    e.pid = r.u32();
    e.tid = r.u32();
    e.className = r.text();
    e.title = r.text();
  }
  // Leftover bytes are refused too, and out is assigned only after this, so it stays untouched on
  // failure.
  if (!r.ok() || !r.atEnd()) return false;
  out = std::move(m);
  return true;
}

void FrameReader::feed(const char* bytes, size_t n) {
  if (bad_) return;
  // Drops bytes already taken: at no cost when all are used up, otherwise only past 1 MiB, so the
  // remainder is not moved for every small frame.
  if (pos_ > 0 && pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  } else if (pos_ > (1u << 20)) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  buf_.append(bytes, n);
}

FrameReader::Result FrameReader::next(Message& out) {
  if (bad_) return Result::Bad;
  const size_t avail = buf_.size() - pos_;
  if (avail < 4) return Result::NeedMore;
  uint32_t len = 0;
  for (int i = 0; i < 4; ++i)
    len |= uint32_t(static_cast<unsigned char>(buf_[pos_ + i])) << (8 * i);
  // Checked before waiting for the body, so an oversized frame is refused from its length alone
  // and never buffered to its end.
  if (len > kMaxFrameBytes) {
    bad_ = true;
    return Result::Bad;
  }
  // pos_ has not moved yet, so the next call reads the same length again.
  if (avail - 4 < len) return Result::NeedMore;
  bad_ = !decodeBody(buf_.data() + pos_ + 4, len, out);
  pos_ += 4 + size_t(len);
  return bad_ ? Result::Bad : Result::Message;
}

}  // namespace plat::desktop
