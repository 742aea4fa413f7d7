#pragma once
// Reading environment variables through a function, so code that depends on them can be tested with a
// table instead of the real environment.

#include <functional>
#include <optional>
#include <string>

namespace engine {

// Returns the value of one variable, or nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The lookup over this process's real environment.
EnvLookup ProcessEnvironment();

}  // namespace engine
