/*
 * Turns HTTP requests into calls on the game centre, update, account and analytics services and
 * the repository, and turns their results into responses. The constructor sets up cpp-httplib and
 * registers the routes; Bind then opens the port, Serve runs the accept loop and Stop ends it, the
 * last two meeting through three atomic flags. A POST handler registered here reads its body
 * through ReadBody under a byte limit, parses it as a form, checks the fields, and only then calls
 * a service or the repository. Handlers run on pool threads, so they share the members of
 * HttpServer and keep the state of a request in locals.
 */
#include "server/HttpServer.h"

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "server/AccountRoutes.h"
#include "server/FeedbackPage.h"
#include "server/Form.h"

namespace server {
namespace {

namespace Json = ZynPlugin::Data::Json;

// Compared with the decoded value of "A": 128 bytes pass, 129 are answered with FieldTooLong.
constexpr std::size_t kMaxActionBytes = 128;
// Counts bytes, not characters, for appId, udid, uid, orderId and transactionId: 43 characters of
// 3 bytes make 129 and are refused.
constexpr std::size_t kMaxIdBytes = 128;
// The feedback form: 2000 characters of up to 4 bytes, URL-encoded three times over, and the ids.
constexpr std::size_t kMaxFeedbackBodyBytes = 64 * 1024;

// What is still read of a body once it is known to be too large.
constexpr std::size_t kDrainBytes = 8 * 1024 * 1024;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";

// After ReadBody, `ok` and `tooLarge` are never both true. Both false means the body was cut off
// or could not be read; `data` may then hold a part of it, so callers look at `ok` first.
struct Body {
  bool ok = false;
  bool tooLarge = false;
  std::string data;
};

// Reads the whole body, at most `limit` decoded bytes. A multipart body is read and dropped (no route
// takes one); its size still counts.
Body ReadBody(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader,
              std::size_t limit) {
  Body body;
  std::size_t total = 0;
  // Called once per decoded piece. Returning false ends the reading and makes `reader` return
  // false.
  const auto receive = [&](const char* data, std::size_t length, bool keep) {
    total += length;
    if (total > limit) {
      // Past the limit the rest is read and dropped, up to a bound, so that a client still sending
      // (a chunked body has no length to refuse up front) gets its 413 instead of a reset connection.
      body.tooLarge = true;
      // Gives up what was gathered; later pieces return before the append below, so `data` never
      // holds more than `limit` bytes.
      body.data.clear();
      // With a limit of 2 MiB, pieces are accepted until the total passes 10 MiB; the piece that
      // crosses that mark ends the reading.
      return total <= limit + kDrainBytes;
    }
    if (keep) body.data.append(data, length);
    return true;
  };
  // For multipart, cpp-httplib's reader needs a second callback for the part headers. Such a body
  // can end with `ok` true and `data` empty.
  if (request.is_multipart_form_data()) {
    body.ok = reader([](const httplib::MultipartFormData&) { return true; },
                     [&](const char* data, std::size_t length) { return receive(data, length, false); });
  } else {
    body.ok = reader([&](const char* data, std::size_t length) { return receive(data, length, true); });
  }
  // A Content-Length above the server's payload limit is refused by cpp-httplib before any byte is read.
  if (!body.ok && response.status == 413) body.tooLarge = true;
  // A drained body can still be read to its end: 3 MiB against a limit of 2 MiB leaves `reader`
  // returning true, so `ok` has to be taken back here.
  if (body.tooLarge) body.ok = false;
  return body;
}

// The first value of a form field, and how many times it came.
struct Field {
  // Points into the searched FormFields, so it is valid only while that object lives unchanged;
  // null when the field is absent.
  const std::string* value = nullptr;
  int count = 0;
};

// Goes on after the first match so that callers can refuse duplicates: "A=1&A=2" gives the value
// "1" and the count 2. Names are compared case-sensitively.
Field FindField(const FormFields& fields, std::string_view name) {
  Field field;
  for (const auto& [key, value] : fields) {
    if (key != name) continue;
    if (!field.value) field.value = &value;
    ++field.count;
  }
  return field;
}

// A missing field and an empty one both come back as an empty string, so callers need a single
// empty() test. Of repeated fields the first one counts, without an error.
std::string FieldOr(const FormFields& fields, std::string_view name) {
  const Field field = FindField(fields, name);
  return field.value ? *field.value : std::string();
}

// Called first in both feedback handlers, so that their error pages and the redirect carry these
// headers as well as the normal page.
void SecurityHeaders(httplib::Response& response) {
  // Everything not named is blocked, scripts and images included. Inline styles and posting the
  // form back to this server are the exceptions; a page that needs more has to widen this policy
  // too.
  response.set_header("Content-Security-Policy",
                      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
  response.set_header("X-Content-Type-Options", "nosniff");
  // The page's address holds udid and uid in its query; this keeps the browser from passing them
  // on in a Referer header.
  response.set_header("Referrer-Policy", "no-referrer");
  response.set_header("Cache-Control", "no-store");
}

// A body that was cut off or too large may leave bytes on the connection: never read them as a request.
void Refuse(httplib::Response& response, const Body& body, std::string content, const char* type) {
  // Replaces whatever status an ErrorAnswer carries, which is why callers log response.status, not
  // answer.status, after a refusal.
  response.status = body.tooLarge ? 413 : 400;
  response.set_header("Connection", "close");
  response.set_content(std::move(content), type);
}

// Built as a JSON object, not by joining strings, so that quotes or backslashes in `text` are
// escaped by the serializer.
std::string JsonError(std::string_view text) {
  auto object = Json::JObject::New();
  object->Set("error", text);
  return object->ToString();
}

// cpp-httplib listens with a backlog of 5 (fixed when the library was built): a burst of new
// connections overflows it and the kernel drops them, to be retried a second or more later. Asking
// listen() again on the bound socket raises the backlog.
class Listener : public httplib::Server {
 public:
  // Needs a socket that is already bound, so Bind calls it last. The subclass exists because
  // svr_sock_ is a protected member of httplib::Server. The kernel may cap the value at its own
  // limit.
  void RaiseBacklog(int backlog) { ::listen(svr_sock_, backlog); }
};

// A Host header fit to be put in an address: a name or address and a port, nothing else.
bool IsHostText(std::string_view host) {
  // An absent Host header arrives as an empty string and fails here, which sends the update check
  // to its fallback address. "game.local:8080" passes; "a/b" and "user@host" do not, since '/' and
  // '@' are outside the set.
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

// std::from_chars skips no spaces and takes no '+', and reports overflow as an error. "12x" stops
// at the 'x', so the pointer test fails, though `value` is 12 by then: use it only after true.
bool ParseWhole(const std::string& text, std::int64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// The steady clock keeps durations right when the system time is changed during a request.
double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// The services are given the members, not the parameters, because `options` and `clock` have been
// moved from by then. This relies on the header declaring options_, repository_, clock_ and log_
// before the services.
HttpServer::HttpServer(HttpOptions options, store::Repository& repository, Clock clock, Log& log)
    : options_(std::move(options)),
      repository_(repository),
      clock_(std::move(clock)),
      log_(log),
      centre_(repository_, clock_, log_),
      update_(repository_, log_),
      accounts_(repository_, clock_, log_, options_.accounts),
      analytics_(repository_, clock_, log_),
      http_(std::make_unique<Listener>()) {
  // A negative count cast to std::size_t would become a huge pool, so zero and below give one
  // thread.
  const int threads = options_.threads > 0 ? options_.threads : 1;
  // Runs when listening starts, after this constructor has returned, hence the copy of `threads`.
  // cpp-httplib owns the pool and deletes it.
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  // Applies to all routes; those with a smaller limit, such as the 64 KiB of the feedback form,
  // enforce it in ReadBody.
  http_->set_payload_max_length(options_.maxBodyBytes);
  http_->set_keep_alive_timeout(options_.keepAliveSeconds);
  http_->set_keep_alive_max_count(1000);
  http_->set_tcp_nodelay(true);
  // cpp-httplib's default is SO_REUSEPORT, which lets a second server bind the same port and silently
  // take half the traffic (to another database). SO_REUSEADDR only allows a quick restart.
  http_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Receives what a handler lets escape. The client is told only "internal error", while the
  // exception's text goes to the log.
  http_->set_exception_handler([this](const httplib::Request& request, httplib::Response& response,
                                      std::exception_ptr failure) {
    std::string what = "unknown error";
    try {
      // Rethrowing is the way to look inside an exception_ptr. Something not derived from
      // std::exception keeps the text "unknown error".
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      what = error.what();
    } catch (...) {
    }
    log_.Error(request.method + " " + Printable(request.path, 100) + " failed: " + what);
    response.status = 500;
    response.set_content(JsonError("internal error"), kJson);
  });
  // Comes last because the handlers capture `this` and use members that must be set up by then.
  Routes();
}

// Stop asks the accept loop to end but does not wait for Serve to return, so a thread running
// Serve has to be joined before the object is destroyed.
HttpServer::~HttpServer() { Stop(); }

int HttpServer::Bind() {
  // A client that hangs up while its answer is being written must not end the whole process.
  signal(SIGPIPE, SIG_IGN);
  int port = options_.port;
  // The library's two calls report failure differently, one with a negative port and one with
  // false; both become -1 here for the single check below.
  if (port == 0) {
    port = http_->bind_to_any_port(options_.listen);
  } else if (!http_->bind_to_port(options_.listen, port)) {
    port = -1;
  }
  if (port < 0) {
    throw std::runtime_error("cannot listen on " + options_.listen + " port " + std::to_string(options_.port));
  }
  // The cast holds because the constructor always creates a Listener. It must follow the bind,
  // which creates the socket.
  static_cast<Listener&>(*http_).RaiseBacklog(1024);
  // Kept for the fallback address of the update check, because options_.port may be 0. It is
  // written before Serve starts any handler, so handlers read it without a lock.
  port_ = port;
  if (options_.sandboxPay) {
    log_.Warn("sandbox payments are on: anyone who reaches this port can mark orders paid (POST /sandbox/pay)");
  }
  return port;
}

void HttpServer::Serve() {
  // Entering before looking at the stop request, while Stop does the opposite: one of the two sees
  // the other, so a Stop that comes before the accept loop runs is never lost.
  serving_ = true;
  if (!stopRequested_) http_->listen_after_bind();
  // Set even when the loop was skipped or ended at once; without it a Stop waiting for
  // is_running() would wait forever.
  finished_ = true;
}

void HttpServer::Stop() {
  // This store has to come before the read of serving_, with the default sequentially consistent
  // order on both sides; swapped or weakened, Serve and Stop could miss each other. The flag is
  // never cleared, so a later Serve returns without serving.
  stopRequested_ = true;
  // Serve has not been entered yet and will find the stop request when it is.
  if (!serving_) return;
  // cpp-httplib's stop does nothing until its accept loop has started.
  while (!finished_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http_->stop();
}

// A pattern has to match the whole path, so "/api" does not catch "/api/update/check". The POST
// handlers take a ContentReader, which leaves reading the body to them and lets each set its own
// limit.
void HttpServer::Routes() {
  http_->Post("/api", [this](const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& reader) {
    const auto started = std::chrono::steady_clock::now();
    const Body body = ReadBody(request, response, reader, options_.maxBodyBytes);
    // Stays "-" in the log line when the request fails before its action is accepted.
    std::string action = "-";
    Answer answer;
    if (!body.ok) {
      // A body that is not too large but still not ok was cut off or unreadable, and is reported
      // as BadEncoding.
      answer = ErrorAnswer(body.tooLarge ? TextId::BodyTooLarge : TextId::BadEncoding, Lang::En);
      Refuse(response, body, answer.body, kJson);
      log_.Info("POST /api " + std::to_string(response.status) + " " + answer.note);
      return;
    }
    // Called on the spot: a return inside leaves only the checks, so each outcome still reaches
    // the response and log code below.
    [&] {
      if (!IsFormContentType(request.get_header_value("Content-Type"))) {
        answer = ErrorAnswer(TextId::BodyNotForm, Lang::En);
        return;
      }
      const std::optional<FormFields> fields = ParseForm(body.data);
      if (!fields) {
        answer = ErrorAnswer(TextId::BadEncoding, Lang::En);
        return;
      }
      // Both results point into `fields`, which therefore has to stay alive until centre_.Call
      // returns.
      const Field a = FindField(*fields, "A");
      const Field p = FindField(*fields, "P");
      // "A" is checked completely before "P", so a form with neither names "A" in its error.
      // Within a field, a duplicate is reported before a length.
      for (const auto& [name, field, limit] :
           {std::tuple{"A", a, kMaxActionBytes}, std::tuple{"P", p, options_.maxParamsBytes}}) {
        if (!field.value) {
          answer = ErrorAnswer(TextId::MissingField, Lang::En, name);
          return;
        }
        if (field.count > 1) {
          answer = ErrorAnswer(TextId::DuplicateField, Lang::En, name);
          return;
        }
        if (field.value->size() > limit) {
          answer = ErrorAnswer(TextId::FieldTooLong, Lang::En, name);
          return;
        }
      }
      // Only the log gets the escaped and shortened action; the game centre gets the value as it
      // was sent.
      action = Printable(*a.value, 64);
      answer = centre_.Call(*a.value, *p.value);
    }();
    response.status = answer.status;
    response.set_content(answer.body, kJson);
    const std::string line = "POST /api " + action + " " + std::to_string(answer.status) + " " +
                             std::to_string(Milliseconds(started)) + "ms " + answer.note;
    // A failed call can still have HTTP status 200, so a note starting with "E:" is logged as info
    // too. rfind with position 0 tests the prefix only. Other successes appear just in verbose
    // mode.
    if (answer.status != 200 || answer.note.rfind("E:", 0) == 0) {
      log_.Info(line);
    } else {
      log_.Debug(line);
    }
  });

  http_->Get("/feedback", [this](const httplib::Request& request, httplib::Response& response) {
    SecurityHeaders(response);
    const Lang lang = PageLanguage(request.get_param_value("lang"), request.get_header_value("Accept-Language"));
    FeedbackView view;
    view.lang = lang;
    view.appId = request.get_param_value("appId");
    view.udid = request.get_param_value("udid");
    view.uid = request.get_param_value("uid");
    // Set by the redirect that ends a successful POST /feedback.
    view.sent = request.get_param_value("sent") == "1";
    // uid may be empty, unlike the other two ids; only its length is checked.
    if (view.appId.empty() || view.udid.empty() || view.appId.size() > kMaxIdBytes ||
        view.udid.size() > kMaxIdBytes || view.uid.size() > kMaxIdBytes) {
      response.status = 400;
      response.set_content(FeedbackProblemPage(lang, PageMessage(PageText::MissingIds, lang)), kHtml);
      return;
    }
    // Caught here, not in the general exception handler, so that the browser gets an HTML page
    // with 503 instead of JSON with 500.
    try {
      // The flag is true here and false where the POST handler shows the thread again, in line
      // with the header's rule that reading this page marks the replies read.
      view.messages = repository_.FeedbackThread(view.appId, view.udid, view.uid, true, clock_());
    } catch (const std::exception& failure) {
      log_.Error(std::string("GET /feedback failed: ") + failure.what());
      response.status = 503;
      response.set_content(FeedbackProblemPage(lang, Text(TextId::ServerError, lang)), kHtml);
      return;
    }
    response.set_content(FeedbackPage(view), kHtml);
  });

  http_->Post("/feedback", [this](const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
    SecurityHeaders(response);
    const Body body = ReadBody(request, response, reader, kMaxFeedbackBodyBytes);
    std::optional<FormFields> fields;
    // Stays empty for a failed read, a wrong content type and a form that cannot be parsed;
    // `body.ok` tells the first from the others below.
    if (body.ok && IsFormContentType(request.get_header_value("Content-Type"))) fields = ParseForm(body.data);
    // Settled before any check is answered, because the error pages need a language too. Without a
    // form, only the Accept-Language header is left to go by.
    const Lang lang = fields ? PageLanguage(FieldOr(*fields, "lang"), request.get_header_value("Accept-Language"))
                             : PageLanguage({}, request.get_header_value("Accept-Language"));
    if (!body.ok) {
      Refuse(response, body, FeedbackProblemPage(lang, Text(TextId::BodyTooLarge, lang)), kHtml);
      return;
    }
    if (!fields) {
      response.status = 400;
      response.set_content(FeedbackProblemPage(lang, Text(TextId::BodyNotForm, lang)), kHtml);
      return;
    }
    FeedbackView view;
    view.lang = lang;
    view.appId = FieldOr(*fields, "appId");
    view.udid = FieldOr(*fields, "udid");
    view.uid = FieldOr(*fields, "uid");
    view.draft = FieldOr(*fields, "message");
    if (view.appId.empty() || view.udid.empty() || view.appId.size() > kMaxIdBytes ||
        view.udid.size() > kMaxIdBytes || view.uid.size() > kMaxIdBytes) {
      response.status = 400;
      response.set_content(FeedbackProblemPage(lang, PageMessage(PageText::MissingIds, lang)), kHtml);
      return;
    }
    // An empty draft also gives npos and counts as blank. Only these four characters are looked
    // for, so other Unicode spaces count as text.
    const bool blank = view.draft.find_first_not_of(" \t\r\n") == std::string::npos;
    const bool tooLong = CharacterCount(view.draft) > kMaxFeedbackCharacters;
    try {
      if (blank || tooLong) {
        // A draft of nothing but spaces can be blank and too long at once; it is then reported as
        // empty, and its text is still dropped.
        view.error = PageMessage(blank ? PageText::EmptyMessage : PageText::MessageTooLong, lang);
        if (tooLong) view.draft.clear();
        view.messages = repository_.FeedbackThread(view.appId, view.udid, view.uid, false, clock_());
        response.status = 400;
        response.set_content(FeedbackPage(view), kHtml);
        return;
      }
      const std::int64_t id = repository_.AddFeedback(view.appId, view.udid, view.uid, view.draft, clock_());
      // Logs the id alone, keeping the user's message out of the log.
      log_.Info("feedback " + std::to_string(id) + " stored");
    } catch (const std::exception& failure) {
      log_.Error(std::string("POST /feedback failed: ") + failure.what());
      response.status = 503;
      response.set_content(FeedbackProblemPage(lang, Text(TextId::ServerError, lang)), kHtml);
      return;
    }
    // Back to the page by GET, so reloading it does not send the message twice.
    response.status = 303;
    // The ids come from the client, so they are encoded: an appId of "a&sent=0" would otherwise
    // add a parameter of its own. The path has no host, so it works under whatever address the
    // browser used.
    response.set_header("Location", "/feedback?appId=" + UrlEncode(view.appId) + "&udid=" + UrlEncode(view.udid) +
                                        "&uid=" + UrlEncode(view.uid) + "&lang=" + std::string(LangCode(lang)) +
                                        "&sent=1");
  });

  http_->Post("/analytics/batch", [this](const httplib::Request& request, httplib::Response& response,
                                         const httplib::ContentReader& reader) {
    const auto started = std::chrono::steady_clock::now();
    const Body body = ReadBody(request, response, reader, options_.maxBodyBytes);
    if (!body.ok) {
      Refuse(response, body, JsonError("body too large or cut off"), kJson);
      log_.Info("POST /analytics/batch " + std::to_string(response.status));
      return;
    }
    std::optional<FormFields> fields;
    if (IsFormContentType(request.get_header_value("Content-Type"))) fields = ParseForm(body.data);
    // Without a form this is an empty Field; the first branch below tests `fields` before it, so
    // the two cases get different messages.
    const Field batch = fields ? FindField(*fields, "batch") : Field{};
    AnalyticsAnswer answer;
    if (!fields) {
      answer = {400, JsonError("a URL-encoded form with the field batch is needed"), "not a form"};
    } else if (!batch.value || batch.count > 1) {
      // Problems with the form are HTTP 400 on this route, unlike on /api, where the status comes
      // from ErrorAnswer.
      answer = {400, JsonError("the form needs the field batch exactly once"), "no single batch field"};
    } else if (batch.value->size() > options_.maxAnalyticsBatchBytes) {
      // Measures the decoded batch. With the default limits, 700,000 bytes that are all
      // percent-escaped take 2,100,000 in the body, over its 2,097,152, and get a 413 before this
      // test is reached.
      answer = {400,
                JsonError("the batch is larger than " + std::to_string(options_.maxAnalyticsBatchBytes) + " bytes"),
                "batch too large"};
    } else {
      answer = analytics_.Receive(*batch.value);
    }
    response.status = answer.status;
    response.set_content(answer.body, kJson);
    const std::string line = "POST /analytics/batch " + std::to_string(answer.status) + " " +
                             std::to_string(Milliseconds(started)) + "ms " + answer.note;
    if (answer.status != 200) {
      log_.Info(line);
    } else {
      log_.Debug(line);
    }
  });

  http_->Post("/api/update/check", [this](const httplib::Request& request, httplib::Response& response,
                                          const httplib::ContentReader& reader) {
    const auto started = std::chrono::steady_clock::now();
    const Body body = ReadBody(request, response, reader, options_.maxBodyBytes);
    Answer answer;
    if (!body.ok) {
      answer = ErrorAnswer(body.tooLarge ? TextId::BodyTooLarge : TextId::BadEncoding, Lang::En);
      Refuse(response, body, answer.body, kJson);
      log_.Info("POST /api/update/check " + std::to_string(response.status) + " " + answer.note);
      return;
    }
    [&] {
      if (!IsFormContentType(request.get_header_value("Content-Type"))) {
        answer = ErrorAnswer(TextId::BodyNotForm, Lang::En);
        return;
      }
      const std::optional<FormFields> fields = ParseForm(body.data);
      if (!fields) {
        answer = ErrorAnswer(TextId::BadEncoding, Lang::En);
        return;
      }
      const Field p = FindField(*fields, "P");
      if (!p.value) {
        answer = ErrorAnswer(TextId::MissingField, Lang::En, "P");
      } else if (p.count > 1) {
        answer = ErrorAnswer(TextId::DuplicateField, Lang::En, "P");
      } else if (p.value->size() > options_.maxParamsBytes) {
        answer = ErrorAnswer(TextId::FieldTooLong, Lang::En, "P");
      } else {
        std::string base = options_.publicUrl;
        if (base.empty()) {
          const std::string host = request.get_header_value("Host");
          base = "http://" + (IsHostText(host) ? host : options_.listen + ":" + std::to_string(port_));
        }
        answer = update_.Check(*p.value, base);
      }
    }();
    response.status = answer.status;
    response.set_content(answer.body, kJson);
    log_.Info("POST /api/update/check " + std::to_string(answer.status) + " " + std::to_string(Milliseconds(started)) +
              "ms " + answer.note);
  });

  http_->Get(R"(/api/update/file/(\d{1,10})/([^/]{1,200})/(\d{1,10}))",
             [this](const httplib::Request& request, httplib::Response& response) {
               std::int64_t versionCode = 0;
               std::int64_t version = 0;
               const std::string name = request.matches[2];
               // Ten digits reach at most 9999999999, which fits std::int64_t but not 32 bits, so
               // the numbers cannot overflow here. The name still has to pass IsPatchName before
               // UpdateService sees it.
               if (!ParseWhole(request.matches[1], versionCode) || !ParseWhole(request.matches[3], version) ||
                   !IsPatchName(name)) {
                 response.status = 404;
                 response.set_content(JsonError("no such patch file"), kJson);
                 return;
               }
               // Stays empty when there is no such patch (404), while a storage failure throws
               // (503), so a client can tell a missing file from a temporary fault.
               std::optional<std::string> file;
               try {
                 file = update_.File(versionCode, name, version);
               } catch (const std::exception& failure) {
                 log_.Error(std::string("GET patch file failed: ") + failure.what());
                 response.status = 503;
                 response.set_content(JsonError("storage failure"), kJson);
                 return;
               }
               if (!file) {
                 response.status = 404;
                 response.set_content(JsonError("no such patch file"), kJson);
                 log_.Info("GET patch file " + Printable(name, 200) + " " + std::to_string(version) + " 404");
                 return;
               }
               // Has to come before the response is filled, because the contents are moved out of
               // `file` there.
               log_.Debug("GET patch file " + Printable(name, 200) + " " + std::to_string(version) + " " +
                          std::to_string(file->size()) + " bytes");
               response.set_content(std::move(*file), "application/octet-stream");
             });

  // Touches neither the repository nor a service, so it tells only that the server accepts
  // connections and runs handlers.
  http_->Get("/health", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{\"ok\":true}", kJson);
  });

  AddAccountRoutes(*http_, accounts_, log_);

  // Whatever is registered below exists only with sandboxPay; a route meant for all servers has to
  // go above this line.
  if (!options_.sandboxPay) return;
  http_->Post("/sandbox/pay", [this](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
    const Body body = ReadBody(request, response, reader, 16 * 1024);
    if (!body.ok) {
      Refuse(response, body, JsonError("body too large or cut off"), kJson);
      return;
    }
    std::optional<FormFields> fields;
    if (IsFormContentType(request.get_header_value("Content-Type"))) fields = ParseForm(body.data);
    // A missing or unreadable form leaves orderId empty and so ends in the same 400 as a missing
    // field. transactionId may be empty.
    const std::string orderId = fields ? FieldOr(*fields, "orderId") : std::string();
    const std::string transaction = fields ? FieldOr(*fields, "transactionId") : std::string();
    if (orderId.empty() || orderId.size() > kMaxIdBytes || transaction.size() > kMaxIdBytes) {
      response.status = 400;
      response.set_content(JsonError("a form with the field orderId is needed"), kJson);
      return;
    }
    store::PayOutcome outcome;
    try {
      outcome = repository_.MarkPaid(orderId, transaction, clock_());
    } catch (const std::exception& failure) {
      log_.Error(std::string("POST /sandbox/pay failed: ") + failure.what());
      response.status = 503;
      response.set_content(JsonError("storage failure; nothing was changed"), kJson);
      return;
    }
    // Answered before outcome.order is dereferenced further down.
    if (outcome.result == store::PayResult::Unknown) {
      response.status = 404;
      response.set_content(JsonError("unknown order"), kJson);
      return;
    }
    // Repeating a payment is not an error: the second call for an order gets HTTP 200 with
    // "already paid" or "already delivered".
    const char* result = outcome.result == store::PayResult::Paid          ? "paid"
                         : outcome.result == store::PayResult::AlreadyPaid ? "already paid"
                                                                           : "already delivered";
    auto answer = Json::JObject::New();
    answer->Set("orderId", orderId);
    answer->Set("status", store::ToString(outcome.order->status));
    answer->Set("result", result);
    response.set_content(answer->ToString(), kJson);
    log_.Info("sandbox payment of order " + Printable(orderId, 64) + ": " + result);
  });
}

}  // namespace server
