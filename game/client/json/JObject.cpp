/*
 * Keeps members in a vector, in insertion order, with a hash index from key to position once there
 * are enough of them. An empty index_ means "scan the vector"; a non-empty one must cover every
 * member, because Find and Store then trust it alone. Whatever changes the vector's keys or
 * positions must therefore update the index too.
 */
#include "game/client/json/JObject.h"

#include "game/client/json/JReader.h"

namespace ZynPlugin::Data::Json {

JObjectPtr JObject::New() { return std::make_shared<JObject>(Passkey{}); }

JObjectPtr JObject::Parse(std::string_view text) {
  JTokenPtr value = JReader::Read(text);
  return value ? value->GetObject() : nullptr;
}

JObjectPtr JObject::OptParse(std::string_view text) { return OptParse(text, New()); }

JObjectPtr JObject::OptParse(std::string_view text, JObjectPtr def) {
  try {
    JObjectPtr object = Parse(text);
    // def is given up only when the parsed value is not an object; after a throw it is still
    // whole.
    return object ? object : std::move(def);
  } catch (const JsonException&) {
    return def;
  }
}

void JObject::Add(std::string_view name, JTokenArg value) { Store(name, std::move(value).Take()); }

bool JObject::Remove(std::string_view name) {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].first == name) {
      members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(i));
      // Erasing moves later members down one place, so their indexed positions would be wrong.
      // Going from 8 members to 7 drops the index altogether.
      RebuildIndex();
      return true;
    }
  }
  return false;
}

void JObject::Clear() {
  members_.clear();
  index_.clear();
}

bool JObject::ContainsKey(std::string_view name) const { return Find(name) != nullptr; }

std::vector<std::string> JObject::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(members_.size());
  for (const auto& member : members_) keys.push_back(member.first);
  return keys;
}

std::vector<JTokenPtr> JObject::Values() const {
  std::vector<JTokenPtr> values;
  values.reserve(members_.size());
  for (const auto& member : members_) values.push_back(member.second);
  return values;
}

JTokenPtr JObject::Find(std::string_view name) const {
  if (!index_.empty()) {
    const auto found = index_.find(name);
    return found == index_.end() ? nullptr : members_[found->second].second;
  }
  for (const auto& member : members_) {
    if (member.first == name) return member.second;
  }
  return nullptr;
}

// value must not be null, since it is named before the lookup. Replacing a value leaves its
// position unchanged, so the index needs no update in that case.
void JObject::Store(std::string_view name, JTokenPtr value) {
  value->SetName(std::string(name));
  if (!index_.empty()) {
    if (const auto found = index_.find(name); found != index_.end()) {
      members_[found->second].second = std::move(value);
      return;
    }
  } else {
    for (auto& member : members_) {
      if (member.first == name) {
        member.second = std::move(value);
        return;
      }
    }
  }
  members_.emplace_back(std::string(name), std::move(value));
  // Seven members are found by scanning; storing the eighth builds the index, and the ninth is
  // then added to it alone, at position 8.
  if (!index_.empty()) {
    index_.emplace(members_.back().first, members_.size() - 1);
  } else if (members_.size() >= kIndexFrom) {
    RebuildIndex();
  }
}

void JObject::RebuildIndex() {
  index_.clear();
  // Returning with the index cleared is what switches Find and Store back to scanning.
  if (members_.size() < kIndexFrom) return;
  index_.reserve(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) index_.emplace(members_[i].first, i);
}

}  // namespace ZynPlugin::Data::Json
