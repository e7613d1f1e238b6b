#pragma once
// The process-wide list of the live frames of one class (the meter frames keep one each): a
// frame joins at construction and leaves at destruction; the list is made with the first
// member and freed with the last. A frame missing from it at destruction is reported to the
// debug output with the designed text (a destructor must not raise).
// Threads: the GUI thread only, like the frames. It owns none of them.
#include <algorithm>
#include <vector>

#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/thread_checker.h"

template <class T>
class TFrameRegistry {
 public:
  void add(T* frame) {
    HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
    if (!list_) list_ = new std::vector<T*>();
    list_->push_back(frame);
  }
  void remove(T* frame) {
    HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
    const auto it = list_ ? std::find(list_->begin(), list_->end(), frame)
                          : typename std::vector<T*>::iterator{};
    if (!list_ || it == list_->end()) {
      OutputDebugString(
          "(TframeEmotivMeterQuartetExtended.Destroy) Could not find ourselves in the global "
          "registry.");
      return;
    }
    list_->erase(it);
    if (list_->empty()) {
      delete list_;
      list_ = nullptr;
    }
  }
  // Every member alive, in joining order.
  std::vector<T*> all() const {
    HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
    return list_ ? *list_ : std::vector<T*>{};
  }

 private:
  // The GUI thread, whichever thread makes the process-wide list.
  plat::ThreadChecker owner_{MainThreadID()};
  std::vector<T*>* list_ = nullptr;
};
