#pragma once
// The account service's texts in the game's three languages: the "msg" of refused requests and the
// words of its pages.

#include <string>
#include <string_view>

#include "server/Texts.h"

namespace server {

enum class AccountText {
  NotForm,          // the body is not a URL-encoded form
  TooLarge,         // the body is too large
  FieldMissing,     // {0} = field
  FieldRepeated,    // {0} = field
  FieldTooLong,     // {0} = field
  FieldEmpty,       // {0} = field
  BadUsername,      // a user name that cannot be registered
  BadPassword,      // a password of the wrong length
  PasswordsDiffer,  // the new password and its repetition
  WrongCredentials,
  NameTaken,        // {0} = user name
  TooManyAttempts,  // {0} = seconds
  ServerError,
  // Pages.
  UserPageTitle,
  Username,
  AccountKind,
  Guest,
  Registered,
  CreatedAt,
  LastLogin,
  GuestNote,
  ChangePasswordLink,
  LicenseLink,
  BadLink,
  PasswordPageTitle,
  PasswordPageIntro,
  CurrentPassword,
  NewPassword,
  RepeatPassword,
  ChangeButton,
  ForgotNote,
  PasswordChanged,
  LicenseTitle,
  LicenseText,  // paragraphs separated by "\n"
};

// The text in that language with {0} replaced by `arg`.
std::string AccountMessage(AccountText id, Lang lang, std::string_view arg = {});

}  // namespace server
