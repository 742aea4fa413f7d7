/*
 * Holds the server's messages in three languages and fills in their one placeholder. Text is the
 * way in: it looks up the entry of a TextId, picks the pattern of the language and puts the
 * argument where {0} stands. LangFromCode and LangCode translate between the game's language codes
 * and Lang. There is no changing state, so calls may come in any order.
 */
#include "server/Texts.h"

namespace server {
namespace {

// The views point at string literals, which live as long as the program, so an Entry can be copied
// and returned freely.
struct Entry {
  std::string_view zh, zht, en;
};

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// TextId without a text. Each text holds {0} at most once, because Text replaces only the first.
Entry Lookup(TextId id) {
  switch (id) {
    case TextId::BodyNotForm:
      return {"请求必须是 URL 编码的表单。", "請求必須是 URL 編碼的表單。", "The request must be a URL-encoded form."};
    case TextId::BodyTooLarge:
      return {"请求过大。", "請求過大。", "The request is too large."};
    case TextId::BadEncoding:
      return {"表单的 URL 编码有误。", "表單的 URL 編碼有誤。", "The form is not correctly URL-encoded."};
    case TextId::MissingField:
      return {"请求缺少字段“{0}”。", "請求缺少欄位「{0}」。", "The request has no field \"{0}\"."};
    case TextId::DuplicateField:
      return {"字段“{0}”重复。", "欄位「{0}」重複。", "The field \"{0}\" is given more than once."};
    case TextId::FieldTooLong:
      return {"字段“{0}”过长。", "欄位「{0}」過長。", "The field \"{0}\" is too long."};
    case TextId::ParamsNotJson:
      return {"参数不是有效的 JSON。", "參數不是有效的 JSON。", "The parameters are not valid JSON."};
    case TextId::ParamsNotObject:
      return {"参数必须是 JSON 对象。", "參數必須是 JSON 物件。", "The parameters must be a JSON object."};
    case TextId::UnknownAction:
      return {"未知的操作“{0}”。", "未知的操作「{0}」。", "Unknown action \"{0}\"."};
    case TextId::MissingParam:
      return {"缺少参数“{0}”。", "缺少參數「{0}」。", "The parameter \"{0}\" is missing."};
    case TextId::ParamNotText:
      return {"参数“{0}”必须是文本。", "參數「{0}」必須是文字。", "The parameter \"{0}\" must be text."};
    case TextId::ParamNotInteger:
      return {"参数“{0}”必须是整数。", "參數「{0}」必須是整數。", "The parameter \"{0}\" must be a whole number."};
    case TextId::ParamNotObject:
      return {"参数“{0}”必须是 JSON 对象。", "參數「{0}」必須是 JSON 物件。",
              "The parameter \"{0}\" must be a JSON object."};
    case TextId::ParamNotArray:
      return {"参数“{0}”必须是 JSON 数组。", "參數「{0}」必須是 JSON 陣列。",
              "The parameter \"{0}\" must be a JSON array."};
    case TextId::ParamEmpty:
      return {"参数“{0}”不能为空。", "參數「{0}」不能為空。", "The parameter \"{0}\" must not be empty."};
    case TextId::ParamTooLong:
      return {"参数“{0}”过长。", "參數「{0}」過長。", "The parameter \"{0}\" is too long."};
    case TextId::ParamOutOfRange:
      return {"参数“{0}”超出范围。", "參數「{0}」超出範圍。", "The parameter \"{0}\" is out of range."};
    case TextId::UnknownProduct:
      return {"商品 {0} 不存在。", "商品 {0} 不存在。", "There is no product {0}."};
    case TextId::CodeUnknown:
      return {"兑换码不存在。", "兌換碼不存在。", "This redeem code does not exist."};
    case TextId::CodeExpired:
      return {"兑换码已过期。", "兌換碼已過期。", "This redeem code has expired."};
    case TextId::CodeUsedUp:
      return {"兑换码已被领完。", "兌換碼已被領完。", "This redeem code has been used up."};
    case TextId::CodeAlreadyUsed:
      return {"您已经使用过这个兑换码。", "您已經使用過這個兌換碼。", "You have already used this redeem code."};
    case TextId::CodeNeedsPlayer:
      return {"兑换需要设备标识或账号。", "兌換需要裝置識別碼或帳號。", "Redeeming needs a device id or an account."};
    case TextId::ServerError:
      return {"服务器暂时无法处理请求，请稍后再试。", "伺服器暫時無法處理請求，請稍後再試。",
              "The server could not handle the request; please try again later."};
  }
  // Reached only by a value that is no enumerator; Text then returns an empty string.
  return {"", "", ""};
}

}  // namespace

// The match is exact, including case and underscore: "zh-CN" or "ZH" gives English.
Lang LangFromCode(std::string_view code) {
  // The game sends its language as "zh_CN", "zh_TW" or "en_US"; the short forms are the game's own names.
  if (code == "zh" || code == "zh_CN") return Lang::Zh;
  if (code == "zht" || code == "zh_TW") return Lang::Zht;
  return Lang::En;
}

// Returns the short forms, which LangFromCode accepts, so a Lang survives the way there and back.
std::string_view LangCode(Lang lang) {
  switch (lang) {
    case Lang::Zh: return "zh";
    case Lang::Zht: return "zht";
    case Lang::En: return "en";
  }
  return "en";
}

std::string Text(TextId id, Lang lang, std::string_view arg) {
  const Entry entry = Lookup(id);
  const std::string_view pattern = lang == Lang::Zh ? entry.zh : lang == Lang::Zht ? entry.zht : entry.en;
  std::string text;
  // The place is searched in each pattern because word order differs between languages. In "There
  // is no product {0}." it is 20; with the argument 7, the first 20 bytes, "7" and the tail from
  // 23 give "There is no product 7."
  const std::size_t at = pattern.find("{0}");
  // A pattern without a placeholder ignores `arg`.
  if (at == std::string_view::npos) return std::string(pattern);
  text.reserve(pattern.size() + arg.size());
  text += pattern.substr(0, at);
  // The argument goes in as it is and is not searched again, so a {0} inside it stays as text.
  text += arg;
  text += pattern.substr(at + 3);
  return text;
}

}  // namespace server
