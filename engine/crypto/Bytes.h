#pragma once
// Byte buffers shared by the ciphers and digests.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

using Bytes = std::vector<std::uint8_t>;

// A read-only view of bytes: a Bytes buffer, a span, or the bytes of a text taken as they are (so a UTF-8
// or ASCII text gives its UTF-8 or ASCII bytes). Does not own what it views and must not outlive it.
class ByteView {
 public:
  ByteView() = default;
  ByteView(const Bytes& bytes) : data_(bytes.data()), size_(bytes.size()) {}
  ByteView(std::span<const std::uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}
  ByteView(std::string_view text)
      : data_(reinterpret_cast<const std::uint8_t*>(text.data())), size_(text.size()) {}
  ByteView(const std::string& text) : ByteView(std::string_view(text)) {}
  ByteView(const char* text) : ByteView(std::string_view(text)) {}

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// The bytes of a text, unchanged.
inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The bytes as a text, unchanged (no UTF-8 check: the caller knows what the bytes hold).
inline std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace engine::crypto
