#pragma once
// The game-centre service: one call is an action name and its parameters as JSON text, one answer is a
// JSON object, {"P": payload} on success or {"E": text} for a service error, in the request's language
// ("lang": zh, zht or en; English otherwise).
//
// A request that breaks the call's rules (parameters that are not a JSON object, a missing or mistyped
// parameter, an unknown action) gets an "E" answer and changes nothing. A storage failure gets an "E"
// answer with HTTP status 503: nothing was applied and the client may send it again.
//
// No transport here: the HTTP layer (HttpServer) decodes the form and hands over its two fields.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/Log.h"
#include "server/Texts.h"
#include "server/store/Repository.h"

namespace server {

// Whole seconds since the Unix epoch.
using Clock = std::function<std::int64_t()>;
Clock SystemClock();

// Heartbeat interval answered to an app whose configuration sets no "hbTime".
inline constexpr std::int64_t kDefaultHeartbeatSeconds = 60;

struct Answer {
  int status = 200;
  std::string body;  // the JSON object
  // For the log: the outcome in a few words (never a parameter value).
  std::string note;
};

// A redeem code as players type it, made comparable: surrounding white space removed, a-z upper-cased.
std::string NormalizeRedeemCode(std::string code);

// {"E": text} with HTTP status 200.
Answer ErrorAnswer(TextId id, Lang lang, std::string_view arg = {});

class GameCentre {
 public:
  // The repository, clock and log must outlive the service. Safe to call from several threads at once.
  GameCentre(store::Repository& repository, Clock clock, Log& log);

  Answer Call(std::string_view action, std::string_view params);

 private:
  store::Repository& repository_;
  Clock clock_;
  Log& log_;
};

}  // namespace server
