/*
 * Stands in for a native host in tests by recording calls and playing back scripted replies. A
 * call is first logged, then matched against the rules set with Answer, and last given the value
 * set with Returns. Replies go out through the callback received in SetCallback, either from
 * inside Call or from delayed_, which AdvanceFrame counts down once per frame.
 */
#include "game/services/native/testing/ScriptedNativeHost.h"

#include "engine/core/Engine.h"
#include "game/services/native/NativeBridge.h"

namespace GameClient::Testing {

std::shared_ptr<ScriptedNativeHost> ScriptedNativeHost::InstallOn(engine::Engine& engine) {
  auto host = std::make_shared<ScriptedNativeHost>();
  // The ticker has to be added ahead of the bridge; otherwise an answer due in this frame would be
  // heard a frame late.
  engine.AddSystem<ScriptedHostTicker>(host);
  engine.AddSystem<NativeBridge>(host);
  return host;
}

void ScriptedNativeHost::Answer(std::string method, ScriptedAnswer answer) {
  // One method may hold several rules, one per idArgument, so the start and finish ids of
  // "showVideoAds" can be answered separately with 1 and 2. The comparison is on the number alone:
  // a rule for -1 and one for 2 are both kept there, and both answer the finish id.
  auto range = answers_.equal_range(method);
  for (auto it = range.first; it != range.second;) {
    it = it->second.idArgument == answer.idArgument ? answers_.erase(it) : std::next(it);
  }
  answers_.emplace(std::move(method), std::move(answer));
}

void ScriptedNativeHost::Returns(std::string method, NativeValue value) { returns_[std::move(method)] = std::move(value); }

bool ScriptedNativeHost::SendCallback(std::int32_t id, std::string content) {
  if (!callback_) return false;
  callback_->onCallback(id, std::move(content));
  return true;
}

bool ScriptedNativeHost::SendEvent(std::string evt, std::string content) {
  if (!callback_) return false;
  callback_->onEvent(std::move(evt), std::move(content));
  return true;
}

void ScriptedNativeHost::AdvanceFrame() {
  std::vector<Delayed> due;
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    // Counts before testing: with frames = 3 the value goes 2, 1, 0 and the answer leaves on the
    // third tick, while 0 and 1 both mean the next tick.
    if (--it->framesLeft <= 0) {
      due.push_back(std::move(*it));
      it = delayed_.erase(it);
    } else {
      ++it;
    }
  }
  // Sent only after the walk, since a callback that calls the host again may append to delayed_
  // and invalidate its iterators. An answer due while no callback is set is dropped.
  for (Delayed& answer : due) SendCallback(answer.id, std::move(answer.content));
}

NativeValue ScriptedNativeHost::Call(std::string_view method, const NativeArgs& args) {
  // Logged before any answer goes out, so calls made from inside a callback appear after the one
  // that caused them.
  calls_.push_back({std::string(method), args});
  auto range = answers_.equal_range(method);
  for (auto it = range.first; it != range.second; ++it) {
    const ScriptedAnswer& answer = it->second;
    std::optional<std::int32_t> id;
    if (answer.idArgument >= 0) {
      if (static_cast<std::size_t>(answer.idArgument) < args.size()) {
        if (const auto* value = std::get_if<std::int32_t>(&args[static_cast<std::size_t>(answer.idArgument)])) id = *value;
      }
    } else {
      // Searches from the end, so "showVideoAds"(placement, start, finish) yields finish. Any
      // int32 qualifies: a rule for "vibrator" would take the amplitude for an id.
      for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
        if (const auto* value = std::get_if<std::int32_t>(&*arg)) {
          id = *value;
          break;
        }
      }
    }
    // Skips this rule only; another rule of the method may still find its id.
    if (!id || *id == -1) continue;
    switch (answer.kind) {
      case AnswerKind::Immediate:
        SendCallback(*id, answer.content);
        break;
      case AnswerKind::Twice:
        SendCallback(*id, answer.content);
        SendCallback(*id, answer.content);
        break;
      case AnswerKind::AfterFrames:
        delayed_.push_back({answer.frames, *id, answer.content});
        break;
      case AnswerKind::Never:
        break;
    }
  }
  auto value = returns_.find(method);
  return value == returns_.end() ? NativeValue{} : value->second;
}

void ScriptedNativeHost::SetCallback(std::shared_ptr<NativeCallback> callback) {
  // Shares the log with ordinary calls, so ClearCalls removes this entry but leaves
  // setCallbackCount_ as it was.
  calls_.push_back({"setCallback", {}});
  callback_ = std::move(callback);
  ++setCallbackCount_;
}

std::vector<RecordedCall> ScriptedNativeHost::CallsOf(std::string_view method) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& call : calls_) {
    if (call.method == method) out.push_back(call);
  }
  return out;
}

int ScriptedNativeHost::CountOf(std::string_view method) const { return static_cast<int>(CallsOf(method).size()); }

std::string ScriptedNativeHost::Transcript() const {
  std::string text;
  for (const RecordedCall& call : calls_) text += DescribeCall(call.method, call.args) + "\n";
  return text;
}

}  // namespace GameClient::Testing
