/*
 * Carries out one operator command on the server's database and prints the result as plain text.
 * The command line is split into words, valued options and flags; the first word selects a command
 * function, which checks its input, calls the repository and writes to the given stream. Mistakes
 * in the command line and commands that cannot be carried out travel as two kinds of exception up
 * to RunAdmin, which turns them into exit status 2 or 1. Input is validated before the write it
 * belongs to, so a usage error leaves the stored data as it was.
 */
#include "server/Admin.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "game/client/json/JWriter.h"
#include "game/client/json/Json.h"
#include "server/Log.h"
#include "server/Passwords.h"
#include "server/store/SqliteRepository.h"

namespace server {

namespace Json = ZynPlugin::Data::Json;

namespace {

// Bounds app ids and configuration keys, counted in bytes although the messages speak of
// characters.
constexpr std::size_t kMaxIdBytes = 128;

// A mistake in the command line: exit status 2 and the usage hint.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A command that could not be carried out: exit status 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Options listed here stand alone; one that is not listed takes the next argument as its value. A
// new flag must be added, or Parse would swallow the word after it.
const std::set<std::string> kFlags = {"--all", "--unanswered", "--logs"};

// The parsed command line. words[0] is the command group and words[1] its verb, with further
// operands such as a code or user name from index 2 on; options and flags keep their leading
// dashes as part of the name.
struct Arguments {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  std::set<std::string> flags;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  // The reference points into the map and is valid only as long as this Arguments object, which
  // RunAdmin keeps for the whole command.
  const std::string& Required(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) throw UsageError("missing " + name);
    return it->second;
  }
  std::optional<std::string> Optional(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
  // The text in what completes the error, so Word(1, "code command (add, list)") also tells the
  // operator which verbs exist.
  const std::string& Word(std::size_t index, const char* what) const {
    if (index >= words.size()) throw UsageError(std::string("missing ") + what);
    return words[index];
  }
};

// Options may stand before, between or after the words. From "code add X --app a --uses 5" come
// the words code, add, X and the options --app = a and --uses = 5.
Arguments Parse(const std::vector<std::string>& args) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A bare "--" is too short to be an option and counts as a word.
    if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
      if (kFlags.count(arg)) {
        parsed.flags.insert(arg);
        continue;
      }
      // The next argument is taken as the value whatever it looks like, so "--order -5" works, and
      // a value that begins with dashes is not mistaken for an option.
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      // emplace leaves an existing entry alone and reports it, which is how a repeated option is
      // noticed instead of one value quietly winning.
      if (!parsed.options.emplace(arg, args[i + 1]).second) throw UsageError(arg + " given twice");
      ++i;
    } else {
      parsed.words.push_back(arg);
    }
  }
  return parsed;
}

// Both bounds are inclusive. The parameter what names the option or operand in the messages.
std::int64_t ParseInteger(const std::string& text, const std::string& what, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up: "12x" stops at the x and is refused, as are leading spaces
  // and a plus sign, which from_chars does not accept. A number too large for 64 bits sets ec and
  // gets the same message.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || text.empty()) {
    throw UsageError(what + " must be a whole number: " + Printable(text, 40));
  }
  if (value < min || value > max) {
    throw UsageError(what + " must be between " + std::to_string(min) + " and " + std::to_string(max));
  }
  return value;
}

double ParsePrice(const std::string& text, const std::string& what) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan". The finiteness test is needed for both, since infinity
  // is not below 0 and a comparison with NaN is false.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || text.empty() || !std::isfinite(value) ||
      value < 0) {
    throw UsageError(what + " must be a price (a number, 0 or more): " + Printable(text, 40));
  }
  return value;
}

// Parser errors become usage errors, so malformed JSON on the command line ends with status 2 like
// other typing mistakes. The returned token is never null.
Json::JTokenPtr ParseJson(const std::string& text, const std::string& what) {
  Json::JTokenPtr token;
  try {
    token = Json::JToken::Parse(text);
  } catch (const Json::JsonException& error) {
    throw UsageError(what + " is not JSON: " + error.what());
  }
  if (!token) throw UsageError(what + " is empty");
  return token;
}

// Writing the parsed token back means that the database gets what the parser understood, not the
// operator's spelling with its spacing.
std::string JsonText(const Json::JToken& token) { return Json::JWriter::Write(token, false); }

// Looks at how the number is held, not just at its value: a number stored as floating point is
// refused. The null check comes first because arrays and objects give no value.
bool IsInteger(const Json::JTokenPtr& token) {
  const Json::JValuePtr value = token->GetValue();
  if (!value || token->Type() != Json::JType::Number) return false;
  const auto scalar = value->Value();
  return std::holds_alternative<std::int32_t>(scalar) || std::holds_alternative<std::int64_t>(scalar);
}

// Goods: [[item type, amount], ...] with whole numbers.
std::string GoodsJson(const std::string& text) {
  const Json::JTokenPtr token = ParseJson(text, "--payload");
  const Json::JArrayPtr goods = token->GetArray();
  if (!goods) throw UsageError("--payload must be an array of [item type, amount]");
  // An empty array passes, as the loop then has nothing to object to; a product may thus carry no
  // goods. RewardsJson, by contrast, asks for at least one entry.
  for (const Json::JTokenPtr& entry : *goods) {
    const Json::JArrayPtr pair = entry->GetArray();
    // The count is tested before the two elements are read, so the order of these conditions
    // matters.
    if (!pair || pair->Count() != 2 || !IsInteger((*pair)[0]) || !IsInteger((*pair)[1])) {
      throw UsageError("--payload must be an array of [item type, amount] with whole numbers, e.g. [[1000,100]]");
    }
  }
  return JsonText(*goods);
}

// Rewards: [[name, amount], ...] with a text name and an amount of at least 1.
std::string RewardsJson(const std::string& text) {
  const Json::JTokenPtr token = ParseJson(text, "--rewards");
  const Json::JArrayPtr rewards = token->GetArray();
  if (!rewards || rewards->Count() == 0) throw UsageError("--rewards must be a non-empty array of [name, amount]");
  for (const Json::JTokenPtr& entry : *rewards) {
    const Json::JArrayPtr pair = entry->GetArray();
    // Unlike goods, the first element is a text and the amount must be positive: ["coin",50]
    // passes, while ["coin",0] and [1000,50] are refused.
    if (!pair || pair->Count() != 2 || !(*pair)[0]->GetString() || !IsInteger((*pair)[1]) ||
        (*pair)[1]->OptLong(0) < 1) {
      throw UsageError("--rewards must be an array of [name, amount >= 1], e.g. [[\"stamina\",2],[\"coin\",50]]");
    }
  }
  return JsonText(*rewards);
}

// Formats in UTC whatever the machine's time zone; 0 gives 1970-01-01T00:00:00Z. gmtime_r fills
// the local variable instead of a buffer shared by the process.
std::string IsoTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// For times that may not have happened yet, such as a delivery or a reading; "-" keeps the field
// in place on the line.
std::string IsoTime(const std::optional<std::int64_t>& seconds) { return seconds ? IsoTime(*seconds) : "-"; }

// Unix seconds, or a UTC time written YYYY-MM-DDTHH:MM:SSZ.
std::int64_t ParseTime(const std::string& text) {
  // Digits alone are seconds, so "2030" means 2030 seconds after the start of 1970 and not the
  // year. A negative number falls through to the date form and is refused there.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    return ParseInteger(text, "--expires", 0, std::numeric_limits<std::int64_t>::max());
  }
  std::tm utc{};
  char zone = 0;
  int consumed = 0;
  // Six numbers and the zone letter make seven conversions; %n is not counted among them. It
  // stores how many characters were read, and comparing that with the length refuses anything
  // after the Z.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                  &utc.tm_min, &utc.tm_sec, &zone, &consumed) != 7 ||
      zone != 'Z' || static_cast<std::size_t>(consumed) != text.size() || utc.tm_mon < 1 || utc.tm_mon > 12 ||
      utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 || utc.tm_sec > 60) {
    throw UsageError("--expires must be Unix seconds or a UTC time like 2030-12-31T23:59:59Z");
  }
  // std::tm counts years from 1900 and months from 0, so 2030-12 becomes 130 and 11. The range
  // checks above rely on the month still being 1 to 12.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  // timegm reads the fields as UTC; mktime would apply the local time zone and shift the expiry by
  // its offset.
  return static_cast<std::int64_t>(timegm(&utc));
}

// An empty result means that the option was not given, since an empty value is refused. The list
// commands build on that and read it as no restriction to one app.
std::string AppOption(const Arguments& args, bool required) {
  const std::optional<std::string> app = args.Optional("--app");
  if (!app) {
    if (required) throw UsageError("missing --app");
    return {};
  }
  if (app->empty() || app->size() > kMaxIdBytes) throw UsageError("--app must be 1 to 128 characters");
  return *app;
}

// For free text that may contain spaces: the quotes show where it begins and ends within a line of
// name=value pairs.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += Printable(text, 500);
  quoted += '"';
  return quoted;
}

std::string Price(double value) { return Json::JWriter::ShortestText(value); }

// Used for the new state and for the replaced one, so that the two lines of an update can be
// compared field by field. payload and info are already JSON and are printed as they are.
std::string Describe(const store::Product& product) {
  return "name=" + Quoted(product.name) + " payload=" + product.payload + " info=" + product.info +
         " usPrice=" + Price(product.usPrice) + " cnPrice=" + Price(product.cnPrice) +
         " order=" + std::to_string(product.order) + " appStoreID=" + Quoted(product.appStoreId) +
         " googlePlayID=" + Quoted(product.googlePlayId);
}

// Name, payload and prices come from the order itself rather than from the catalogue, so the line
// does not depend on what the product looks like now.
std::string Describe(const store::Order& order) {
  return "order " + order.id + " app=" + Printable(order.appId) + " status=" + std::string(store::ToString(order.status)) +
         " udid=" + Printable(order.udid) + " uid=" + Printable(order.uid) + " product=" +
         std::to_string(order.productId) + " name=" + Quoted(order.productName) + " payload=" + order.payload +
         " count=" + std::to_string(order.count) + " usPrice=" + Price(order.usPrice) +
         " cnPrice=" + Price(order.cnPrice) + " payType=" + Printable(order.payType) +
         " created=" + IsoTime(order.createdAt) + " paid=" + IsoTime(order.paidAt) +
         " delivered=" + IsoTime(order.deliveredAt);
}

// The uses are shown as taken out of allowed: used=1/5 leaves four.
std::string Describe(const store::RedeemCode& code) {
  return "code " + Printable(code.code) + " app=" + Printable(code.appId) + " rewards=" + code.rewards +
         " used=" + std::to_string(code.used) + "/" + std::to_string(code.maxUses) +
         " expires=" + IsoTime(code.expiresAt);
}

// Prints the message on one line and its replies indented below it. Both the list and the reply
// command use it, so the operator sees a new reply in its thread.
void PrintFeedback(std::ostream& out, const store::FeedbackMessage& message) {
  out << "feedback " << message.id << " app=" << Printable(message.appId) << " udid=" << Printable(message.udid)
      << " uid=" << Printable(message.uid) << " at=" << IsoTime(message.createdAt)
      << " replies=" << message.replies.size() << " message=" << Quoted(message.text) << "\n";
  for (const store::FeedbackReply& reply : message.replies) {
    out << "  reply " << reply.id << " at=" << IsoTime(reply.createdAt) << " read=" << IsoTime(reply.readAt)
        << " message=" << Quoted(reply.text) << "\n";
  }
}

// 100 rows unless the operator asks for another number. The upper bound of 100000 also makes the
// cast to int lossless.
int Limit(const Arguments& args) {
  const std::optional<std::string> limit = args.Optional("--limit");
  return limit ? static_cast<int>(ParseInteger(*limit, "--limit", 1, 100000)) : 100;
}

// Adds or replaces, lists, or withdraws a product. An id has a meaning only together with its app,
// hence the required --app for add and remove.
void ProductCommand(const Arguments& args, store::Repository& repository, std::ostream& out, std::int64_t now) {
  const std::string& verb = args.Word(1, "product command (add, list, remove)");
  if (verb == "add") {
    store::Product product;
    product.appId = AppOption(args, true);
    // Stored in a 64-bit field but held to the 32-bit range, from -2147483648 to 2147483647.
    // remove applies the same range, so whatever was added can be named again.
    product.id = ParseInteger(args.Required("--id"), "--id", std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max());
    product.name = args.Required("--name");
    if (product.name.empty() || product.name.size() > 256) throw UsageError("--name must be 1 to 256 characters");
    product.payload = GoodsJson(args.Required("--payload"));
    product.usPrice = ParsePrice(args.Required("--usd"), "--usd");
    product.cnPrice = ParsePrice(args.Required("--cny"), "--cny");
    // A given object replaces the default info as a whole; nothing is merged into it. Someone who
    // passes --info therefore has to include the name and the other members themselves.
    if (const auto info = args.Optional("--info")) {
      const Json::JTokenPtr token = ParseJson(*info, "--info");
      if (!token->GetObject()) throw UsageError("--info must be a JSON object");
      product.info = JsonText(*token);
    } else {
      // Without --info a minimal object is made from the product's name, with empty description
      // and image and type 0, so info is a JSON object in both cases.
      auto shown = Json::JObject::New();
      shown->Set("name", product.name);
      shown->Set("desc", "");
      shown->Set("img", "");
      shown->Set("type", 0);
      product.info = JsonText(*shown);
    }
    // When the option is absent the product keeps the default order of store::Product. This also
    // holds for a replacement: the order of the previous version is not carried over.
    if (const auto order = args.Optional("--order")) {
      product.order = ParseInteger(*order, "--order", std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
    }
    product.appStoreId = args.Optional("--appstore").value_or("");
    product.googlePlayId = args.Optional("--googleplay").value_or("");
    // Adding with an existing id replaces that product. The repository returns the former version,
    // which is printed below and is the operator's record of the overwritten values.
    const std::optional<store::Product> previous = repository.UpsertProduct(product, now);
    out << "product " << product.id << " of app " << Printable(product.appId)
        << (previous ? " updated: " : " added: ") << Describe(product) << "\n";
    if (previous) out << "  was: " << Describe(*previous) << (previous->active ? "" : " (not offered)") << "\n";
  } else if (verb == "list") {
    const std::string app = AppOption(args, false);
    // AppOption's empty string is turned into an empty optional here; passed on as it is, it would
    // ask for the products of an app with an empty id.
    const auto products =
        repository.Products(app.empty() ? std::nullopt : std::optional<std::string>(app), args.flags.count("--all"));
    for (const store::Product& product : products) {
      out << "product " << product.id << " app=" << Printable(product.appId) << " " << Describe(product)
          << (product.active ? "" : " offered=no") << "\n";
    }
    out << products.size() << " products\n";
  } else if (verb == "remove") {
    const std::string app = AppOption(args, true);
    const std::int64_t id = ParseInteger(args.Required("--id"), "--id", std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
    // Naming a product that is not offered is a Failure and not a usage error: the command was
    // well formed, so the usage text would not help.
    if (!repository.RemoveProduct(app, id, now)) {
      throw Failure("app " + Printable(app) + " offers no product " + std::to_string(id));
    }
    out << "product " << id << " of app " << Printable(app) << " removed from the catalogue (its orders are kept)\n";
  } else {
    throw UsageError("unknown product command: " + Printable(verb, 40));
  }
}

// Adds a redeem code or lists the codes. The same code may exist in several apps, which is why the
// refusal of a duplicate names the app.
void CodeCommand(const Arguments& args, store::Repository& repository, std::ostream& out, std::int64_t now) {
  const std::string& verb = args.Word(1, "code command (add, list)");
  if (verb == "add") {
    store::RedeemCode code;
    // Normalized before the length check, so the limit applies to the form that is stored. The
    // confirmation also prints this form, which may differ from what was typed.
    code.code = NormalizeRedeemCode(args.Word(2, "the code"));
    if (code.code.empty() || code.code.size() > 64) throw UsageError("the code must be 1 to 64 characters");
    code.appId = AppOption(args, true);
    code.rewards = RewardsJson(args.Required("--rewards"));
    // From 1 up, so a code cannot be created already used up. Without the option the default of
    // store::RedeemCode stays.
    if (const auto uses = args.Optional("--uses")) {
      code.maxUses = ParseInteger(*uses, "--uses", 1, std::numeric_limits<std::int64_t>::max());
    }
    // Left empty without the option, which is printed as expires=-. A time in the past is accepted
    // here.
    if (const auto expires = args.Optional("--expires")) code.expiresAt = ParseTime(*expires);
    code.createdAt = now;
    if (!repository.AddCode(code)) {
      throw Failure("app " + Printable(code.appId) + " already has the code " + Printable(code.code));
    }
    out << "added " << Describe(code) << "\n";
  } else if (verb == "list") {
    const std::string app = AppOption(args, false);
    const auto codes = repository.ListCodes(app.empty() ? std::nullopt : std::optional<std::string>(app));
    for (const store::RedeemCode& code : codes) out << Describe(code) << "\n";
    out << codes.size() << " codes\n";
  } else {
    throw UsageError("unknown code command: " + Printable(verb, 40));
  }
}

// Sets, removes or lists the remote configuration values of one app. Each verb needs --app, list
// included, so there is no view across apps.
void ConfigCommand(const Arguments& args, store::Repository& repository, std::ostream& out, std::int64_t now) {
  const std::string& verb = args.Word(1, "config command (set, unset, list)");
  const std::string app = AppOption(args, true);
  if (verb == "set") {
    const std::string& key = args.Word(2, "the key");
    if (key.empty() || key.size() > kMaxIdBytes) throw UsageError("the key must be 1 to 128 characters");
    // The value must be JSON: a text needs its own double quotes inside the shell's quoting, as in
    // '"abc"', while 30, true and {"a":1} can do without them.
    const Json::JTokenPtr value = ParseJson(args.Word(3, "the JSON value"), "the value");
    // The one key with a rule of its own. The integer test comes first, so OptLong is asked only
    // for a whole number; 0 passes and -1 does not.
    if (key == "hbTime" && (!IsInteger(value) || value->OptLong(-1) < 0)) {
      throw UsageError("hbTime is the heartbeat interval: whole seconds, 0 or more (0 = no heartbeat)");
    }
    const std::string json = JsonText(*value);
    // The former value is printed with the new one, so a mistaken change can be undone by setting
    // it again.
    const std::optional<std::string> previous = repository.SetConfig(app, key, json, now);
    out << "config " << Printable(key) << " of app " << Printable(app) << " set to " << json << " (was "
        << (previous ? *previous : std::string("unset")) << ")\n";
  } else if (verb == "unset") {
    const std::string& key = args.Word(2, "the key");
    const std::optional<std::string> previous = repository.UnsetConfig(app, key);
    // Removing a key that is not set ends with status 1, which shows a misspelt key instead of
    // reporting success.
    if (!previous) throw Failure("app " + Printable(app) + " has no config " + Printable(key));
    out << "config " << Printable(key) << " of app " << Printable(app) << " unset (was " << *previous << ")\n";
  } else if (verb == "list") {
    const auto entries = repository.Config(app);
    for (const store::ConfigEntry& entry : entries) {
      out << "config " << Printable(entry.key) << " = " << entry.json << " updated=" << IsoTime(entry.updatedAt)
          << "\n";
    }
    out << entries.size() << " keys\n";
  } else {
    throw UsageError("unknown config command: " + Printable(verb, 40));
  }
}

// Lists orders, narrowed by the given options. It changes nothing and needs no current time. The
// word "list" may be left out, since there is no other verb.
void OrdersCommand(const Arguments& args, store::Repository& repository, std::ostream& out) {
  if (args.words.size() > 1 && args.words[1] != "list") throw UsageError("unknown orders command");
  store::OrderFilter filter;
  const std::string app = AppOption(args, false);
  if (!app.empty()) filter.appId = app;
  if (const auto status = args.Optional("--status")) {
    filter.status = store::OrderStatusFromString(*status);
    // An unknown status leaves the filter empty, just as if --status had not been given. Without
    // this check a typing mistake would widen the list instead of being reported.
    if (!filter.status) throw UsageError("--status must be pending, paid or delivered");
  }
  filter.udid = args.Optional("--udid");
  filter.limit = Limit(args);
  const auto orders = repository.ListOrders(filter);
  for (const store::Order& order : orders) out << Describe(order) << "\n";
  out << orders.size() << " orders\n";
}

// Lists sessions the way OrdersCommand lists orders, with an optional "list" and the same default
// limit.
void SessionsCommand(const Arguments& args, store::Repository& repository, std::ostream& out) {
  if (args.words.size() > 1 && args.words[1] != "list") throw UsageError("unknown sessions command");
  store::SessionFilter filter;
  const std::string app = AppOption(args, false);
  if (!app.empty()) filter.appId = app;
  filter.udid = args.Optional("--udid");
  filter.limit = Limit(args);
  const auto sessions = repository.ListSessions(filter);
  // The client details of a session may be absent and then print as "-", so each line has the same
  // fields in the same order.
  const auto opt = [](const std::optional<std::string>& text) { return text ? Printable(*text) : std::string("-"); };
  for (const store::SessionRow& row : sessions) {
    out << "session " << Printable(row.sessionId) << " app=" << opt(row.appId) << " udid=" << opt(row.udid)
        << " pkgType=" << opt(row.pkgType) << " pkgVersion=" << opt(row.pkgVersion) << " uid=" << opt(row.uid)
        << " opened=" << IsoTime(row.openedAt) << " closed=" << IsoTime(row.closedAt)
        << " alive=" << IsoTime(row.lastAlive) << " beats=" << row.beats << " entries=" << row.entries << "\n";
    // The log is fetched with a separate query for each session, and only on request; with a high
    // --limit that means many queries.
    if (args.flags.count("--logs")) {
      for (const store::LogEntry& entry : repository.SessionLog(row.sessionId)) {
        out << "  " << Printable(entry.type) << " time=" << IsoTime(entry.time) << " " << Printable(entry.json, 500)
            << "\n";
      }
    }
  }
  out << sessions.size() << " sessions\n";
}

// Lists the players' messages or adds a reply to one. A reply is addressed by the id that the list
// prints, which needs no --app.
void FeedbackCommand(const Arguments& args, store::Repository& repository, std::ostream& out, std::int64_t now) {
  const std::string& verb = args.Word(1, "feedback command (list, reply)");
  if (verb == "list") {
    store::FeedbackFilter filter;
    const std::string app = AppOption(args, false);
    if (!app.empty()) filter.appId = app;
    filter.unansweredOnly = args.flags.count("--unanswered") != 0;
    filter.limit = Limit(args);
    const auto messages = repository.ListFeedback(filter);
    for (const store::FeedbackMessage& message : messages) PrintFeedback(out, message);
    out << messages.size() << " messages\n";
  } else if (verb == "reply") {
    const std::int64_t id = ParseInteger(args.Word(2, "the feedback id"), "the feedback id", 1,
                                         std::numeric_limits<std::int64_t>::max());
    const std::string& text = args.Word(3, "the reply text");
    // Finds nothing in an empty text as well as in one made of blanks, so both are refused before
    // the player could be notified of an empty answer.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw UsageError("the reply is empty");
    // Returns the message with its replies, so the thread printed below already contains the new
    // one; an empty result means that no message has this id.
    const std::optional<store::FeedbackMessage> message = repository.Reply(id, text, now);
    if (!message) throw Failure("there is no feedback " + std::to_string(id));
    out << "reply added to feedback " << id << "; the player sees a red point until reading it\n";
    PrintFeedback(out, *message);
  } else {
    throw UsageError("unknown feedback command: " + Printable(verb, 40));
  }
}

// Written to stay free of secrets: the account's password hash is in the row but is left out here.
std::string Describe(const store::AccountRow& row) {
  const store::Account& account = row.account;
  return "account " + account.openId + " user=" + Quoted(account.username) +
         " kind=" + (account.visitor ? "guest" : "registered") + " app=" + Printable(account.appId) +
         " device=" + Printable(account.device) + " created=" + IsoTime(account.createdAt) +
         " lastLogin=" + IsoTime(account.lastLoginAt) + " sessions=" + std::to_string(row.activeTokens);
}

// Without a verb it lists, unlike the product and code commands, where a missing verb is an error.
// The verbs that change something always have to be written out.
void AccountsCommand(const Arguments& args, store::Repository& repository, std::ostream& out, std::int64_t now) {
  const std::string verb = args.words.size() > 1 ? args.words[1] : "list";
  if (verb == "list") {
    store::AccountFilter filter;
    const std::string app = AppOption(args, false);
    if (!app.empty()) filter.appId = app;
    filter.username = args.Optional("--user");
    filter.limit = Limit(args);
    const auto rows = repository.ListAccounts(filter, now);
    for (const store::AccountRow& row : rows) out << Describe(row) << "\n";
    out << rows.size() << " accounts\n";
  } else if (verb == "revoke") {
    // Tested before the name is read, so --all wins even when a user name is given as well:
    // "accounts revoke bob --all" ends the sessions of everyone.
    if (args.flags.count("--all")) {
      const int revoked = repository.RevokeAllTokens(now);
      out << "ended " << revoked << " sessions of every account\n";
      return;
    }
    const std::string& user = args.Word(2, "the user name (or --all)");
    // An empty result means no such account, while 0 means an account without sessions; the latter
    // is a success and prints "ended 0 sessions".
    const std::optional<int> revoked = repository.RevokeTokens(user, now);
    if (!revoked) throw Failure("there is no account " + Quoted(user));
    out << "ended " << *revoked << " sessions of " << Quoted(user) << "\n";
  } else if (verb == "reset-password") {
    const std::string& user = args.Word(2, "the user name");
    // Looked up before a password is made, because the update below goes by the account's id. The
    // password's alphabet leaves out I, O, l, o, 0 and 1, which are easily confused when read out
    // or copied by hand.
    const std::optional<store::Account> account = repository.FindAccount(user);
    if (!account) throw Failure("there is no account " + Quoted(user));
    // Shown once, here, for support to hand to the player; only its hash is stored.
    const std::string password = RandomText(12, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    // One hash is made, hence a limit of one at a time. The default cost is used, as this command
    // does not see the server's options; the next login can replace the hash if the server asks
    // for another cost.
    PasswordHasher hasher(PasswordCost{}, 1);
    // The true ends the account's sessions, so a device logged in with the old password cannot
    // simply carry on.
    repository.SetPasswordHash(account->id, hasher.Hash(password), true, now);
    out << "new password of " << Quoted(account->username) << ": " << password
        << "\n(every session of the account ended; the player logs in with it and changes it)\n";
  } else if (verb == "close") {
    const std::optional<std::string> message = args.Optional("--msg");
    // ClosedAnswer tests whether "closed" exists, so the "1" carries no meaning. Reopening must
    // remove the setting; storing "0" would leave the service closed.
    repository.SetAccountSetting("closed", "1", now);
    // Also written when --msg is absent: the empty optional clears a message from an earlier
    // closing, which would otherwise be shown again.
    repository.SetAccountSetting("closed-msg", message, now);
    out << "account service closed: logins, guests and registrations answer code 1"
        << (message ? " with the message " + Quoted(*message) : std::string(" without a message")) << "\n";
  } else if (verb == "open") {
    // Returns the former value, which tells whether the service was closed at all. Opening an open
    // service is harmless and just adds a remark to the output.
    const std::optional<std::string> was = repository.SetAccountSetting("closed", std::nullopt, now);
    repository.SetAccountSetting("closed-msg", std::nullopt, now);
    out << "account service open" << (was ? "" : " (it was not closed)") << "\n";
  } else {
    throw UsageError("unknown accounts command: " + Printable(verb, 40));
  }
}

// The game's names of the events that start and win a level.
constexpr const char* kLevelStartEvent = "开局";
// These names are compared with event ids recorded from the game, so they are data and must not be
// translated. AdminUsage repeats both in its text, which has to follow a change here.
constexpr const char* kLevelWinEvent = "过关";

// Takes days since 1970-01-01 and keeps the first ten characters of the time: day 1 becomes 86400
// seconds and prints as 1970-01-02.
std::string Day(std::int64_t day) { return IsoTime(day * 86400).substr(0, 10); }

// 45s, 5m 20s, 2h 05m.
std::string Duration(double seconds) {
  // Rounded before the unit is chosen, so 59.6 seconds become 60 and print as "1m 00s" rather than
  // "60s".
  const auto whole = static_cast<std::int64_t>(std::llround(seconds));
  char text[32] = {};
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%llds", static_cast<long long>(whole));
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lldm %02llds", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  } else {
    // From an hour on the seconds are cut off, not rounded: 7499 seconds are 2h 04m, although one
    // second more would make it 2h 05m.
    std::snprintf(text, sizeof text, "%lldh %02lldm", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole % 3600 / 60));
  }
  return text;
}

// Pads on the left, so numbers line up at their last digit. A text that is too long is kept whole
// and pushes the rest of its line to the right, as a cut number would mislead.
std::string Column(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Works out the period and event names, lets the repository do the counting, and prints one table
// per day and one per level.
void StatsCommand(const Arguments& args, store::Repository& repository, std::ostream& out, std::int64_t now) {
  if (args.words.size() > 1) throw UsageError("stats takes no further words");
  store::StatsFilter filter;
  const std::string app = AppOption(args, false);
  if (!app.empty()) filter.appId = app;
  const std::int64_t days = args.Has("--days") ? ParseInteger(args.Required("--days"), "--days", 1, 3650) : 14;
  // The day number of now. Integer division rounds toward zero, so a time before 1970 needs one
  // less: -1 / 86400 is 0, but that second belongs to day -1.
  const std::int64_t today = now / 86400 - (now % 86400 < 0 ? 1 : 0);
  // The period includes today. With 14 days and today = 20000 it starts at day 20000 - 14 + 1 =
  // 19987 and runs to the beginning of day 20001.
  filter.from = (today - days + 1) * 86400;
  filter.to = (today + 1) * 86400;
  filter.startEvent = args.Optional("--start-event").value_or(kLevelStartEvent);
  filter.winEvent = args.Optional("--win-event").value_or(kLevelWinEvent);
  // Checks both names in one go, whether given or default; pointers avoid copying the strings. An
  // empty name given on the command line is refused here.
  for (const std::string* id : {&filter.startEvent, &filter.winEvent}) {
    if (id->empty() || id->size() > 64) throw UsageError("an event id must be 1 to 64 bytes");
  }
  const store::AnalyticsStats stats = repository.Stats(filter);

  out << "analytics of " << (app.empty() ? std::string("every app") : "app " + Printable(app)) << ", UTC days "
      << Day(today - days + 1) << " to " << Day(today) << "\n";
  // The first column is padded to the ten characters of a date. The widths 10, 10 and 17 are
  // repeated in the rows below and have to be changed together.
  out << "day       " << Column("players", 10) << Column("sessions", 10) << Column("average session", 17) << "\n";
  for (const store::DayStats& day : stats.days) {
    // Only ended sessions have a length, so a day on which none has ended shows "-" instead of a
    // misleading average of 0s.
    out << Day(day.day) << Column(std::to_string(day.players), 10) << Column(std::to_string(day.sessions), 10)
        << Column(day.endedSessions > 0 ? Duration(day.averageSeconds) : "-", 17) << "\n";
  }
  if (stats.days.empty()) out << "(no sessions)\n";
  out << Column("level", 5) << Column("starts", 10) << Column("wins", 10) << Column("win rate", 10) << "\n";
  for (const store::LevelStats& level : stats.levels) {
    std::string rate = "-";
    // Guards the division: a level with wins but no recorded starts keeps "-". Otherwise 3 wins in
    // 8 starts are 37.5 and print as 38%.
    if (level.starts > 0) {
      const double share = 100.0 * static_cast<double>(level.wins) / static_cast<double>(level.starts);
      rate = std::to_string(std::llround(share)) + "%";
    }
    out << Column(std::to_string(level.level), 5) << Column(std::to_string(level.starts), 10)
        << Column(std::to_string(level.wins), 10) << Column(rate, 10) << "\n";
  }
  if (stats.levels.empty()) out << "(no level starts or wins)\n";
}

}  // namespace

// Printed after each usage error. The text is fixed and not derived from the parser, so a new
// command or option has to be added here by hand.
const char* AdminUsage() {
  return R"(usage: fizzblast-server admin --db PATH COMMAND
  product add --app APP --id N --name NAME --payload GOODS --usd PRICE --cny PRICE
              [--info JSON] [--order N] [--appstore ID] [--googleplay ID]
                                     add a product, or replace the one with that id
  product list [--app APP] [--all]   the catalogue (--all: also products no longer offered)
  product remove --app APP --id N    stop offering a product
  code add CODE --app APP --rewards JSON [--uses N] [--expires TIME]
                                     a redeem code: rewards [["stamina",2],["coin",50]], N uses
                                     (default 1), unusable from TIME (Unix seconds or 2030-12-31T23:59:59Z)
  code list [--app APP]
  config set KEY JSON --app APP      a remote configuration value ("hbTime": heartbeat seconds)
  config unset KEY --app APP
  config list --app APP
  orders [--app APP] [--status pending|paid|delivered] [--udid UDID] [--limit N]
  sessions [--app APP] [--udid UDID] [--limit N] [--logs]
  feedback list [--app APP] [--unanswered] [--limit N]
  feedback reply ID TEXT
  accounts list [--app APP] [--user NAME] [--limit N]
                                     the players' accounts (never their passwords or tokens)
  accounts revoke NAME | --all       end the sessions of an account (or of every account)
  accounts reset-password NAME       a new random password, printed once; ends the sessions
  accounts close [--msg TEXT]        logins, guests and registrations answer code 1 (with TEXT)
  accounts open
  stats [--app APP] [--days N] [--start-event ID] [--win-event ID]
                                     players, sessions and average session length per UTC day, and
                                     starts and wins per level, of the last N days (default 14); a level
                                     start and a win are the events "开局" and "过关" unless named
)";
}

// Runs a single command and returns the exit status for the process: 0 for success, 1 for a
// failure, 2 for a mistake in the command line. Exceptions derived from std::exception do not
// leave it.
int RunAdmin(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err, Clock clock) {
  try {
    const Arguments args = Parse(argv);
    const std::string& db = args.Required("--db");
    const std::string& group = args.Word(0, "command");
    static const std::set<std::string> kGroups = {"product",  "code",     "config",   "orders",
                                                  "sessions", "feedback", "accounts", "stats"};
    // Checked before the repository is constructed, so a mistyped command does not open the
    // database.
    if (!kGroups.count(group)) throw UsageError("unknown command: " + Printable(group, 40));
    store::SqliteRepository repository(db);
    // Read once, so that all changes made by one command carry the same time, for example the two
    // settings written by "accounts close".
    const std::int64_t now = clock();
    // At most one of these lines runs, as they compare the same unchanged word. A new group needs
    // both an entry in kGroups and a line here; with the entry alone it would do nothing and still
    // return 0.
    if (group == "product") ProductCommand(args, repository, out, now);
    if (group == "code") CodeCommand(args, repository, out, now);
    if (group == "config") ConfigCommand(args, repository, out, now);
    if (group == "orders") OrdersCommand(args, repository, out);
    if (group == "sessions") SessionsCommand(args, repository, out);
    if (group == "feedback") FeedbackCommand(args, repository, out, now);
    if (group == "accounts") AccountsCommand(args, repository, out, now);
    if (group == "stats") StatsCommand(args, repository, out, now);
    return 0;
  } catch (const UsageError& error) {
    // UsageError is itself a std::exception, so its handler has to stand before the general one;
    // in the other order mistakes would return 1 without the usage text.
    err << "fizzblast-server admin: " << error.what() << "\n" << AdminUsage();
    return 2;
  } catch (const std::exception& error) {
    // Gets the Failure exceptions along with errors from opening or using the database. The usage
    // text is left out, as it would bury the actual reason.
    err << "fizzblast-server admin: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace server
