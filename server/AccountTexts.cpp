/*
 * Turns a message id and a language into the UTF-8 text shown to a player. A switch maps the id to
 * a set of three literals, one per language; AccountMessage picks one of them and copies it while
 * putting the caller's argument in place of each {0}. Nothing is cached or shared between calls,
 * so concurrent callers do not affect each other. The argument goes in exactly as given, with no
 * escaping for JSON or HTML, so that remains a matter for whoever embeds the result.
 */
#include "server/AccountTexts.h"

namespace server {
namespace {

// The views point at string literals, which live as long as the program, so an Entry can be copied
// and returned freely. A view on a temporary string would dangle as soon as Lookup returned.
struct Entry {
  std::string_view zh, zht, en;
};

// The switch has no default label, which lets a compiler that warns about unhandled enumerators
// point out a new AccountText without texts. The order inside the braces is simplified,
// traditional, English; swapping two of them still compiles but shows the wrong language.
Entry Lookup(AccountText id) {
  switch (id) {
    case AccountText::NotForm:
      return {"请求必须是 URL 编码的表单。", "請求必須是 URL 編碼的表單。", "The request must be a URL-encoded form."};
    case AccountText::TooLarge:
      return {"请求过大。", "請求過大。", "The request is too large."};
    // Where a text takes an argument, {0} has to stand in each of the three languages. A
    // translation without it would still be sent, just without the field's name.
    case AccountText::FieldMissing:
      return {"请求缺少字段“{0}”。", "請求缺少欄位「{0}」。", "The request has no field \"{0}\"."};
    case AccountText::FieldRepeated:
      return {"字段“{0}”重复。", "欄位「{0}」重複。", "The field \"{0}\" is given more than once."};
    case AccountText::FieldTooLong:
      return {"字段“{0}”过长。", "欄位「{0}」過長。", "The field \"{0}\" is too long."};
    case AccountText::FieldEmpty:
      return {"字段“{0}”不能为空。", "欄位「{0}」不能為空。", "The field \"{0}\" must not be empty."};
    case AccountText::BadUsername:
      return {"该用户名无法使用：须为 1 到 64 个字符，不含控制字符，首尾不能是空格。",
              "此使用者名稱無法使用：須為 1 到 64 個字元，不含控制字元，首尾不能是空格。",
              "This user name cannot be used: 1 to 64 characters, no control characters, no spaces at "
              "either end."};
    case AccountText::BadPassword:
      return {"密码须为 6 到 128 个字节。", "密碼須為 6 到 128 個位元組。", "Passwords are 6 to 128 bytes long."};
    case AccountText::PasswordsDiffer:
      return {"两次输入的新密码不一致。", "兩次輸入的新密碼不一致。", "The two new passwords do not match."};
    case AccountText::WrongCredentials:
      return {"用户名或密码错误。", "使用者名稱或密碼錯誤。", "Wrong user name or password."};
    case AccountText::NameTaken:
      return {"用户名“{0}”已被使用，请换一个。", "使用者名稱「{0}」已被使用，請換一個。",
              "The user name \"{0}\" is taken. Please choose another."};
    // Here {0} is the wait in seconds, already turned into decimal digits by the caller; with "30"
    // the English text reads "try again in 30 seconds".
    case AccountText::TooManyAttempts:
      return {"尝试次数过多，请 {0} 秒后再试。", "嘗試次數過多，請 {0} 秒後再試。",
              "Too many attempts. Please try again in {0} seconds."};
    case AccountText::ServerError:
      return {"服务器暂时无法处理请求，请稍后再试。", "伺服器暫時無法處理請求，請稍後再試。",
              "The server cannot handle the request right now. Please try again later."};
    case AccountText::UserPageTitle:
      return {"我的账号", "我的帳號", "My account"};
    case AccountText::Username:
      return {"用户名", "使用者名稱", "User name"};
    case AccountText::AccountKind:
      return {"账号类型", "帳號類型", "Account"};
    case AccountText::Guest:
      return {"游客账号", "訪客帳號", "Guest"};
    case AccountText::Registered:
      return {"注册账号", "註冊帳號", "Registered"};
    case AccountText::CreatedAt:
      return {"创建时间", "建立時間", "Created"};
    case AccountText::LastLogin:
      return {"上次登录", "上次登入", "Last login"};
    case AccountText::GuestNote:
      return {"这是游客账号：用户名和密码只保存在这台设备的游戏里。请在下方修改密码并记下，以便在其他设备上登录。",
              "這是訪客帳號：使用者名稱和密碼只保存在這台裝置的遊戲裡。請在下方修改密碼並記下，以便在其他裝置上登入。",
              "This is a guest account: its user name and password are kept only in the game on this device. "
              "Change the password below and note it down to log in on another device."};
    case AccountText::ChangePasswordLink:
      return {"修改密码", "修改密碼", "Change the password"};
    case AccountText::LicenseLink:
      return {"用户协议", "使用者協議", "User agreement"};
    case AccountText::BadLink:
      return {"此链接已失效。请在游戏中重新打开用户中心。", "此連結已失效。請在遊戲中重新開啟使用者中心。",
              "This link is no longer valid. Please open the user centre again from the game."};
    case AccountText::PasswordPageTitle:
      return {"修改密码", "修改密碼", "Change your password"};
    case AccountText::PasswordPageIntro:
      return {"输入用户名、当前密码和新密码。修改后所有设备都需要用新密码重新登录。",
              "輸入使用者名稱、目前的密碼和新密碼。修改後所有裝置都需要用新密碼重新登入。",
              "Enter your user name, your current password and a new one. Every device then has to log in "
              "again with the new password."};
    case AccountText::CurrentPassword:
      return {"当前密码", "目前的密碼", "Current password"};
    case AccountText::NewPassword:
      return {"新密码", "新密碼", "New password"};
    case AccountText::RepeatPassword:
      return {"再次输入新密码", "再次輸入新密碼", "New password again"};
    case AccountText::ChangeButton:
      return {"修改", "修改", "Change"};
    case AccountText::ForgotNote:
      return {"忘记了密码？请在游戏的“设置”中打开“意见反馈”，写下您的用户名，客服会帮您重设密码。",
              "忘記了密碼？請在遊戲的「設定」中開啟「意見回饋」，寫下您的使用者名稱，客服會幫您重設密碼。",
              "Forgot your password? Open Feedback in the game's settings and write your user name: our "
              "support team will set a new one for you."};
    case AccountText::PasswordChanged:
      return {"密码已修改。请在游戏中用新密码重新登录。", "密碼已修改。請在遊戲中用新密碼重新登入。",
              "Your password was changed. Please log in again in the game with the new one."};
    case AccountText::LicenseTitle:
      return {"用户协议", "使用者協議", "User agreement"};
    // Adjacent literals are joined by the compiler without a separator, so line breaks in the
    // source mean nothing here. A paragraph ends just where "\n" is written, and a sentence
    // carried over to the next literal needs its own space in English.
    case AccountText::LicenseText:
      return {
          "欢迎使用 Fizz Blast 账号。创建或使用账号即表示您同意本协议。\n"
          "账号用于保存您的游戏身份。请妥善保管用户名和密码，不要告诉他人；因泄露密码造成的损失由您自行承担。\n"
          "我们只保存提供服务所需的信息：用户名、密码的单向加密摘要（不保存密码本身）、设备标识和登录时间。"
          "这些信息不会出售给任何人。\n"
          "请勿用账号从事违法活动、冒充他人或干扰服务。违反本协议的账号可能被停用。\n"
          "服务可能因维护而暂停。我们可能更新本协议，更新后继续使用即表示接受新的协议。",
          "歡迎使用 Fizz Blast 帳號。建立或使用帳號即表示您同意本協議。\n"
          "帳號用於保存您的遊戲身分。請妥善保管使用者名稱和密碼，不要告訴他人；因洩露密碼造成的損失由您自行承擔。\n"
          "我們只保存提供服務所需的資訊：使用者名稱、密碼的單向加密摘要（不保存密碼本身）、裝置識別碼和登入時間。"
          "這些資訊不會出售給任何人。\n"
          "請勿用帳號從事違法活動、冒充他人或干擾服務。違反本協議的帳號可能被停用。\n"
          "服務可能因維護而暫停。我們可能更新本協議，更新後繼續使用即表示接受新的協議。",
          "Welcome to your Fizz Blast account. By creating or using an account you accept this agreement.\n"
          "The account keeps your identity in the game. Keep your user name and password to yourself; what "
          "follows from a password you shared is your responsibility.\n"
          "We keep only what the service needs: your user name, a one-way hash of your password (never the "
          "password itself), your device's identifier and your login times. We sell none of it to anyone.\n"
          "Do not use an account to break the law, to pass yourself off as someone else or to disturb the "
          "service. Accounts that break this agreement may be closed.\n"
          "The service may pause for maintenance. We may update this agreement; using the account after an "
          "update means you accept the new one."};
  }
  // Reached when the value matches no case, for example an integer cast to AccountText. The three
  // views are then empty and AccountMessage returns an empty string.
  return {};
}

}  // namespace

std::string AccountMessage(AccountText id, Lang lang, std::string_view arg) {
  const Entry entry = Lookup(id);
  // English is the fallback: a Lang other than Zh and Zht ends up there.
  const std::string_view format = lang == Lang::Zh ? entry.zh : lang == Lang::Zht ? entry.zht : entry.en;
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Near the end, compare looks at the one or two bytes that are left instead of reading past
    // them, so a lone "{" or "{0" is copied as ordinary text. Searching bytewise is sound in
    // UTF-8, because the byte for "{" does not occur inside a multi-byte character.
    if (format.compare(i, 3, "{0}") == 0) {
      // The inserted argument is not scanned again, so a user name that itself contains {0}
      // appears unchanged and cannot cause endless replacement.
      text += arg;
      // Two here and one from the loop's ++i step over the three bytes of the placeholder.
      i += 2;
    } else {
      text += format[i];
    }
  }
  return text;
}

}  // namespace server
