/*
 * Turns menu text into an ordered row of choices and finds the choice for a position, an ID or an
 * owner component. File text passes through loadFromText, which hands settings lines to
 * parseSettingsLine and doSetting and adds a choice for each other line that is not a comment; the
 * filler and the OK choice follow last, since their places depend on the count. A list of texts
 * skips that path and becomes plain text choices. The row owns its choices and hands out raw
 * pointers, which clear() invalidates. Hit ranges start at zero and must be set before a lookup by
 * coordinate.
 */
#include "headset/emotiv_menu_choices_from_file.h"

#include <cmath>
#include <cstdlib>

#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/text_splitting.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/component.h"

namespace {

constexpr const char* WARP_PREFIX = "(TMenuChoicesExtended_base.warpButtonSpace) ";
constexpr const char* FILE_PREFIX = "(TMenuChoicesExtendedFile.Create) ";
// The width formula in warpButtonSpace handles one inner button or three, so a higher limit also
// needs a new share for the inner buttons.
constexpr int MAX_WARPED_BUTTONS = 5;

// Lines as a string list reads them: CR LF, LF or CR end a line; a final break adds no line.
std::vector<std::string_view> splitLines(std::string_view text) {
  // The views point into text and are valid only while that buffer lives; loadFromText copies each
  // line as it trims it. Empty lines in between are kept: "a\n\nb" gives "a", "" and "b".
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break: without this step "a\r\nb" would give an extra empty line between
    // the two.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return lines;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// The enum has a uint8_t base, so a cast can carry an ordinal without a name; such a value leaves
// the switch and raises with its number.
std::string menuChoiceTypeToString(TMenuChoiceType type) {
  switch (type) {
    case emcNone: return "emcNone";
    case emcCheckBox: return "emcCheckBox";
    case emcOK: return "emcOK";
    case emcText: return "emcText";
    case emcFiller: return "emcFiller";
    case emcEmotion: return "emcEmotion";
  }
  throw Exception(
      "(menuChoiceTypeToString) Invalid menu choice type.  Ordinal value of menu choice type "
      "provided: " +
      IntToStr(int(type)));
}

TMenuChoiceType stringToMenuChoiceType(std::string_view text) {
  const std::string t = Trim(text);
  // Comparing with the output of menuChoiceTypeToString keeps the spellings in one place. A new
  // type stays unreadable from a file until it joins this list.
  for (TMenuChoiceType type : {emcNone, emcCheckBox, emcOK, emcText, emcFiller})
    if (t == menuChoiceTypeToString(type)) return type;
  throw Exception("(stringToMenuChoiceType) Invalid menu choice type: " + std::string(text));
}

// --- TMenuChoiceExtended ---

bool TMenuChoiceExtended::getIsInButtonX(int32_t x) const {
  // A choice whose range was never set has 0 in both fields and raises here rather than answering
  // false.
  if (minX >= maxX)
    throw Exception(
        "(TMenuChoiceExtended.getIsInButtonX) The minimum value is greater than or equal to the "
        "maximimum value for the menu choice with ID: " +
        ID);
  return minX <= x && x <= maxX;
}

// --- TMenuChoicesExtended_base ---

TMenuChoiceExtended* TMenuChoicesExtended_base::addMenuChoice(const std::string& ID,
                                                              const std::string& caption,
                                                              const std::string& hint,
                                                              bool isChecked,
                                                              TMenuChoiceType type) {
  return insertMenuChoiceAtNdx(getCount(), ID, caption, hint, isChecked, type);
}

TMenuChoiceExtended* TMenuChoicesExtended_base::insertMenuChoiceAtNdx(
    int32_t index, const std::string& ID, const std::string& caption, const std::string& hint,
    bool isChecked, TMenuChoiceType type) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (index < 0 || index > getCount())
    throw Exception("(insertMenuChoiceAtNdx) Invalid insertion index");
  // The row holds pointers, not values, so the address returned here stays valid when later
  // insertions shift or reallocate the vector.
  auto choice = std::make_unique<TMenuChoiceExtended>();
  choice->ID = ID;
  choice->caption = caption;
  choice->hint = hint;
  choice->isChecked = isChecked;
  choice->choiceType = type;
  // Taken before the move, which leaves the unique_ptr empty.
  TMenuChoiceExtended* made = choice.get();
  choices_.insert(choices_.begin() + index, std::move(choice));
  return made;
}

void TMenuChoicesExtended_base::clear() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  choices_.clear();
  // These point into the choices just destroyed, so they must go with them. The settings and
  // inactivityMS keep their values.
  focused_ = lastFocused_ = selected = nullptr;
}

TMenuChoiceExtended* TMenuChoicesExtended_base::getMenuChoiceExtendedByNdx(int32_t index) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (index < 0 || index >= getCount())
    throw Exception(
        "(TMenuChoicesExtended_base.getMenuChoiceExtendedByNdx) Invalid menu choice index.");
  return choices_[size_t(index)].get();
}

TMenuChoiceExtended* TMenuChoicesExtended_base::getMenuChoiceExtendedByID(
    const std::string& ID) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  // Exact, case-sensitive match. Insertion does not refuse a duplicate ID, so the first one in the
  // row wins.
  for (const auto& c : choices_)
    if (c->ID == ID) return c.get();
  throw Exception(
      "(TMenuChoicesExtended_base.getMenuChoiceExtendedByID) Invalid menu choice ID: " + ID + ".");
}

TMenuChoiceExtended* TMenuChoicesExtended_base::getMenuChoiceByOwner(
    const TComponent* owner) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  // ownerFrame is null until someone sets it; testing owner first keeps a null argument from
  // matching such a choice, so null ends in the exception.
  for (const auto& c : choices_)
    if (owner && c->ownerFrame == owner) return c.get();
  throw Exception(
      "(TMenuChoicesExtended_base.getMenuChoiceByOwner) None of the menu choices have the given "
      "Component has their owner.  Component name: " +
      (owner ? owner->Name() : std::string()));
}

TMenuChoiceExtended* TMenuChoicesExtended_base::getButtonThatContainsCoordinateX(int32_t x) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (!choices_.empty()) {
    // This relies on the ranges rising from left to right. With 0..25, 25..75 and 75..100, x = -4
    // gives the first choice, 130 the last, and 25 the first, because the loop stops at the first
    // range that holds it. An x in a gap between ranges raises.
    if (x < choices_.front()->minX) return choices_.front().get();
    if (x > choices_.back()->maxX) return choices_.back().get();
    for (const auto& c : choices_)
      if (c->getIsInButtonX(x)) return c.get();
  }
  throw Exception(
      "(TMenuChoicesExtended_base.getButtonThatContainsCoordinateX) The coordinate given does not "
      "belong to any of the button's display areas.  Coordinate given: " +
      IntToStr(x));
}

void TMenuChoicesExtended_base::warpButtonSpace(int32_t panelWidth, double warpRatio) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  const std::string prefix = WARP_PREFIX;
  const int32_t n = getCount();
  if (n < 3) throw Exception(prefix + "The number of menu choices is less than 3.");
  if (n % 2 == 0) throw Exception(prefix + "The number of menu choices is not odd.");
  if (warpRatio < 0.1 || warpRatio > 1)
    throw Exception(prefix + "The warp ratio is not between 0.1 and 1.");
  if (panelWidth <= 1) throw Exception(prefix + "The panel width is less than 2.");
  if (n > MAX_WARPED_BUTTONS)
    throw Exception(prefix + "Currently the limit for the number of buttons is 5.");
  // x is the width given to the inner buttons together. For a width of 100, a ratio of 0.5 and
  // five buttons, x is 50, each inner button gets trunc(50 / 3) = 16 and each end 25, so the
  // ranges are 0..25, 25..41, 41..57, 57..73 and 73..98. With three buttons the single inner one
  // takes the whole 50.
  const double x = warpRatio * panelWidth;
  const double inner = n == 3 ? x : std::trunc(x / 3);
  const int32_t outer = int32_t(std::trunc((panelWidth - x) / 2));
  int32_t d = 0;
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    TMenuChoiceExtended& c = *choices_[size_t(i)];
    c.minX = d;
    c.maxX = d + ((i == 0 || i == n - 1) ? outer : int32_t(std::trunc(inner)));
    c.widthX = c.maxX - c.minX;
    // The next range starts on the border of this one, so the row has no gaps.
    d = c.maxX;
    sum += c.widthX;
  }
  // Truncation loses less than one unit per button, so a difference of up to n is accepted. In the
  // five-button example the sum is 98 against 100.
  if (std::llabs(int64_t(panelWidth) - sum) > n)
    throw Exception(prefix +
                    "The sum of the warped button spaces did not come close enough to the panel "
                    "width.");
}

void TMenuChoicesExtended_base::setFocused(TMenuChoiceExtended* choice) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  // The comparison must come before lastFocused_ is overwritten, or a change of choice would never
  // be noticed. Focusing the same choice again lets the inactivity count run on.
  if (choice && choice != lastFocused_) inactivityMS = 0;
  focused_ = choice;
  lastFocused_ = choice;
}

// --- TMenuChoicesExtendedFile ---

TMenuChoicesExtendedFile::TMenuChoicesExtendedFile(const std::string& fileName) {
  std::string text;
  // A file that exists but can not be read raises the same message as a missing one.
  if (!FileExists(fileName) || !plat::readWholeFile(fileName, text))
    throw Exception(std::string(FILE_PREFIX) +
                    "Unable to find the menu choices file name: " + fileName);
  loadFromText(text, fileName);
}

TMenuChoicesExtendedFile::TMenuChoicesExtendedFile(const std::vector<std::string>& menuTextArray) {
  if (menuTextArray.empty())
    throw Exception(std::string(FILE_PREFIX) + "The menu text array is empty.");
  for (size_t i = 0; i < menuTextArray.size(); ++i) {
    // Trimmed before the test, so a text of spaces alone is refused too. The index in the message
    // counts from 0.
    const std::string text = Trim(menuTextArray[i]);
    if (text.empty())
      throw Exception(std::string(FILE_PREFIX) + "Empty menu text found at index(" +
                      IntToStr(int(i)) + ") in the menu text array.");
    addMenuChoice(text, text, text, false, emcText);
  }
}

std::unique_ptr<TMenuChoicesExtendedFile> TMenuChoicesExtendedFile::fromText(
    std::string_view text, const std::string& fileName) {
  // The default constructor is private, so std::make_unique could not call it. If loadFromText
  // raises, the half-filled collection is destroyed with this pointer.
  std::unique_ptr<TMenuChoicesExtendedFile> made(new TMenuChoicesExtendedFile());
  made->loadFromText(text, fileName);
  return made;
}

void TMenuChoicesExtendedFile::loadFromText(std::string_view text, const std::string& fileName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  fileName_ = fileName;
  const std::vector<std::string_view> lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Trimming comes first, so indented comments and settings lines are recognised as well.
    const std::string line = Trim(lines[i]);
    if (line.rfind("//", 0) == 0) continue;
    if (startsWithNoCase(line, "SETTINGS:")) {
      parseSettingsLine(line);
      continue;
    }
    TDynamicStringArray fields;
    splitQuotedString(line, ',', false, fields, false, false, true);
    if (fields.size() != 5)
      throw Exception("() Invalid number of fields found on line # " + IntToStr(int(i)));
    // Type and checked state are converted before the choice is added, so a bad value raises
    // without adding one for this line. The ID is trimmed here, while caption and hint are passed
    // on as the splitter returned them.
    const TMenuChoiceType type = stringToMenuChoiceType(fields[2]);
    const bool checked = stringToBoolean(Trim(fields[3]));
    addMenuChoice(Trim(fields[0]), fields[1], fields[4], checked, type);
  }
  if (getCount() == 0)
    throw Exception(std::string(FILE_PREFIX) +
                    "The menu choice file was empty. File name: " + fileName);
  // The filler makes the count even, so that OK lands in the exact middle. Three choices become
  // four with the filler, OK goes in at index 2 and the row has five; two choices need no filler
  // and OK goes in at index 1. The count must be read again after the filler is added.
  if (getCount() % 2 == 1) addMenuChoice(MENU_CHOICE_FILLER_ID, "", "", false, emcFiller);
  insertMenuChoiceAtNdx(getCount() / 2, MENU_CHOICE_OK_ID, "OK",
                        "Select this button to close the form.", false, emcOK);
}

void TMenuChoicesExtendedFile::parseSettingsLine(const std::string& line) {
  // The caller has matched "SETTINGS:", so a colon is certain to be found. Nothing after it is
  // allowed and changes nothing.
  const std::string settings = Trim(line.substr(line.find(':') + 1));
  if (settings.empty()) return;
  // Group 1 is the text before the first parenthesis and group 2 the text inside:
  // "autoCloseDelay(5000)" gives "autoCloseDelay" and "5000".
  IPtr<IRegExpr> pattern(new TRegExprHolder("(.*?)\\((.*?)\\)"));
  for (const std::string& item : splitStringToArray(settings, ',', true)) {
    if (!pattern->exec(item) || pattern->getSubExprCount() < 2)
      throw Exception("(parseSettingsLine) Invalid settings line: " + line);
    std::string name, value;
    pattern->getMatch(1, name);
    pattern->getMatch(2, value);
    // Items take effect one by one, so a later item of the same name overrides an earlier one.
    doSetting(Trim(name), Trim(value));
  }
}

// Names match in any case, and an unknown name raises rather than being ignored.
void TMenuChoicesExtendedFile::doSetting(const std::string& name, const std::string& value) {
  if (name.empty()) throw Exception("(doSetting) The setting name is empty.");
  if (SameText(name, "autoCloseOnSelect")) {
    autoCloseOnSelect = stringToBoolean(value);
  } else if (SameText(name, "autoCloseOnInActivity")) {
    autoCloseOnInActivity = stringToBoolean(value);
  } else if (SameText(name, "autoCloseDelay")) {
    const int32_t delay = StrToInt(value);
    // Checked before the member is assigned, so a refused delay leaves the previous value in
    // place.
    if (delay <= 0)
      throw Exception("(doSetting) Auto-close delay value must not be less than or equal to 0: " +
                      name);
    autoCloseDelay = delay;
  } else {
    throw Exception("(doSetting) Invalid settings label: " + name);
  }
}
