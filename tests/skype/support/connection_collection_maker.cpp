/*
 * Ties the registration of the fake collection's maker to an object's lifetime. Objects share one
 * registration, so with two alive, the first one destroyed clears it for both.
 */
#include "skype/support/connection_collection_maker.h"

#include <memory>

#include "requests/support/rrm_skype_fakes.h"
#include "transport/skype_link_services.h"

namespace skypetest {

TTestConnectionCollectionMaker::TTestConnectionCollectionMaker() {
  setSkypeConnectionCollectionFactory([] {
    return std::unique_ptr<TSkypeConnectionCollection>(
        std::make_unique<rrmtest::FakeSkypeConnectionCollection>());
  });
}

TTestConnectionCollectionMaker::~TTestConnectionCollectionMaker() {
  setSkypeConnectionCollectionFactory(nullptr);
}

}  // namespace skypetest
