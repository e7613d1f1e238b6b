#pragma once
// The maker of Skype connection collections for the tests of the Skype frames: while one lives,
// every request result manager made gets the result manager tests' recording collection (one
// real accumulator per stream). Test thread only.
namespace skypetest {

class TTestConnectionCollectionMaker {
 public:
  TTestConnectionCollectionMaker();
  ~TTestConnectionCollectionMaker();
  TTestConnectionCollectionMaker(const TTestConnectionCollectionMaker&) = delete;
  TTestConnectionCollectionMaker& operator=(const TTestConnectionCollectionMaker&) = delete;
};

}  // namespace skypetest
