#pragma once
// The native host: the half of the program that owns the operating system and the vendor services
// (ads, billing, device and channel queries, notifications, sharing, web pages, quitting). The game
// reaches it only through NativeModule; a host is whatever implements this interface: the desktop host
// (host/), the scripted host of the tests (testing/), a phone's host behind JNI.
//
// Calls go one way, by method name, with arguments of four kinds (text, 32-bit int, 64-bit long, bool);
// structured data crosses as JSON text. Answers come back through the NativeCallback the game hands
// over with SetCallback: onCallback(id, content) for the one-shot answer of a call that carried a
// callback id, onEvent(evt, content) for a named event. Content is JSON text.
//
// A host may answer from inside Call, later on the main thread, or from a thread of its own: the game's
// callback only queues what it hears, and the queue is delivered on the main thread at the start of the
// next frame (NativeBridge), never inside the call that asked.
//
// This header is engine-free on purpose: a host needs nothing of the engine to answer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace GameClient {

// One argument of a host call.
using NativeArg = std::variant<std::string, std::int32_t, std::int64_t, bool>;
using NativeArgs = std::vector<NativeArg>;

// What a host call returns: nothing, a text or a flag (the methods that return something say which).
using NativeValue = std::variant<std::monostate, std::string, bool>;

// The game's side of the answers. Thread-safe: a host may call it from any thread, and from inside
// NativeHost::Call.
class NativeCallback {
 public:
  virtual ~NativeCallback() = default;
  // The one-shot answer for the callback id `id`.
  virtual void onCallback(std::int32_t id, std::string content) = 0;
  // A named event, e.g. "User.Logout".
  virtual void onEvent(std::string evt, std::string content) = 0;
};

class NativeHost {
 public:
  virtual ~NativeHost() = default;
  // Runs one method. Called on the main thread only. An unknown method or malformed arguments are the
  // host's to log; it then returns std::monostate and answers nothing.
  virtual NativeValue Call(std::string_view method, const NativeArgs& args) = 0;
  // The callback every later answer goes to; replaces the previous one (a restarted client hands over
  // a new one). Called on the main thread.
  virtual void SetCallback(std::shared_ptr<NativeCallback> callback) = 0;
};

// A call as text for test messages: init(7), share("hi", "", "https://x"), with longs marked (5L).
// Never logged by the game: arguments may carry order details or tokens.
std::string DescribeCall(std::string_view method, const NativeArgs& args);

}  // namespace GameClient
