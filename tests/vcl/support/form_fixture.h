#pragma once
// A form (not shown unless a test shows it) on the virtual clock; controls made with make<T>()
// are owned by it and parented in it (or in the given parent).
#include <gtest/gtest.h>

#include <memory>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/forms.h"

namespace vcltest {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { form = Construct<TForm>(nullptr); }
  void TearDown() override {
    TControl::PropertyObserver() = nullptr;
    FreeAndNil(form);
    vcl::resetApplication();
  }
  template <class T>
  T* make(TWinControl* parent = nullptr) {
    T* c = new T(form);
    c->SetParent(parent ? parent : form);
    return c;
  }

  hubtest::VirtualTime clock_;
  TForm* form = nullptr;
};

}  // namespace vcltest
