#pragma once
// Resumable routines: C++20 coroutines that wait for time, frames, physics steps or conditions.
//
//   Routine Ball::Pop() {
//     co_await Seconds(0.1f);
//     co_await FallRoutine();   // nested: resumes when FallRoutine ends
//   }
//   StartRoutine(Pop());
//
// A Routine owns its coroutine frame (move-only). Starting it on a component hands it to the
// scheduler, which runs it at once up to its first co_await and then resumes it only in its own
// phases of the frame. It ends when it returns, is stopped, or its component's object is destroyed
// or deactivated. Take parameters by value and re-check handles after every co_await.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Component;
class Scheduler;

namespace detail {

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, FixedStep, EndOfFrame, Until, While };

struct Task;

}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    detail::Task* task = nullptr;
    std::coroutine_handle<> continuation;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }

  // Awaiting a routine inside another runs it now and resumes the outer one when it ends.
  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct Routine::Awaiter {
  Routine inner;
  bool await_ready() const noexcept { return !inner.valid(); }
  std::coroutine_handle<> await_suspend(Handle outer) noexcept;
  void await_resume() const noexcept {}
};

inline Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this)}; }

namespace detail {

struct Task {
  std::uint64_t id = 0;
  Ref<Component> owner;
  Routine root;
  std::coroutine_handle<> current;  // the innermost routine that is suspended
  WaitKind wait = WaitKind::None;
  double until = 0;
  std::uint64_t mark = 0;  // frame or phase count when the wait began
  std::function<bool()> predicate;
  bool running = false;
  bool stopRequested = false;
  bool failed = false;
  bool finished = false;
  Scheduler* scheduler = nullptr;
};

// Base of the wait awaitables: records the wait on the task of the awaiting routine.
struct WaitAwaiter {
  WaitKind kind;
  double amount = 0;
  std::function<bool()> predicate;

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

}  // namespace detail

// Resumes in the first update phase at which t seconds of scaled time have passed (at least one frame).
inline detail::WaitAwaiter Seconds(float t) { return {detail::WaitKind::Seconds, t, {}}; }
// Same in unscaled time.
inline detail::WaitAwaiter RealSeconds(float t) { return {detail::WaitKind::RealSeconds, t, {}}; }
// Resumes in the next frame's update phase, after all Update calls.
inline detail::WaitAwaiter NextFrame() { return {detail::WaitKind::NextFrame, 0, {}}; }
// Resumes after the next physics step and its contact hooks.
inline detail::WaitAwaiter FixedStep() { return {detail::WaitKind::FixedStep, 0, {}}; }
// Resumes after drawing, before the end-of-frame sweep.
inline detail::WaitAwaiter EndOfFrame() { return {detail::WaitKind::EndOfFrame, 0, {}}; }
// Resumes in the first later update phase where pred() is true (tested once per phase).
inline detail::WaitAwaiter Until(std::function<bool()> pred) { return {detail::WaitKind::Until, 0, std::move(pred)}; }
// Resumes in the first later update phase where pred() is false.
inline detail::WaitAwaiter While(std::function<bool()> pred) { return {detail::WaitKind::While, 0, std::move(pred)}; }

// Identifies a started routine for StopRoutine; 0 is "none".
struct RoutineId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const RoutineId&) const = default;
};

struct Time;

// Owns the started routines of one Engine and resumes them in the frame phases.
class Scheduler {
 public:
  explicit Scheduler(const Time& time) : time_(time) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the routine up to its first wait and keeps it if it did not end. An empty id when it ended at
  // once or the owner cannot run routines.
  RoutineId Start(Component& owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(const Component& owner);
  bool IsRunning(RoutineId id) const;
  std::size_t count() const;

  // Phases, called by the Engine in frame order.
  void ResumeFixedStep();
  void ResumeUpdate();
  void ResumeEndOfFrame();

  // Called by the awaitables.
  void BeginWait(detail::Task& task, const detail::WaitAwaiter& wait, std::coroutine_handle<> at);

 private:
  void Resume(detail::Task& task);
  void Finish(detail::Task& task);
  void Compact();
  bool Ready(detail::Task& task, detail::WaitKind phase);
  void RunPhase(detail::WaitKind phaseKind);

  const Time& time_;
  std::vector<std::unique_ptr<detail::Task>> tasks_;
  std::uint64_t nextId_ = 1;
  std::uint64_t fixedPhases_ = 0;
  std::uint64_t endPhases_ = 0;
  int iterating_ = 0;
};

}  // namespace engine
