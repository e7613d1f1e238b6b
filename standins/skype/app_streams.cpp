/*
 * Keeps the open streams in one vector, in the order they were added, and searches it linearly.
 * Partner and number together identify a stream, and add keeps that pair unique. Lookups and add
 * hand out pointers or references into the vector, so a later add, close, closeAll or remove can
 * leave them dangling.
 */
#include "app_streams.h"

#include <algorithm>

namespace skstandin {

std::vector<std::string> AppStreams::remove() {
  std::vector<std::string> partners;
  for (const Stream& s : streams_)
    if (std::find(partners.begin(), partners.end(), s.partner) == partners.end())
      partners.push_back(s.partner);
  // Partners must be gathered before this clear; counter_ runs on, so a re-created application
  // doesn't restart at 1.
  streams_.clear();
  exists_ = false;
  return partners;
}

Stream* AppStreams::find(const std::string& partner, int number) {
  for (Stream& s : streams_)
    if (s.partner == partner && s.number == number) return &s;
  return nullptr;
}

// Compares the whole text, so "bob:01" doesn't match "bob:1".
Stream* AppStreams::find(const std::string& name) {
  for (Stream& s : streams_)
    if (s.name() == name) return &s;
  return nullptr;
}

Stream* AppStreams::firstWith(const std::string& partner) {
  for (Stream& s : streams_)
    if (s.partner == partner) return &s;
  return nullptr;
}

Stream& AppStreams::add(const std::string& partner, int number) {
  // A repeated add keeps the stream's waiting data.
  if (Stream* s = find(partner, number)) return *s;
  streams_.push_back(Stream{partner, number, {}});
  return streams_.back();
}

bool AppStreams::close(const std::string& partner, int number) {
  const auto it = std::find_if(streams_.begin(), streams_.end(), [&](const Stream& s) {
    return s.partner == partner && s.number == number;
  });
  if (it == streams_.end()) return false;
  streams_.erase(it);
  return true;
}

bool AppStreams::closeAll(const std::string& partner) {
  const auto before = streams_.size();
  std::erase_if(streams_, [&](const Stream& s) { return s.partner == partner; });
  return streams_.size() != before;
}

std::string AppStreams::listText() const {
  std::string out = std::string("APPLICATION ") + kApp + " STREAMS";
  for (const Stream& s : streams_) out += " " + s.name();
  return out;
}

std::string AppStreams::receivedText(const Stream& s) {
  // Counts bytes: "abc" waiting on bob:1 ends the text with "bob:1=3".
  return std::string("APPLICATION ") + kApp + " RECEIVED " + s.name() + "=" +
         std::to_string(s.waiting.size());
}

}  // namespace skstandin
