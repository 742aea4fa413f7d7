#pragma once
// URL-encoded forms (application/x-www-form-urlencoded) and HTML text.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Whether a Content-Type header names a URL-encoded form (parameters such as a charset allowed).
bool IsFormContentType(std::string_view contentType);

// The fields in the order given ("+" is a space, %HH a byte; a field without "=" has an empty value);
// nullopt when a "%" is not followed by two hexadecimal digits.
std::optional<FormFields> ParseForm(std::string_view body);

// Percent-encodes everything but letters, digits and "-._~".
std::string UrlEncode(std::string_view text);

// Text safe inside HTML elements and quoted attributes: & < > " ' become character references.
std::string HtmlEscape(std::string_view text);

}  // namespace server
