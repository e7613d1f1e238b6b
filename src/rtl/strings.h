#pragma once
// TStrings: the text machinery of a list of 8-bit strings with an object slot per line
// (Text, CommaText, DelimitedText, Names/Values, updates). TStringList: the storage, with
// sorting, duplicate rules, case sensitivity, owned objects and change events.
// Positions are 0-based; a bad index raises EStringListError "List index out of bounds (<i>)".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/object.h"

class TStrings;
class TStringList;

using TStringsNotify = std::function<void(TStrings&)>;
// <0, 0, >0 for the lines at two positions of the list.
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TObject {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;
  ~TStrings() override = default;
  RTL_CLASS_NAME(TStrings, TObject)

  // Storage, given by a descendant.
  virtual int GetCount() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual TObject* GetObject(int index) const;  // nullptr unless the storage keeps objects
  virtual void Put(int index, std::string_view s);
  virtual void PutObject(int index, TObject* obj);  // ignored unless the storage keeps objects
  virtual void Insert(int index, std::string_view s) = 0;
  virtual void InsertObject(int index, std::string_view s, TObject* obj);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  int Count() const { return GetCount(); }
  std::string Strings(int index) const { return Get(index); }
  std::string operator[](int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }

  virtual int Add(std::string_view s);  // returns the position of the line
  virtual int AddObject(std::string_view s, TObject* obj);
  virtual void AddStrings(const TStrings& source);
  // Replaces the lines and objects by the source's and takes its separators and quote rules.
  virtual void Assign(const TStrings& source);
  // Same lines in the same order (exact comparison; objects are not compared).
  bool Equals(const TStrings& other) const;
  virtual void Exchange(int index1, int index2);
  virtual void Move(int curIndex, int newIndex);

  virtual int IndexOf(std::string_view s) const;  // -1 when absent
  virtual int IndexOfName(std::string_view name) const;
  int IndexOfObject(const TObject* obj) const;

  // Nested updates: change notification waits for the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // Name/value lines "name=value" (the separator is NameValueSeparator).
  std::string Names(int index) const;  // "" for a line without separator
  std::string ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, std::string_view value);  // "" deletes the line
  std::string Values(std::string_view name) const;            // "" when absent
  // A new name is added as "name=value"; "" deletes the line.
  void SetValue(std::string_view name, std::string_view value);

  // Every line followed by LineBreak. Setting splits on CR, LF or CRLF (or on LineBreak
  // when it is not the default).
  std::string Text() const;
  void SetText(std::string_view text);
  // Lines joined by ','; a line with blanks, control characters, commas or quotes is quoted
  // with '"' (inner quotes doubled). Setting: unquoted blanks also separate.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  // As CommaText with Delimiter and QuoteChar; with StrictDelimiter only the delimiter
  // separates and blanks are kept.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);

  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  bool StrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool b) { strictDelimiter_ = b; }
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
  const std::string& LineBreak() const { return lineBreak_; }
  void SetLineBreak(std::string_view s) { lineBreak_ = std::string(s); }

  // The comparison IndexOf, IndexOfName and Values use (case-insensitive here).
  virtual int CompareStrings(std::string_view a, std::string_view b) const;

 protected:
  // Called on entering (true) and leaving (false) the outermost update.
  virtual void SetUpdateState(bool updating);
  [[noreturn]] static void ListIndexError(int index);

 private:
  std::string getDelimited(char delimiter, char quote, bool strict) const;
  void setDelimited(std::string_view text, char delimiter, char quote, bool strict);

  int updateCount_ = 0;
  char delimiter_ = ',';
  char quoteChar_ = '"';
  bool strictDelimiter_ = false;
  char nameValueSeparator_ = '=';
  std::string lineBreak_ = "\r\n";
};

class TStringList : public TStrings {
 public:
  // With ownsObjects the list deletes the object of every line it removes, clears or destroys.
  explicit TStringList(bool ownsObjects = false) : ownsObjects_(ownsObjects) {}
  ~TStringList() override;
  RTL_CLASS_NAME(TStringList, TStrings)

  int GetCount() const override { return int(items_.size()); }
  std::string Get(int index) const override;
  TObject* GetObject(int index) const override;
  // Raises EStringListError "Operation not allowed on sorted list" on a sorted list.
  void Put(int index, std::string_view s) override;
  // Replaces the object without deleting the one it held.
  void PutObject(int index, TObject* obj) override;
  // Raises "Operation not allowed on sorted list" on a sorted list.
  void Insert(int index, std::string_view s) override;
  void InsertObject(int index, std::string_view s, TObject* obj) override;
  void Delete(int index) override;
  void Clear() override;

  // On a sorted list: inserted in order; an existing line with dupIgnore gives its position
  // (the new object is not kept), with dupError raises "String list does not allow duplicates".
  int Add(std::string_view s) override;
  int AddObject(std::string_view s, TObject* obj) override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;
  int IndexOf(std::string_view s) const override;

  // Binary search (the list must be sorted by CompareStrings). True when found, with its
  // position (the first one under dupAccept); otherwise the position where it would go.
  bool Find(std::string_view s, int& index) const;
  void Sort();  // nothing on a sorted list
  void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool b);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool b);  // a sorted list is sorted again
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool b) { ownsObjects_ = b; }

  // AnsiCompareStr when CaseSensitive, else AnsiCompareText.
  int CompareStrings(std::string_view a, std::string_view b) const override;

  // Fired before and after each change; inside BeginUpdate/EndUpdate only when the outermost
  // update begins and ends.
  TStringsNotify OnChanging;
  TStringsNotify OnChange;

 protected:
  void SetUpdateState(bool updating) override;
  void Changing();
  void Changed();

 private:
  struct Item {
    std::string s;
    TObject* obj = nullptr;
  };
  void checkIndex(int index) const;
  void insertItem(int index, std::string_view s, TObject* obj);
  void sortBy(const std::function<int(int, int)>& compare);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
  TDuplicates duplicates_ = dupIgnore;
};
