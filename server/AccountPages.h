#pragma once
// The account service's pages. Everything shown is escaped, so a user name can never become markup, and
// no page ever holds a token or a password.

#include <string>
#include <string_view>

#include "server/Texts.h"
#include "server/store/AccountStore.h"

namespace server {

// The user page: the account's name, kind, creation and last login, and links to the password page
// and the agreement.
std::string UserPageHtml(Lang lang, const store::Account& account);
// The password page: its form, with `error` above it when set, or the confirmation when `changed`.
std::string PasswordPageHtml(Lang lang, std::string_view error, bool changed);
std::string LicensePageHtml(Lang lang);
// A page with only a message.
std::string AccountProblemPage(Lang lang, std::string_view message);

}  // namespace server
