#pragma once
// A native host for tests: it records every call (method and arguments; SetCallback as "setCallback")
// and answers from a script, so every bridge rule, and every module built on the bridge, is tested
// through the real bridge.
//
//   auto host = GameClient::Testing::ScriptedNativeHost::InstallOn(engine);   // with the bridge
//   host->Answer("init", {.content = R"({"Config":{"TypeName":"desktop"}})", .kind = AnswerKind::AfterFrames,
//                         .frames = 3});
//   host->Returns("getDeviceID", std::string(" ab cd "));
//   ... run frames ...
//   EXPECT_EQ(host->CountOf("init"), 1);
//
// Answers go to the callback the game handed over with SetCallback, exactly as a real host's do: at once
// from inside Call (Immediate, Twice), a number of frames later (AfterFrames), or never. Their content is
// any text, JSON or not.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/System.h"
#include "game/services/native/NativeHost.h"

namespace engine {
class Engine;
}

namespace GameClient::Testing {

struct RecordedCall {
  std::string method;
  NativeArgs args;

  // The argument at index as T, or nullopt (out of range or another kind).
  template <class T>
  std::optional<T> Arg(std::size_t index) const {
    if (index >= args.size()) return std::nullopt;
    if (const T* value = std::get_if<T>(&args[index])) return *value;
    return std::nullopt;
  }
};

enum class AnswerKind {
  Immediate,    // from inside the Call that carried the id (a reentrant host)
  AfterFrames,  // at the frames-th frame after the call
  Twice,        // twice, from inside the Call
  Never,
};

struct ScriptedAnswer {
  std::string content = "{}";
  AnswerKind kind = AnswerKind::Immediate;
  int frames = 0;  // AfterFrames
  // Which argument holds the callback id: -1 for the last 32-bit int argument.
  int idArgument = -1;
};

class ScriptedNativeHost : public NativeHost {
 public:
  // A bridge with this host on the engine, and the frame ticks that time its delayed answers (they come
  // before the bridge's delivery in each frame, so an answer due in a frame is heard in that frame).
  static std::shared_ptr<ScriptedNativeHost> InstallOn(engine::Engine& engine);

  // How calls of method that carry a callback id are answered from now on (replaces earlier rules for
  // the same id argument). A call with id -1 is never answered. Without a rule: never.
  void Answer(std::string method, ScriptedAnswer answer);
  // What method returns from now on (std::monostate when not set).
  void Returns(std::string method, NativeValue value);

  // The host speaks on its own, at once, through the game's callback. False without a callback.
  bool SendCallback(std::int32_t id, std::string content);
  bool SendEvent(std::string evt, std::string content);
  // One frame passed: sends the delayed answers that are due.
  void AdvanceFrame();

  NativeValue Call(std::string_view method, const NativeArgs& args) override;
  void SetCallback(std::shared_ptr<NativeCallback> callback) override;

  const std::vector<RecordedCall>& calls() const { return calls_; }
  std::vector<RecordedCall> CallsOf(std::string_view method) const;
  int CountOf(std::string_view method) const;
  // Every call as text, one per line (for failure messages).
  std::string Transcript() const;
  int setCallbackCount() const { return setCallbackCount_; }
  const std::shared_ptr<NativeCallback>& callback() const { return callback_; }
  // Delayed answers not sent yet.
  std::size_t waitingAnswers() const { return delayed_.size(); }
  void ClearCalls() { calls_.clear(); }

 private:
  struct Delayed {
    int framesLeft;
    std::int32_t id;
    std::string content;
  };

  std::vector<RecordedCall> calls_;
  std::multimap<std::string, ScriptedAnswer, std::less<>> answers_;
  std::map<std::string, NativeValue, std::less<>> returns_;
  std::vector<Delayed> delayed_;
  std::shared_ptr<NativeCallback> callback_;
  int setCallbackCount_ = 0;
};

// The engine system that ticks a scripted host once per frame (InstallOn adds it).
class ScriptedHostTicker : public engine::EngineSystem {
 public:
  explicit ScriptedHostTicker(std::shared_ptr<ScriptedNativeHost> host) : host_(std::move(host)) {}
  void BeginFrame(engine::Engine& /*engine*/) override { host_->AdvanceFrame(); }

 private:
  std::shared_ptr<ScriptedNativeHost> host_;
};

}  // namespace GameClient::Testing
