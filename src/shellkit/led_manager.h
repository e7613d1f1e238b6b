#pragma once
// TLEDManager: flashes LED images by name on one 50 ms timer. Each LED (TLEDDetails) is an
// image control that shows one of two pictures of an image list, OFF or ON; a started LED swaps
// them each time more than its flash interval has passed since its last change, a stopped LED
// shows OFF. The manager owns its LEDs and frees them with itself; it never owns the image
// controls or the image lists, which must outlive it.
//
// GUI thread only: the timer ticks on the thread that made the manager. Time comes from plat's
// clock, so tests drive the flashing with the virtual clock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "plat/thread_checker.h"
#include "plat/ticks.h"
#include "shellkit/image_list.h"
#include "vcl/component.h"
#include "vcl/extctrls.h"

// The manager's tick.
inline constexpr UINT LED_MANAGER_TIMER_INTERVAL_MS = 50;
// The shortest flash interval an LED may have.
inline constexpr int32_t LED_MINIMUM_FLASH_INTERVAL_MS = 100;

class TLEDDetails : public TObject {
 public:
  RTL_CLASS_NAME(TLEDDetails, TObject)
  // Checks its arguments (EAssertionFailed with the designed texts), shows the OFF picture and
  // notes the time.
  TLEDDetails(TImage* ledControl, TImageList* imageList, int32_t flashIntervalMS,
              int32_t offImageIndex, int32_t onImageIndex);

  TImage* ledControl() const { return ledControl_; }
  int32_t offImageIndex() const { return offImageIndex_; }
  int32_t onImageIndex() const { return onImageIndex_; }
  int32_t flashIntervalMS() const { return flashIntervalMS_; }
  bool flashing = false;
  // The picture shown now (OFF after creation).
  int32_t currentImageIndex() const { return currentImageIndex_; }
  plat::Ticks lastChangeTicks() const { return lastChange_; }

  // One tick of the manager at time now.
  void tick(plat::Ticks now);
  // Shows picture imageIndex: copies it into the image, repaints it and notes the time; the
  // picture already shown does nothing.
  void showImage(int32_t imageIndex);

 private:
  TImage* ledControl_;
  TImageList* imageList_;
  int32_t flashIntervalMS_;
  int32_t offImageIndex_;
  int32_t onImageIndex_;
  int32_t currentImageIndex_ = -1;
  plat::Ticks lastChange_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TLEDManager : public TComponent {
 public:
  RTL_CLASS_NAME(TLEDManager, TComponent)
  // The timer runs from creation.
  explicit TLEDManager(TComponent* AOwner);
  ~TLEDManager() override;

  // Adds an LED keyed by the image control's name; a name already registered is ignored (the
  // first LED stays). Bad arguments raise EAssertionFailed (see TLEDDetails).
  void addLED(TImage* ledControl, TImageList* imageList, int32_t flashIntervalMS,
              int32_t offImageIndex, int32_t onImageIndex);
  // Sets the named LED flashing or not; an unknown name raises
  // "(TLEDManager.startLED) Invalid LED Name: <name>" (stopLED alike).
  void startLED(const std::string& name);
  void stopLED(const std::string& name);

  // The named LED, or nullptr.
  TLEDDetails* findLED(const std::string& name) const;
  int count() const { return int(leds_.size()); }
  TTimer* timer() const { return timer_; }

 private:
  void timerEvent(TObject* Sender);
  TLEDDetails& ledOrDie(const std::string& caller, const std::string& name);

  TTimer* timer_;
  std::map<std::string, std::unique_ptr<TLEDDetails>> leds_;  // sorted by name
};
