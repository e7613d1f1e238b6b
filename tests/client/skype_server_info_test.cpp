// The driving screen's server table: names unique without regard to letter case (Windows-1252
// letters too), the online status of each, and the failures of the status operations.
#include "client/skype_server_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"

namespace {

TEST(SkypeServerInfoCollection, NamesAreTrimmedAndUniqueWithoutRegardToCase) {
  TSkypeServerInfoCollection servers;
  servers.add("  Bob.Server ");
  // The hex escape ends at the l, which is no hex digit, so the name starts with the single byte
  // 0xC9.
  servers.add("\xC9lise");  // "Élise"
  struct Case {
    const char* name;
    const char* error;
  };
  // The errors quote the trimmed name: " BOB.SERVER" is reported without its blank. A name of
  // blanks only is empty once trimmed, so it gets the empty-name error.
  const Case cases[] = {
      {"bob.server", "(TSkypeServerInfoCollection.add) Duplicate server name: bob.server"},
      {" BOB.SERVER", "(TSkypeServerInfoCollection.add) Duplicate server name: BOB.SERVER"},
      {"\xE9LISE", "(TSkypeServerInfoCollection.add) Duplicate server name: \xE9LISE"},
      {"   ", "(TSkypeServerInfoCollection.add) The server name is empty."},
      {"", "(TSkypeServerInfoCollection.add) The server name is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raisedMessage([&] { servers.add(c.name); }), c.error);
  }
  EXPECT_EQ(servers.serverNames(), (std::vector<std::string>{"Bob.Server", "\xC9lise"}));
  ASSERT_NE(servers.findServer("BOB.server"), nullptr);
  EXPECT_EQ(servers.findServer("BOB.server")->serverName(), "Bob.Server");
  // A lookup needs the whole name; the beginning of "Bob.Server" finds nothing.
  EXPECT_EQ(servers.findServer("bob"), nullptr);
}

TEST(SkypeServerInfoCollection, StatusIsZeroUntilSetAndReadInAnyLetterCase) {
  TSkypeServerInfoCollection servers;
  // Only letter case is folded, not accents: 0xC4 and 0xE4 are one letter, but "alpha" and "Älpha"
  // stay two servers with separate statuses.
  servers.addServerNames({"alpha", "\xC4lpha"});  // "Älpha"
  EXPECT_EQ(servers.getOnlineStatus("alpha"), 0);
  EXPECT_EQ(servers.getOnlineStatus("\xE4LPHA"), 0);
  servers.setOnlineStatus("ALPHA", 1);
  servers.doSetOnlineStatus("\xE4lpha", 8, true);
  EXPECT_EQ(servers.getOnlineStatus("Alpha"), 1);
  EXPECT_EQ(servers.getOnlineStatus("\xC4LPHA"), 8);
}

TEST(SkypeServerInfoCollection, AbsentNamesRaiseOnlyWhereAsked) {
  TSkypeServerInfoCollection servers;
  servers.add("alpha");
  servers.setOnlineStatus("alpha", 4);
  EXPECT_EQ(raisedMessage([&] { servers.setOnlineStatus("beta", 2); }), "<no exception>");
  EXPECT_EQ(raisedMessage([&] { servers.doSetOnlineStatus("beta", 2, false); }), "<no exception>");
  // The last argument decides whether an absent name raises; with false the same call passes
  // silently.
  EXPECT_EQ(raisedMessage([&] { servers.doSetOnlineStatus("beta", 2, true); }),
            "(TSkypeServerInfoCollection.doSetOnlineStatus) Invalid server name: beta");
  EXPECT_EQ(raisedMessage([&] { servers.getOnlineStatus("beta"); }),
            "(TSkypeServerInfoCollection.getOnlineStatus) Invalid server name: beta");
  EXPECT_EQ(servers.count(), 1) << "nothing was added on the way";
  EXPECT_EQ(servers.getOnlineStatus("alpha"), 4);
}

TEST(SkypeServerInfoCollection, AddingNamesStopsAtTheFirstFailureAndRefillingStartsAfresh) {
  TSkypeServerInfoCollection servers;
  servers.addServerNames({});
  EXPECT_EQ(servers.count(), 0);
  // The names before the failure stay: "one" and "two" go in, "ONE" raises, and "three" is never
  // reached.
  EXPECT_EQ(raisedMessage([&] {
              servers.addServerNames({"one", "two", "ONE", "three"});
            }),
            "(TSkypeServerInfoCollection.add) Duplicate server name: ONE");
  EXPECT_EQ(servers.serverNames(), (std::vector<std::string>{"one", "two"}));
  // A nonzero status before the clearing makes the later 0 meaningful: the old 3 must not come
  // back with the name.
  servers.setOnlineStatus("two", 3);
  servers.clearServers();
  EXPECT_EQ(servers.count(), 0);
  servers.addServerNames({"two"});
  EXPECT_EQ(servers.getOnlineStatus("two"), 0) << "a refilled server starts unknown";
}

TEST(SkypeServerInfoCollection, ThreadsAddingAtOnceKeepNamesUnique) {
  TSkypeServerInfoCollection servers;
  std::vector<std::thread> threads;
  // One counter per thread, sized before any thread starts, so the threads share no element and
  // the counts need no lock.
  std::vector<int> added(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        try {
          // All four threads try the same 50 names, odd ones in capitals: of 200 attempts 50
          // succeed and 150 raise. The exception must be caught inside the thread, since one
          // leaving it would end the program.
          servers.add((t % 2 ? "SERVER" : "server") + std::to_string(i));
          ++added[size_t(t)];
        } catch (const Exception&) {
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(servers.count(), 50);
  // Which thread wins a name is open, so only the sum is fixed.
  EXPECT_EQ(added[0] + added[1] + added[2] + added[3], 50);
}

}  // namespace
