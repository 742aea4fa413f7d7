#pragma once
// The player's feedback page: the messages of one device (and account) with the team's replies, and a
// form to write another. Everything shown is escaped, so a message can never become markup.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "server/Texts.h"
#include "server/store/Repository.h"

namespace server {

// Longest message accepted, in characters (code points).
inline constexpr std::size_t kMaxFeedbackCharacters = 2000;

struct FeedbackView {
  Lang lang = Lang::En;
  std::string appId, udid, uid;
  std::vector<store::FeedbackMessage> messages;
  bool sent = false;   // just after a message was stored
  std::string error;   // shown above the form, already in the page's language
  std::string draft;   // the message the form gives back after an error
};

std::string FeedbackPage(const FeedbackView& view);
// A page with only a message, for a request the page cannot serve (no app or device id).
std::string FeedbackProblemPage(Lang lang, std::string_view message);

// The page's language: the "lang" parameter when it is zh, zht or en, else the browser's first
// language (Traditional Chinese for zh-TW, zh-HK, zh-MO and zh-Hant), else English.
Lang PageLanguage(std::string_view langParam, std::string_view acceptLanguage);

enum class PageText { MissingIds, EmptyMessage, MessageTooLong };
std::string PageMessage(PageText text, Lang lang);

// Characters (code points) of UTF-8 text; bytes that start no sequence count one each.
std::size_t CharacterCount(std::string_view text);

}  // namespace server
