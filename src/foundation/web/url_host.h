#pragma once
// The host part of a web address, as a browser would reach it, and whether it lies in a domain.
// Used to keep the embedded browser on the system's own web sites. Pure text work: any thread;
// it never looks a name up or opens anything.
#include <string>

// The lower-case host of the URL: after the scheme ("name://"), up to the first "/", "\", "?"
// or "#"; a user part ("user[:password]@", up to the last "@") and a port (":digits") left out,
// brackets of an IPv6 literal kept, one trailing "." dropped. Empty when the URL names no host
// (no "://", or nothing before the path).
std::string urlHostOf(const std::string& url);

// True when the host is the domain itself or a sub-domain of it (letter case ignored); an empty
// host or domain is in none.
bool isHostInDomain(const std::string& host, const std::string& domain);
