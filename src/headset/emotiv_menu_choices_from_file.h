#pragma once
// The choices of the gyro menu: one choice (TMenuChoiceExtended), the ordered row of them with
// focus, selection, the inactivity count and the hit ranges along the cursor axis
// (TMenuChoicesExtended_base), and the row read from a menu choices file or made from a list of
// texts (TMenuChoicesExtendedFile). The file format: one item a line, trimmed; "//" starts a
// comment; "SETTINGS:" (any case) carries name(value) items separated by commas; every other
// line is a choice of exactly five comma-separated fields (double quotes may hold a comma):
// ID, caption, type name, checked (TRUE/FALSE) and hint. The row read from a file always ends
// with an odd number of choices and the OK choice in the middle.
// Threads: plain objects of the thread that made them (the GUI thread of the menu), checked.
// They never touch a window; a fault is an Exception with the designed text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plat/thread_checker.h"

class TComponent;

enum TMenuChoiceType : uint8_t {
  emcNone = 0,
  emcCheckBox = 1,
  emcOK = 2,
  emcText = 3,
  emcFiller = 4,
  emcEmotion = 5
};

// All six names; another ordinal raises.
std::string menuChoiceTypeToString(TMenuChoiceType type);
// Trims; only "emcNone", "emcCheckBox", "emcOK", "emcText" and "emcFiller" (exact case): a file
// cannot declare an emotion choice.
TMenuChoiceType stringToMenuChoiceType(std::string_view text);

inline constexpr const char* MENU_CHOICE_OK_ID = "emcOK";
inline constexpr const char* MENU_CHOICE_FILLER_ID = "emcFiller";
inline constexpr int32_t MENU_DEFAULT_AUTO_CLOSE_DELAY_MS = 3000;

// One choice: a plain value that its row holds.
struct TMenuChoiceExtended {
  std::string ID;
  std::string caption;
  TMenuChoiceType choiceType = emcNone;
  bool isChecked = false;
  int32_t minX = 0;
  int32_t maxX = 0;
  int32_t widthX = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t displayWidth = 0;
  TComponent* ownerFrame = nullptr;  // not owned
  std::string hint;
  bool enabled = true;

  // minX <= x <= maxX; raises when minX >= maxX.
  bool getIsInButtonX(int32_t x) const;
  // minX + trunc(widthX / 2).
  int32_t centerX() const { return minX + widthX / 2; }
};

class TMenuChoicesExtended_base {
 public:
  TMenuChoicesExtended_base() = default;
  virtual ~TMenuChoicesExtended_base() = default;
  TMenuChoicesExtended_base(const TMenuChoicesExtended_base&) = delete;
  TMenuChoicesExtended_base& operator=(const TMenuChoicesExtended_base&) = delete;

  // Appends a new enabled choice and returns it.
  TMenuChoiceExtended* addMenuChoice(const std::string& ID, const std::string& caption,
                                     const std::string& hint, bool isChecked, TMenuChoiceType type);
  // Inserts at 0..count; another index raises.
  TMenuChoiceExtended* insertMenuChoiceAtNdx(int32_t index, const std::string& ID,
                                             const std::string& caption, const std::string& hint,
                                             bool isChecked, TMenuChoiceType type);
  void clear();
  int32_t getCount() const { return int32_t(choices_.size()); }
  TMenuChoiceExtended* getMenuChoiceExtendedByNdx(int32_t index) const;
  TMenuChoiceExtended* getMenuChoiceExtendedByID(const std::string& ID) const;
  TMenuChoiceExtended* getMenuChoiceByOwner(const TComponent* owner) const;
  // Left of the row: the first; right of it: the last; else the first that holds x (a shared
  // border belongs to the left choice).
  TMenuChoiceExtended* getButtonThatContainsCoordinateX(int32_t x) const;
  // Replaces the uniform hit ranges with warped ones: the middle of the row gets the share r of
  // the panel width W, the two ends the rest. Three or five choices.
  void warpButtonSpace(int32_t panelWidth, double warpRatio);

  // Resets inactivityMS when the choice differs from the last focused one.
  void setFocused(TMenuChoiceExtended* choice);
  TMenuChoiceExtended* focused() const { return focused_; }
  TMenuChoiceExtended* lastFocused() const { return lastFocused_; }
  TMenuChoiceExtended* selected = nullptr;

  int32_t inactivityMS = 0;
  bool autoCloseOnSelect = false;
  bool autoCloseOnInActivity = false;
  int32_t autoCloseDelay = MENU_DEFAULT_AUTO_CLOSE_DELAY_MS;

 protected:
  plat::ThreadChecker owner_;

 private:
  std::vector<std::unique_ptr<TMenuChoiceExtended>> choices_;
  TMenuChoiceExtended* focused_ = nullptr;
  TMenuChoiceExtended* lastFocused_ = nullptr;
};

class TMenuChoicesExtendedFile : public TMenuChoicesExtended_base {
 public:
  // Reads the menu choices file; a missing file raises.
  explicit TMenuChoicesExtendedFile(const std::string& fileName);
  // The choices are these texts (trimmed: ID, caption and hint of an emcText choice), with no
  // filler and no OK; an empty list or an empty text raises.
  explicit TMenuChoicesExtendedFile(const std::vector<std::string>& menuTextArray);

  // The file's name (empty when made from texts).
  const std::string& fileName() const { return fileName_; }

  // The collection of a menu choices file's text (its settings included), with the filler and
  // the OK choice added; fileName goes into the messages. What the file constructor does after
  // reading the file.
  static std::unique_ptr<TMenuChoicesExtendedFile> fromText(std::string_view text,
                                                            const std::string& fileName);

 private:
  TMenuChoicesExtendedFile() = default;
  void loadFromText(std::string_view text, const std::string& fileName);
  void parseSettingsLine(const std::string& line);
  void doSetting(const std::string& name, const std::string& value);

  std::string fileName_;
};
