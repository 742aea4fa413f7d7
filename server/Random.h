#pragma once
// Unpredictable identifiers from the kernel's random source.

#include <cstddef>
#include <string>

namespace server {

// `bytes` random bytes as lower-case hexadecimal (twice as many characters). Throws std::runtime_error
// when the kernel cannot give randomness, rather than handing out guessable ids.
std::string RandomHex(std::size_t bytes);

}  // namespace server
