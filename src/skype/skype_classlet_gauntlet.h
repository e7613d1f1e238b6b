#pragma once
// The classlet gauntlet: one prototype of each of the 19 general parsers, offered every text
// that no open transaction claimed, in a fixed order; the first that takes the text is the
// parsed object and its slot gets a fresh instance of its class. The comm manager owns one and
// runs it on its window's thread (the GUI thread); it is not shared between threads.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/thread_checker.h"
#include "skype/skype_data.h"

// A fresh parser of the same class as `existing` (from a fixed list of renewable classes);
// any other class raises.
IPtr<TSkypeData> createNewSkypeDataObjFromExisting(TSkypeData& existing);

class TSkypeClassletGauntlet {
 public:
  // The prototypes, in gauntlet order.
  TSkypeClassletGauntlet();

  // The prototype that takes the text exactly as received (command ID prefix included), with the
  // text as its source string and now as its creation time. TSKD_SimpleCommand takes every text,
  // so the result is never empty. A prototype's exception ends the pass and reaches the caller.
  IPtr<TSkypeData> parse(const std::string& text);

  // The two halves of parse, for a caller that decides between them whether to hand the object
  // out: the index of the first prototype that takes the text (its fields stored; never -1, as
  // TSKD_SimpleCommand takes every text), and the hand-out of that prototype (source string,
  // creation time now, its slot renewed). A prototype not handed out stays in its slot, with the
  // creation time it had.
  int32_t offer(const std::string& text);
  IPtr<TSkypeData> handOut(int32_t index, const std::string& text);

  int32_t getCount() const { return int32_t(prototypes_.size()); }
  TSkypeData& getPrototype(int32_t index) const { return *prototypes_.at(size_t(index)); }

 private:
  std::vector<IPtr<TSkypeData>> prototypes_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
