// Test entry point: every test gets its own temporary settings root and desktop folder.
#include <gtest/gtest.h>

#include "temp_root.h"

namespace {

class TempRootListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { root_.make(); }
  void OnTestEnd(const ::testing::TestInfo&) override { root_.remove(); }

 private:
  hubtest::TempRoot root_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TempRootListener);
  return RUN_ALL_TESTS();
}
