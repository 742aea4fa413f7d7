/*
 * Implements an ordered list of shared tokens over a vector. Text is read by JReader and narrowed
 * to an array, while Remove and Contains both rest on the search in IndexOf. Positions are checked
 * before the vector is touched, and failures end in ThrowIndexError.
 */
#include "game/client/json/JArray.h"

#include <string>

#include "game/client/json/JReader.h"

namespace ZynPlugin::Data::Json {

JArrayPtr JArray::New() { return std::make_shared<JArray>(Passkey{}); }

JArrayPtr JArray::Parse(std::string_view text) {
  JTokenPtr value = JReader::Read(text);
  return value ? value->GetArray() : nullptr;
}

JArrayPtr JArray::OptParse(std::string_view text) { return OptParse(text, New()); }

JArrayPtr JArray::OptParse(std::string_view text, JArrayPtr def) {
  try {
    JArrayPtr array = Parse(text);
    // def is moved only when Parse returned null, for example for the text {}; when Parse throws,
    // def is still intact for the catch branch.
    return array ? array : std::move(def);
  } catch (const JsonException&) {
    return def;
  }
}

void JArray::Add(JTokenArg value) { items_.push_back(std::move(value).Take()); }

void JArray::Insert(int index, JTokenArg value) {
  // The extra one admits the end position: with 3 elements, 0 to 3 are accepted and 4 throws.
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, std::move(value).Take());
}

bool JArray::Remove(const JTokenPtr& item) {
  const int index = IndexOf(item);
  if (index < 0) return false;
  items_.erase(items_.begin() + index);
  return true;
}

void JArray::RemoveAt(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

void JArray::Clear() { items_.clear(); }

// Compares token contents rather than pointers, scanning from the front; a null item matches
// nothing.
int JArray::IndexOf(const JTokenPtr& item) const {
  if (!item) return -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (*items_[i] == *item) return static_cast<int>(i);
  }
  return -1;
}

bool JArray::Contains(const JTokenPtr& item) const { return IndexOf(item) >= 0; }

void JArray::CopyTo(std::span<JTokenPtr> destination, int destinationIndex) const {
  // Summed as long long so that a large destinationIndex cannot overflow int. Three elements at
  // index 2 need a destination of at least 5.
  const long long end = static_cast<long long>(destinationIndex) + static_cast<long long>(items_.size());
  if (destinationIndex < 0 || end > static_cast<long long>(destination.size())) ThrowIndexError(destinationIndex);
  std::copy(items_.begin(), items_.end(), destination.begin() + destinationIndex);
}

JTokenPtr JArray::First() const {
  CheckIndex(0, Count());
  return items_.front();
}

// On an empty array the index checked is -1, so the error reports -1 here but 0 from First.
JTokenPtr JArray::Last() const {
  CheckIndex(Count() - 1, Count());
  return items_.back();
}

void JArray::CheckIndex(int index, int count) const {
  if (index < 0 || index >= count) ThrowIndexError(index);
}

void JArray::ThrowIndexError(long long index) const {
  throw JsonException("Index " + std::to_string(index) + " out of array range! (count=" +
                      std::to_string(items_.size()) + ",name=\"" + Name().value_or("") + "\")");
}

}  // namespace ZynPlugin::Data::Json
