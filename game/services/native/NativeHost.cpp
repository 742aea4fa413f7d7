/*
 * Formats a host call as readable text, choosing the notation of each argument by its variant
 * type.
 */
#include "game/services/native/NativeHost.h"

#include <type_traits>

namespace GameClient {

std::string DescribeCall(std::string_view method, const NativeArgs& args) {
  std::string text(method);
  text += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    std::visit(
        [&text](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) {
            text += '"' + value + '"';
          } else if constexpr (std::is_same_v<T, bool>) {
            text += value ? "true" : "false";
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            // A 64-bit 5 prints as 5L and a 32-bit 5 as 5, which keeps the two argument types
            // distinguishable.
            text += std::to_string(value) + "L";
          } else {
            text += std::to_string(value);
          }
        },
        args[i]);
  }
  text += ')';
  return text;
}

}  // namespace GameClient
