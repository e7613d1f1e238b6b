#pragma once
// The records of remote telepresence users that callers hand the global dataset manager: a
// user with its access level, and a user's access request with the access key it sent.
// Plain values; any thread. An access key is a secret: never log or show one.
#include <string>
#include <vector>

struct TUserAccessPrivileges_simple {
  std::string userName;
  bool isAdmin = false;
};
using TDynamicUserAccessPrivilegesArray_simple = std::vector<TUserAccessPrivileges_simple>;

struct TUsersAwaitingAuthorization {
  std::string userName;
  std::string accessKey;
};
using TDynamicUsersAwaitingAuthorizationArray = std::vector<TUsersAwaitingAuthorization>;
