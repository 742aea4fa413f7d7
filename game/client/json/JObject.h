#pragma once
// A JSON object: string keys to tokens, enumerated in insertion order.
//
// Reading a missing key gives a new JNone named after the key (not stored). Storing a value names it
// after its key; storing under an existing key replaces the value in place, so a repeated key keeps
// its first position and takes the last value.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/client/json/JCollection.h"

namespace ZynPlugin::Data::Json {

class JObject final : public JCollection {
 public:
  using Member = std::pair<std::string, JTokenPtr>;
  using const_iterator = std::vector<Member>::const_iterator;

  explicit JObject(Passkey) : JCollection(Kind::Object) {}
  static JObjectPtr New();

  // The parsed value when it is an object; nullptr for any other well-formed text (an array, a scalar,
  // no value). Throws JsonException on malformed text.
  static JObjectPtr Parse(std::string_view text);
  // The parsed object, or a new empty object when the text is malformed or not an object.
  static JObjectPtr OptParse(std::string_view text);
  // The parsed object, or def when the text is malformed or not an object.
  static JObjectPtr OptParse(std::string_view text, JObjectPtr def);

  // Same as Set(name, value).
  void Add(std::string_view name, JTokenArg value);
  // Removes the member; false when there was none.
  bool Remove(std::string_view name);
  void Clear();
  bool ContainsKey(std::string_view name) const;
  std::vector<std::string> Keys() const;
  std::vector<JTokenPtr> Values() const;

  // Members as (key, value) pairs in insertion order; changing the object invalidates the iterators.
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }

 private:
  friend class JToken;

  // Small objects (the common case) are searched linearly; larger ones get a key index.
  static constexpr std::size_t kIndexFrom = 8;

  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  JTokenPtr Find(std::string_view name) const;
  void Store(std::string_view name, JTokenPtr value);
  void RebuildIndex();

  std::vector<Member> members_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

}  // namespace ZynPlugin::Data::Json
