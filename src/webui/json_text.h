#pragma once
// JsonText: writes the JSON text of the page's messages, member by member. Texts of the model are
// Windows-1252 and leave as UTF-8; numbers are integers. Any thread (one object per thread); it
// never raises: the caller keeps objects and arrays balanced.
#include <cstdint>
#include <string>
#include <string_view>

namespace webui {

// A UTF-8 text of the page or the browser as a Windows-1252 text: a character Windows-1252 has
// no byte for becomes '?', as a Windows edit's ANSI text does.
std::string textFromUtf8(std::string_view utf8);

class JsonText {
 public:
  // Objects and arrays; `key` names a member inside an object (empty inside an array).
  JsonText& beginObject(std::string_view key = {});
  JsonText& endObject();
  JsonText& beginArray(std::string_view key = {});
  JsonText& endArray();
  JsonText& text(std::string_view key, std::string_view value);  // a Windows-1252 text
  JsonText& number(std::string_view key, int64_t value);
  JsonText& boolean(std::string_view key, bool value);
  JsonText& null(std::string_view key);
  // Adds JSON text made elsewhere as the value of `key`.
  JsonText& raw(std::string_view key, std::string_view json);
  // Array elements.
  JsonText& text(std::string_view value) { return text({}, value); }
  JsonText& number(int64_t value) { return number({}, value); }

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void member(std::string_view key);
  void quoted(std::string_view utf8);
  std::string out_;
  bool first_ = true;
};

}  // namespace webui
