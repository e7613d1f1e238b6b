/*
 * Flashes a set of named LEDs from one timer. Each timer event reads the clock once and passes
 * that time to every LED's tick, which decides whether to swap its picture. startLED and stopLED
 * only set a flag, so their effect shows at a later tick.
 */
#include "shellkit/led_manager.h"

#include "plat/clock.h"
#include "rtl/exception.h"

namespace {

void check(bool condition, const char* message) {
  if (!condition) throw EAssertionFailed(message);
}

}  // namespace

TLEDDetails::TLEDDetails(TImage* ledControl, TImageList* imageList, int32_t flashIntervalMS,
                         int32_t offImageIndex, int32_t onImageIndex)
    : ledControl_(ledControl),
      imageList_(imageList),
      flashIntervalMS_(flashIntervalMS),
      offImageIndex_(offImageIndex),
      onImageIndex_(onImageIndex) {
  // The checks come before the first picture is shown, because showing it dereferences both
  // pointers.
  check(flashIntervalMS >= LED_MINIMUM_FLASH_INTERVAL_MS,
        "(TLEDDetails.Create) Flash interval must be 100 milliseconds or greater.");
  check(ledControl != nullptr, "(TLEDDetails.Create) The LED control was unassigned.");
  check(imageList != nullptr, "(TLEDDetails.Create) The LED image listcontrol was unassigned.");
  check(offImageIndex >= 0, "(TLEDDetails.Create) The index for the OFF image was less than 0.");
  check(onImageIndex >= 0, "(TLEDDetails.Create) The index for the ON image was less than 0.");
  check(offImageIndex != onImageIndex,
        "(TLEDDetails.Create) The indices for the OFF and ON images were identical.");
  // currentImageIndex_ is still -1 and the OFF index is at least 0, so this call gets past the
  // early return in showImage, draws the picture and sets lastChange_.
  showImage(offImageIndex_);
}

void TLEDDetails::showImage(int32_t imageIndex) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A stopped LED comes here on every tick; returning early spares the repaint and leaves
  // lastChange_ at the time of the last real change.
  if (imageIndex == currentImageIndex_) return;
  showImageListPicture(*imageList_, imageIndex, *ledControl_);
  // Set only after the copy has succeeded: if the index is outside the list, the exception leaves
  // the old index and time in place.
  currentImageIndex_ = imageIndex;
  lastChange_ = plat::clock().ticks();
}

void TLEDDetails::tick(plat::Ticks now) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!flashing) {
    showImage(offImageIndex_);
    return;
  }
  // The interval must be exceeded, not just reached. With 100 ms and ticks exactly 50, 100 and 150
  // ms after a change, the swap comes at 150.
  if (now - lastChange_ <= plat::Ticks(flashIntervalMS_)) return;
  showImage(currentImageIndex_ == offImageIndex_ ? onImageIndex_ : offImageIndex_);
}

TLEDManager::TLEDManager(TComponent* AOwner) : TComponent(AOwner), timer_(new TTimer(this)) {
  timer_->SetInterval(LED_MANAGER_TIMER_INTERVAL_MS);
  timer_->OnTimer = [this](TObject* Sender) { timerEvent(Sender); };
}

TLEDManager::~TLEDManager() = default;

void TLEDManager::addLED(TImage* ledControl, TImageList* imageList, int32_t flashIntervalMS,
                         int32_t offImageIndex, int32_t onImageIndex) {
  // A missing control goes on to the checks of the details, which raise the designed text.
  if (ledControl && findLED(ledControl->Name())) return;
  auto details = std::make_unique<TLEDDetails>(ledControl, imageList, flashIntervalMS,
                                               offImageIndex, onImageIndex);
  // The key is the control's name at this moment; renaming the control later does not change the
  // name that startLED and stopLED look up.
  leds_.emplace(ledControl->Name(), std::move(details));
}

TLEDDetails* TLEDManager::findLED(const std::string& name) const {
  auto it = leds_.find(name);
  return it == leds_.end() ? nullptr : it->second.get();
}

TLEDDetails& TLEDManager::ledOrDie(const std::string& caller, const std::string& name) {
  TLEDDetails* led = findLED(name);
  // The caller's name is passed in so that the message names the public method that was used.
  if (!led) throw Exception("(TLEDManager." + caller + ") Invalid LED Name: " + name);
  return *led;
}

void TLEDManager::startLED(const std::string& name) { ledOrDie("startLED", name).flashing = true; }

void TLEDManager::stopLED(const std::string& name) { ledOrDie("stopLED", name).flashing = false; }

void TLEDManager::timerEvent(TObject*) {
  const plat::Ticks now = plat::clock().ticks();
  int index = 0;
  for (auto& entry : leds_) {
    if (!entry.second)
      throw EAssertionFailed(
          "(TLEDManager.timerEvent) LED in LED list without a details object at index: " +
          std::to_string(index));
    entry.second->tick(now);
    ++index;
  }
}
