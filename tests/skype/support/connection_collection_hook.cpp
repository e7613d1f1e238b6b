/*
 * Registers a maker that gives out a new recording fake on each call; removal sets null and does
 * not restore an earlier maker.
 */
#include "skype/support/connection_collection_hook.h"

#include "requests/support/rrm_skype_fakes.h"

namespace skypetest {

void installFakeSkypeConnections() {
  setSkypeConnectionCollectionFactory([] {
    return std::unique_ptr<TSkypeConnectionCollection>(
        std::make_unique<rrmtest::FakeSkypeConnectionCollection>());
  });
}

void removeFakeSkypeConnections() { setSkypeConnectionCollectionFactory(nullptr); }

}  // namespace skypetest
