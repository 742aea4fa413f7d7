#pragma once
// The texts the server answers with, in the game's three languages.

#include <string>
#include <string_view>

namespace server {

enum class Lang { Zh, Zht, En };

// "zh" or "zh_CN", "zht" or "zh_TW", else English ("en", "en_US", anything unknown), as in the game.
Lang LangFromCode(std::string_view code);
std::string_view LangCode(Lang lang);

enum class TextId {
  BodyNotForm,
  BodyTooLarge,
  BadEncoding,
  MissingField,      // {0} = field name
  DuplicateField,    // {0} = field name
  FieldTooLong,      // {0} = field name
  ParamsNotJson,
  ParamsNotObject,
  UnknownAction,     // {0} = action
  MissingParam,      // {0} = parameter name
  ParamNotText,      // {0} = parameter name
  ParamNotInteger,   // {0} = parameter name
  ParamNotObject,    // {0} = parameter name
  ParamNotArray,     // {0} = parameter name
  ParamEmpty,        // {0} = parameter name
  ParamTooLong,      // {0} = parameter name
  ParamOutOfRange,   // {0} = parameter name
  UnknownProduct,    // {0} = product id
  CodeUnknown,
  CodeExpired,
  CodeUsedUp,
  CodeAlreadyUsed,
  CodeNeedsPlayer,
  ServerError,
};

// The text in that language with {0} replaced by `arg`.
std::string Text(TextId id, Lang lang, std::string_view arg = {});

}  // namespace server
