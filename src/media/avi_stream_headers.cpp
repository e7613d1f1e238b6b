/*
 * Loads the header list of an AVI file into memory in one read and walks its chunks recursively to
 * collect the stream headers. Each header keeps the absolute file offset of its handler field,
 * which the writing function later uses to overwrite just those four bytes without parsing the
 * file again.
 */
#include "media/avi_stream_headers.h"

#include "media/little_endian.h"
#include "plat/files.h"

namespace {

// A header list larger than this is no list of stream headers.
constexpr uint32_t kMaxHeaderListSize = 16u << 20;
constexpr size_t kStreamHeaderSize = 48;  // the fields up to dwSampleSize

bool readAt(plat::File& file, int64_t offset, void* buffer, size_t count) {
  size_t done = 0;
  return file.seek(offset, FILE_BEGIN) == offset && file.read(buffer, count, done) &&
         done == count;
}

// Walks the chunks of list data [begin, end) of `list` (which starts at file offset `base`).
void walkStreamLists(const std::vector<uint8_t>& list, size_t begin, size_t end, int64_t base,
                     std::vector<TAviStreamHeader>& headers) {
  size_t at = begin;
  while (at + 8 <= end) {
    const FOURCC id = readLe32(&list[at]);
    const uint32_t size = readLe32(&list[at + 4]);
    // The loop condition guarantees at + 8 <= end, so the subtraction cannot wrap. A chunk that
    // claims more than its parent holds ends this walk; headers already collected stay.
    if (size > end - at - 8) return;
    const size_t data = at + 8;
    if (id == mmioFOURCC('L', 'I', 'S', 'T') && size >= 4 &&
        readLe32(&list[data]) == mmioFOURCC('s', 't', 'r', 'l')) {
      walkStreamLists(list, data + 4, data + size, base, headers);
    } else if (id == mmioFOURCC('s', 't', 'r', 'h') && size >= kStreamHeaderSize) {
      TAviStreamHeader h;
      h.fccType = readLe32(&list[data]);
      h.fccHandler = readLe32(&list[data + 4]);
      h.dwScale = readLe32(&list[data + 20]);
      h.dwRate = readLe32(&list[data + 24]);
      h.dwLength = readLe32(&list[data + 32]);
      h.dwSampleSize = readLe32(&list[data + 44]);
      // With base 24 and the header data at list offset 84, the handler lies at file offset 24 +
      // 84 + 4 = 112.
      h.handlerOffset = base + int64_t(data) + 4;
      headers.push_back(h);
    }
    // RIFF chunks are padded to an even length: a chunk of size 5 is followed by one pad byte.
    at = data + size + (size & 1);
  }
}

}  // namespace

bool readAviStreamHeaders(const std::string& fileName, std::vector<TAviStreamHeader>& headers) {
  headers.clear();
  plat::File file;
  if (!file.open(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING))
    return false;
  const int64_t fileSize = file.size();
  uint8_t head[24];
  if (fileSize < int64_t(sizeof head) || !readAt(file, 0, head, sizeof head)) return false;
  if (readLe32(head) != mmioFOURCC('R', 'I', 'F', 'F') || readLe32(head + 8) != mmioFOURCC('A', 'V', 'I', ' '))
    return false;
  // The header list is the first chunk of the RIFF list.
  const uint32_t listSize = readLe32(head + 16);
  // listSize counts the four bytes of the list type, so a value below 4 would wrap the subtraction
  // that sizes the buffer below. The bytes it counts start at file offset 20.
  if (readLe32(head + 12) != mmioFOURCC('L', 'I', 'S', 'T') ||
      readLe32(head + 20) != mmioFOURCC('h', 'd', 'r', 'l') || listSize < 4 ||
      listSize > kMaxHeaderListSize || int64_t(listSize) > fileSize - 20)
    return false;
  std::vector<uint8_t> list(listSize - 4);
  if (!list.empty() && !readAt(file, 24, list.data(), list.size())) return false;
  walkStreamLists(list, 0, list.size(), 24, headers);
  return true;
}

bool writeAviStreamHandler(const std::string& fileName, const TAviStreamHeader& header,
                           FOURCC handler) {
  plat::File file;
  if (!file.open(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING))
    return false;
  // Low byte first, the order in which a FOURCC is stored in the file.
  const uint8_t bytes[4] = {uint8_t(handler), uint8_t(handler >> 8), uint8_t(handler >> 16),
                            uint8_t(handler >> 24)};
  return file.seek(header.handlerOffset, FILE_BEGIN) == header.handlerOffset &&
         file.write(bytes, sizeof bytes);
}
