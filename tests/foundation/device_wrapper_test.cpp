/*
 * Tests a device wrapper that runs open and close callbacks around an object it owns, and then the
 * packing of four characters into a DWORD code. Callbacks and logging objects push short words
 * into one log kept by the fixture, so comparing that log shows both which steps ran and in what
 * order. Where freeing is part of the check, the device is destroyed before the log is compared.
 * One test also swaps the debug sink to read what a failing close writes during destruction.
 */
#include "foundation/system/device_wrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/audio/four_cc.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "vcl/component.h"

namespace {

using Lines = std::vector<std::string>;

// An owned object that logs its end.
class TLoggedObject : public TObject {
 public:
  explicit TLoggedObject(Lines& log) : log_(log) {}
  ~TLoggedObject() override { log_.push_back("freed"); }

 private:
  // Held by reference, so the log must outlive the object; the fixture member does, as devices are
  // locals of the test bodies.
  Lines& log_;
};

// A component that logs whether it was freed through Free (Destroying runs) or deleted.
class TLoggedComponent : public TComponent {
 public:
  explicit TLoggedComponent(Lines& log) : TComponent(nullptr), log_(log) {}
  ~TLoggedComponent() override { log_.push_back("component deleted"); }

 protected:
  void Destroying() override {
    log_.push_back("component destroying");
    TComponent::Destroying();
  }

 private:
  Lines& log_;
};

class DeviceTest : public ::testing::Test {
 protected:
  // Callbacks that are not asked for stay empty function objects, which is how a test gets a
  // device without them. The device takes over the owned object and frees it, so a test must not
  // delete it.
  std::unique_ptr<TDevice> make(bool withOpen, bool withClose, TObject* owned = nullptr) {
    TDeviceOpenProc onOpen;
    if (withOpen)
      onOpen = [this, owned](TObject* o) {
        // The callback must receive the very object the device was built with, or null when there
        // is none.
        EXPECT_EQ(o, owned);
        log.push_back("open");
      };
    TDeviceCloseProc onClose;
    if (withClose) onClose = [this] { log.push_back("close"); };
    return std::make_unique<TDevice>(owned, onOpen, onClose, nullptr);
  }
  Lines log;
};

TEST_F(DeviceTest, OpensWithTheOwnedObjectAndClosesOnceAtTheEnd) {
  auto* owned = new TLoggedObject(log);
  auto device = make(true, true, owned);
  EXPECT_FALSE(device->opened());
  EXPECT_EQ(device->ownedObject(), owned);
  device->open();
  EXPECT_TRUE(device->opened());
  device.reset();
  EXPECT_EQ(log, (Lines{"open", "close", "freed"}));  // closed before the object goes
}

// An explicit close ends the opened state, so destruction adds no second "close" to the log.
TEST_F(DeviceTest, AClosedDeviceIsNotClosedAgainWhenDestroyed) {
  auto device = make(true, true, new TLoggedObject(log));
  device->open();
  device->close();
  EXPECT_FALSE(device->opened());
  device.reset();
  EXPECT_EQ(log, (Lines{"open", "close", "freed"}));
}

TEST_F(DeviceTest, WithoutOpenCallbackTheDeviceNeverOpens) {
  auto device = make(false, true, new TLoggedObject(log));
  device->open();
  EXPECT_FALSE(device->opened());
  device.reset();
  EXPECT_EQ(log, Lines{"freed"});  // no close
}

TEST_F(DeviceTest, CloseCallsTheCallbackEvenWhenNotOpened) {
  auto device = make(true, true);
  // A direct close runs the callback without looking at the opened state, whereas destroying a
  // device that is not open skips it.
  device->close();
  EXPECT_EQ(log, Lines{"close"});
  auto silent = make(true, false);
  silent->open();
  silent->close();  // no callback: only the flag
  EXPECT_FALSE(silent->opened());
}

TEST_F(DeviceTest, IsReadyAsksTheCallbackOrIsTrue) {
  struct Case {
    const char* name;
    TDeviceIsReadyFunc onIsReady;
    bool ready;
  };
  const Case cases[] = {
      {"unassigned", nullptr, true},
      {"ready", [] { return true; }, true},
      {"not ready", [] { return false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDevice device(nullptr, nullptr, nullptr, c.onIsReady);
    EXPECT_EQ(device.isReady(), c.ready);
  }
}

TEST_F(DeviceTest, AnOwnedComponentIsFreedThroughFree) {
  // The "destroying" line is what tells Free from a plain delete, which would log the second line
  // alone.
  auto device = make(true, false, new TLoggedComponent(log));
  device.reset();
  EXPECT_EQ(log, (Lines{"component destroying", "component deleted"}));
}

TEST_F(DeviceTest, AFailedOpenLeavesTheDeviceClosed) {
  TDevice device(
      nullptr, [](TObject*) { throw Exception("(TTest.open) no device"); },
      [this] { log.push_back("close"); }, nullptr);
  EXPECT_THROW(device.open(), Exception);
  EXPECT_FALSE(device.opened());
}

TEST_F(DeviceTest, ACloseThatRaisesOnDestroyIsLoggedAndTheObjectStillFreed) {
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  auto previous = plat::setDebugSink(sink);
  {
    TDevice device(
        new TLoggedObject(log), [](TObject*) {}, [] { throw EConvertError("(TTest.close) stuck"); },
        nullptr);
    device.open();
    EXPECT_THROW(device.close(), EConvertError);
    EXPECT_FALSE(device.opened());  // a failed close still ends the opened state
    // Opened again so that the destructor has something to close; there the same exception ends as
    // a debug line instead of leaving the destructor.
    device.open();
  }
  // Restored after the inner block, because the destructor's line must still reach the capturing
  // sink.
  plat::setDebugSink(previous);
  EXPECT_EQ(log, Lines{"freed"});
  EXPECT_EQ(sink->lines(), Lines{"(TDevice.Destroy) EConvertError: (TTest.close) stuck"});
}

TEST(FourCCTest, FirstCharacterInTheLowestByte) {
  struct Case {
    char c[4];
    DWORD code;
  };
  const Case cases[] = {
      {{'R', 'I', 'F', 'F'}, 0x46464952u},
      {{'W', 'A', 'V', 'E'}, 0x45564157u},
      {{'f', 'm', 't', ' '}, 0x20746D66u},
      {{'\x80', 0, 0, 0}, 0x00000080u},  // no sign extension into the higher bytes
      {{0, '\xFF', 0, 0}, 0x0000FF00u},
      {{'\xFF', '\xFE', '\xFD', '\xFC'}, 0xFCFDFEFFu},
      {{0, 0, 0, 0}, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    EXPECT_EQ(makeFourCC(c.c[0], c.c[1], c.c[2], c.c[3]), c.code);
  }
  // Also proves that the function works in constant expressions: 'd' is 0x64 and ends up in the
  // lowest byte.
  static_assert(makeFourCC('d', 'a', 't', 'a') == 0x61746164u);
}

}  // namespace
