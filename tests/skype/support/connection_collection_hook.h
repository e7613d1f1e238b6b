#pragma once
// The Skype connection collection that a request result manager of the call frames' tests is
// made with: the request tests' recording fake, registered as the collection maker while
// installed. Its own file, because the fake's header declares the request layer's view of the
// comm manager. The test thread only.
namespace skypetest {

void installFakeSkypeConnections();
void removeFakeSkypeConnections();

}  // namespace skypetest
