/*
 * Implements string lists in two layers. TStrings builds its text, name/value, delimited and bulk
 * operations on virtual calls such as Get, Insert and Delete, and TStringList supplies these over
 * a vector of string and object pairs, optionally sorted and owning its objects. Bulk work runs
 * between BeginUpdate and EndUpdate, whose counter merges the change events into one OnChanging
 * and one OnChange. Searches by text use the virtual CompareStrings, which in a sorted list must
 * agree with the current order.
 */
#include "rtl/strings.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

[[noreturn]] void sortedListError() {
  throw EStringListError("Operation not allowed on sorted list");
}

// Control characters count as blanks. The cast keeps bytes above 0x7F from comparing as negative
// where char is signed.
bool isListBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Runs f between BeginUpdate and EndUpdate; EndUpdate also runs when f throws.
template <class F>
void inUpdate(TStrings& list, F&& f) {
  // Stays outside the try: if it throws, the count was not raised and EndUpdate must not lower it.
  list.BeginUpdate();
  try {
    f();
  } catch (...) {
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
}

}  // namespace

// --- TStrings ------------------------------------------------------------------------------

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

// Deletes and reinserts the line. The object is detached first because Delete in an owning list
// would free it.
void TStrings::Put(int index, std::string_view s) {
  TObject* obj = GetObject(index);
  inUpdate(*this, [&] {
    PutObject(index, nullptr);
    Delete(index);
    InsertObject(index, s, obj);
  });
}

void TStrings::InsertObject(int index, std::string_view s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

int TStrings::Add(std::string_view s) {
  int index = GetCount();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(std::string_view s, TObject* obj) {
  int index = Add(s);
  PutObject(index, obj);
  return index;
}

// Copies the lines before adding any, so a list can be its own source: an unsorted list of 3 lines
// ends with 6.
void TStrings::AddStrings(const TStrings& source) {
  std::vector<std::pair<std::string, TObject*>> lines;
  int n = source.GetCount();
  lines.reserve(size_t(n));
  for (int i = 0; i < n; ++i) lines.emplace_back(source.Get(i), source.GetObject(i));
  inUpdate(*this, [&] {
    for (auto& [s, obj] : lines) AddObject(s, obj);
  });
}

void TStrings::Assign(const TStrings& source) {
  if (&source == this) return;
  inUpdate(*this, [&] {
    Clear();
    delimiter_ = source.delimiter_;
    quoteChar_ = source.quoteChar_;
    strictDelimiter_ = source.strictDelimiter_;
    nameValueSeparator_ = source.nameValueSeparator_;
    lineBreak_ = source.lineBreak_;
    AddStrings(source);
  });
}

// Compares the text exactly, whatever CompareStrings does, and ignores the objects.
bool TStrings::Equals(const TStrings& other) const {
  int n = GetCount();
  if (n != other.GetCount()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

void TStrings::Exchange(int index1, int index2) {
  inUpdate(*this, [&] {
    std::string s1 = Get(index1);
    TObject* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
  });
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  inUpdate(*this, [&] {
    std::string s = Get(curIndex);
    TObject* obj = GetObject(curIndex);
    PutObject(curIndex, nullptr);  // so an owning list does not free it
    Delete(curIndex);
    InsertObject(newIndex, s, obj);
  });
}

int TStrings::IndexOf(std::string_view s) const {
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

// The first separator ends the name, so with '=' the line "a=b=c" has the name "a". Lines without
// a separator are skipped.
int TStrings::IndexOfName(std::string_view name) const {
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    std::string s = Get(i);
    size_t p = s.find(nameValueSeparator_);
    if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0)
      return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const {
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

void TStrings::BeginUpdate() {
  // Runs before the count rises, and EndUpdate lowers the count before its call, so TStringList
  // sees zero both times and can raise its events. Nested levels only count.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::ListIndexError(int index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const {
  return AnsiCompareText(a, b);
}

std::string TStrings::Names(int index) const {
  std::string s = Get(index);
  size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
  if (index < 0) return {};
  std::string s = Get(index);
  size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, std::string_view value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  // A negative index adds a line with an empty name, such as "=x". A line without a separator also
  // has an empty name, so its old text is lost.
  std::string line = index >= 0 ? Names(index) : std::string();
  line += nameValueSeparator_;
  line += value;
  if (index >= 0)
    Put(index, line);
  else
    Add(line);
}

std::string TStrings::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : std::string();
}

void TStrings::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line(name);
  line += nameValueSeparator_;
  line += value;
  if (i >= 0)
    Put(i, line);
  else
    Add(line);
}

std::string TStrings::Text() const {
  std::string r;
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    r += Get(i);
    r += lineBreak_;
  }
  return r;
}

void TStrings::SetText(std::string_view text) {
  inUpdate(*this, [&] {
    Clear();
    size_t i = 0, n = text.size();
    // Here CR, LF and CRLF each end one line: "a\r\n\nb" gives "a", an empty line and "b". A break
    // at the very end adds no empty line, which matches Text writing a break after the last line
    // too.
    if (lineBreak_.empty() || lineBreak_ == "\r\n") {
      while (i < n) {
        size_t start = i;
        while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
        Add(text.substr(start, i - start));
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
      }
    } else {
      while (i < n) {
        size_t p = text.find(lineBreak_, i);
        if (p == std::string_view::npos) p = n;
        Add(text.substr(i, p - i));
        i = p == n ? n : p + lineBreak_.size();
      }
    }
  });
}

std::string TStrings::getDelimited(char delimiter, char quote, bool strict) const {
  int n = GetCount();
  // One empty line is written as two quotes, because an empty result already stands for a list
  // without lines.
  if (n == 1 && Get(0).empty()) return std::string(2, quote);
  std::string r;
  for (int i = 0; i < n; ++i) {
    std::string s = Get(i);
    bool quoted = std::any_of(s.begin(), s.end(), [&](char c) {
      return c == quote || c == delimiter || (!strict && isListBlank(c));
    });
    // Quotes inside a quoted line are doubled: with comma and double quote, the lines a b and c"d
    // give "a b","c""d" in non-strict mode.
    if (quoted) {
      r += quote;
      for (char c : s) {
        if (c == quote) r += quote;
        r += c;
      }
      r += quote;
    } else {
      r += s;
    }
    if (i + 1 < n) r += delimiter;
  }
  return r;
}

// In non-strict mode blanks around items are dropped and a blank also ends an unquoted item, so "a
// b,c" gives "a", "b" and "c". Strict mode splits it at the comma only, into "a b" and "c".
void TStrings::setDelimited(std::string_view text, char delimiter, char quote, bool strict) {
  inUpdate(*this, [&] {
    Clear();
    size_t i = 0, n = text.size();
    auto skipBlanks = [&] {
      if (!strict)
        while (i < n && isListBlank(text[i])) ++i;
    };
    skipBlanks();
    while (i < n) {
      std::string s;
      if (text[i] == quote) {
        ++i;
        // A doubled quote yields one quote character and a single one closes the item. Without a
        // closing quote the item runs to the end of the text.
        while (i < n) {
          if (text[i] != quote) {
            s += text[i++];
          } else if (i + 1 < n && text[i + 1] == quote) {
            s += quote;
            i += 2;
          } else {
            ++i;
            break;
          }
        }
      } else {
        size_t start = i;
        while (i < n && (strict || !isListBlank(text[i])) && text[i] != delimiter) ++i;
        s = text.substr(start, i - start);
      }
      Add(s);
      skipBlanks();
      if (i < n && text[i] == delimiter) {
        // A delimiter as the last character is followed by one more empty item, so "a," gives two
        // items.
        if (i + 1 == n) Add("");
        ++i;
        skipBlanks();
      }
    }
  });
}

std::string TStrings::CommaText() const { return getDelimited(',', '"', false); }

void TStrings::SetCommaText(std::string_view text) { setDelimited(text, ',', '"', false); }

std::string TStrings::DelimitedText() const {
  return getDelimited(delimiter_, quoteChar_, strictDelimiter_);
}

void TStrings::SetDelimitedText(std::string_view text) {
  setDelimited(text, delimiter_, quoteChar_, strictDelimiter_);
}

// --- TStringList ---------------------------------------------------------------------------

TStringList::~TStringList() {
  // Destructors of owned objects may touch this list, and by then no handler should be called.
  OnChanging = nullptr;
  OnChange = nullptr;
  if (ownsObjects_)
    for (Item& it : items_) delete std::exchange(it.obj, nullptr);
}

void TStringList::checkIndex(int index) const {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
}

std::string TStringList::Get(int index) const {
  checkIndex(index);
  return items_[size_t(index)].s;
}

TObject* TStringList::GetObject(int index) const {
  checkIndex(index);
  return items_[size_t(index)].obj;
}

void TStringList::Put(int index, std::string_view s) {
  // Replacing text in place could break the order that the binary search in Find depends on.
  if (sorted_) sortedListError();
  checkIndex(index);
  Changing();
  items_[size_t(index)].s = std::string(s);
  Changed();
}

// The old object is not deleted, even when the list owns its objects.
void TStringList::PutObject(int index, TObject* obj) {
  checkIndex(index);
  Changing();
  items_[size_t(index)].obj = obj;
  Changed();
}

// InsertObject must be overridden along with this method: the base version calls Insert, and the
// two would call each other endlessly.
void TStringList::Insert(int index, std::string_view s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, std::string_view s, TObject* obj) {
  if (sorted_) sortedListError();
  if (index < 0 || index > GetCount()) ListIndexError(index);
  insertItem(index, s, obj);
}

void TStringList::insertItem(int index, std::string_view s, TObject* obj) {
  Changing();
  items_.insert(items_.begin() + index, Item{std::string(s), obj});
  Changed();
}

void TStringList::Delete(int index) {
  checkIndex(index);
  Changing();
  TObject* obj = ownsObjects_ ? items_[size_t(index)].obj : nullptr;
  items_.erase(items_.begin() + index);
  // Deleted after the erase, so the object's destructor runs when this entry is already gone.
  delete obj;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old = std::exchange(items_, {});
  if (ownsObjects_)
    for (Item& it : old) delete it.obj;
  Changed();
}

int TStringList::Add(std::string_view s) { return AddObject(s, nullptr); }

int TStringList::AddObject(std::string_view s, TObject* obj) {
  int index = GetCount();
  // Find sets index to the sorted position, match or not; an unsorted list appends. With dupIgnore
  // a matching line stays as it is and obj is not stored.
  if (sorted_ && Find(s, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
  }
  insertItem(index, s, obj);
  return index;
}

void TStringList::Exchange(int index1, int index2) {
  checkIndex(index1);
  checkIndex(index2);
  Changing();
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  checkIndex(curIndex);
  if (sorted_) sortedListError();
  checkIndex(newIndex);
  Changing();
  // Rotates just the span between the two positions: in a, b, c, d, moving 3 to 1 turns b, c, d
  // into d, b, c.
  auto first = items_.begin();
  if (curIndex < newIndex)
    std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
  else
    std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
  Changed();
}

int TStringList::IndexOf(std::string_view s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

// Needs the items in CompareStrings order. Without a match, index is where s belongs: "b" in a, c
// gives 1.
bool TStringList::Find(std::string_view s, int& index) const {
  bool found = false;
  int lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = CompareStrings(items_[size_t(mid)].s, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Ends the loop at this match. With dupAccept the search continues to the left instead, so
        // index is the first equal line: 1 for "b" in a, b, b.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

// Sorts indexes instead of items, because compare reads items_ by position and needs them unmoved
// until the order is known. For c, a, b the order is 1, 2, 0. Equal items keep their sequence.
void TStringList::sortBy(const std::function<int(int, int)>& compare) {
  if (items_.size() < 2) return;
  Changing();
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[size_t(i)]));
  items_ = std::move(sorted);
  Changed();
}

void TStringList::Sort() {
  if (sorted_) return;
  sortBy([this](int a, int b) { return CompareStrings(items_[size_t(a)].s, items_[size_t(b)].s); });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (sorted_) return;
  sortBy([&](int a, int b) { return compare(*this, a, b); });
}

void TStringList::SetSorted(bool b) {
  if (b == sorted_) return;
  // Must precede setting the flag, since Sort returns at once on a sorted list.
  if (b) Sort();
  sorted_ = b;
}

void TStringList::SetCaseSensitive(bool b) {
  if (b == caseSensitive_) return;
  caseSensitive_ = b;
  if (sorted_) {
    // The old order may not fit the new comparison. Clearing the flag for a moment lets Sort do
    // its work.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changing() {
  // Silent during an update, where SetUpdateState raises the event once at the outermost start.
  if (UpdateCount() == 0 && OnChanging) OnChanging(*this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(*this);
}
