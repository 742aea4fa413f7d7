#pragma once
// A JSON array. Index errors throw "Index {i} out of array range! (count={n},name=\"{name}\")".

#include <ranges>
#include <span>
#include <string_view>
#include <vector>

#include "game/client/json/JCollection.h"

namespace ZynPlugin::Data::Json {

class JArray final : public JCollection {
 public:
  using const_iterator = std::vector<JTokenPtr>::const_iterator;

  explicit JArray(Passkey) : JCollection(Kind::Array) {}
  static JArrayPtr New();

  // The parsed value when it is an array; nullptr for any other well-formed text. Throws JsonException
  // on malformed text.
  static JArrayPtr Parse(std::string_view text);
  // The parsed array, or a new empty array when the text is malformed or not an array.
  static JArrayPtr OptParse(std::string_view text);
  // The parsed array, or def when the text is malformed or not an array.
  static JArrayPtr OptParse(std::string_view text, JArrayPtr def);

  // Arrays are always writable; the flag exists for callers that ask.
  bool IsReadOnly() const { return false; }

  void Add(JTokenArg value);
  // Appends each element converted by JToken::Create.
  template <std::ranges::input_range Range>
  void AddRange(const Range& items) {
    for (const auto& item : items) Add(JToken::Create(item));
  }
  // Inserts before index; index == Count() appends. Throws when out of range.
  void Insert(int index, JTokenArg value);
  // Removes the first element equal to item (see JToken::Equals); false when there is none.
  bool Remove(const JTokenPtr& item);
  // Throws when out of range.
  void RemoveAt(int index);
  void Clear();
  // The position of the first element equal to item, or -1.
  int IndexOf(const JTokenPtr& item) const;
  bool Contains(const JTokenPtr& item) const;
  // Copies every element into destination starting at destinationIndex; throws the index error when
  // they do not fit.
  void CopyTo(std::span<JTokenPtr> destination, int destinationIndex) const;
  // The first / last element; throw the index error on an empty array.
  JTokenPtr First() const;
  JTokenPtr Last() const;

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  friend class JToken;

  [[noreturn]] void ThrowIndexError(long long index) const;
  void CheckIndex(int index, int count) const;

  std::vector<JTokenPtr> items_;
};

template <std::ranges::input_range Range>
  requires(!std::convertible_to<const Range&, std::string_view>)
JArrayPtr JToken::Create(const Range& items) {
  auto array = JArray::New();
  array->AddRange(items);
  return array;
}

}  // namespace ZynPlugin::Data::Json
