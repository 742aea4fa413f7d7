/*
 * Keeps typed values as encrypted text in the engine's preferences store. The typed setters turn a
 * value into text and pass it to SetString, which hashes the key, encrypts and saves. The typed
 * getters take the decrypted text from GetString and let a JSON token parse it, with the caller's
 * default as fallback. Apart from StoredKey, a call needs a bound engine.
 */
#include "game/client/SecurePrefs.h"

#include <string>

#include "engine/runtime/Platform.h"
#include "game/client/CipherUtil.h"
#include "game/client/ClientEngine.h"
#include "game/client/json/JWriter.h"
#include "game/client/json/Json.h"

namespace GameClient {
namespace {

using namespace ZynPlugin::Data::Json;

// Looked up anew for each call, so nothing here holds a reference to an engine that has since been
// unbound.
engine::Preferences& Store() {
  engine::Platform* platform = ClientEngine::Platform();
  if (!platform) throw SecurePrefsError("No preferences store: the client's engine is not bound");
  return platform->preferences();
}

// Parsed the way the JSON model reads a string as a number or flag (trimmed, invariant rules).
JTokenPtr AsText(const std::optional<std::string>& text) { return JToken::Create(*text); }

}  // namespace

std::string SecurePrefs::StoredKey(std::string_view key) { return MD5Util::Md5(key); }

// The store is fetched first, so a missing engine throws before any encryption. The entry is set
// before Save, and a failed save throws without undoing it here.
void SecurePrefs::SetString(std::string_view key, std::string_view value) {
  engine::Preferences& store = Store();
  store.SetString(StoredKey(key), AESUtil::DefaultEncrypt(value));
  if (!store.Save()) throw SecurePrefsError("Could not store preference value");
}

std::optional<std::string> SecurePrefs::GetString(std::string_view key) {
  std::string stored = Store().GetString(StoredKey(key), "");
  // The "" fallback makes a missing entry look like an empty one, and neither is passed to the
  // decryption.
  if (stored.empty()) return std::nullopt;
  return AESUtil::DefaultDecrypt(stored);
}

std::string SecurePrefs::GetString(std::string_view key, std::string_view opt) {
  std::optional<std::string> value = GetString(key);
  // Only nullopt brings in opt; a value that decrypts to empty text is returned as it is.
  return value ? std::move(*value) : std::string(opt);
}

void SecurePrefs::SetInt(std::string_view key, std::int32_t value) { SetString(key, std::to_string(value)); }
void SecurePrefs::SetLong(std::string_view key, std::int64_t value) { SetString(key, std::to_string(value)); }
void SecurePrefs::SetFloat(std::string_view key, float value) { SetString(key, JWriter::ShortestText(value)); }
void SecurePrefs::SetDouble(std::string_view key, double value) { SetString(key, JWriter::ShortestText(value)); }
void SecurePrefs::SetBool(std::string_view key, bool value) { SetString(key, value ? "True" : "False"); }

// After SetInt(key, 42) the decrypted text is "42", which OptInt turns back into 42. The test of
// text must stay, because AsText dereferences the optional unchecked; the other typed getters
// follow the same pattern.
std::int32_t SecurePrefs::GetInt(std::string_view key, std::int32_t opt) {
  std::optional<std::string> text = GetString(key);
  return text ? AsText(text)->OptInt(opt) : opt;
}

std::int64_t SecurePrefs::GetLong(std::string_view key, std::int64_t opt) {
  std::optional<std::string> text = GetString(key);
  return text ? AsText(text)->OptLong(opt) : opt;
}

float SecurePrefs::GetFloat(std::string_view key, float opt) {
  std::optional<std::string> text = GetString(key);
  return text ? AsText(text)->OptFloat(opt) : opt;
}

double SecurePrefs::GetDouble(std::string_view key, double opt) {
  std::optional<std::string> text = GetString(key);
  return text ? AsText(text)->OptDouble(opt) : opt;
}

bool SecurePrefs::GetBool(std::string_view key, bool opt) {
  std::optional<std::string> text = GetString(key);
  return text ? AsText(text)->OptBool(opt) : opt;
}

}  // namespace GameClient
