#pragma once
// URL-encoded forms: the bodies of the game's POSTs and the query strings of its GETs.
//
//   EncodeForm({{"A", "Client.Report"}, {"P", "{\"time\":1}"}})  ==  "A=Client.Report&P=%7B%22time%22%3A1%7D"
//
// Fields keep the given order (services read them by name, but some sign or log the raw body, and a
// repeatable body is easier to test). Names and values are encoded the way a browser encodes a form
// (application/x-www-form-urlencoded): letters, digits and "*-._" stay, a space becomes "+", every
// other byte (UTF-8 included, byte by byte) becomes %XX with upper-case hex. Any byte string is
// accepted; nothing is ever dropped.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Name and value pairs, in the order they are sent. Names may repeat.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// One name or value, encoded.
std::string FormEscape(std::string_view text);
// "name=value&name=value" with both sides escaped; "" for no fields.
std::string EncodeForm(const FormFields& fields);
// The URL with the fields appended as its query ("?" or "&" as the URL needs); the URL alone for no
// fields. A fragment ("#...") stays at the end.
std::string AppendQuery(std::string_view url, const FormFields& fields);

}  // namespace engine
