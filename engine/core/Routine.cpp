/*
 * Drives coroutines through heap-allocated tasks. Start runs a routine to its first wait; the wait
 * awaitable calls BeginWait, which stores the handle to resume and the condition on the task. The
 * phase methods then walk tasks_, ask Ready, and call Resume on the stored handle. Nested routines
 * share their outer routine's task and hand control back through FinalAwaiter. Finish destroys the
 * frames once the coroutine is suspended, and Compact erases finished tasks when no phase is
 * walking the list.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// Returning a handle switches straight to it, so the end of a nested routine continues the outer
// one within the same Scheduler::Resume. The no-op handle returns control to Resume instead.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // A failed task goes no further: its outer routines are not resumed.
  if (p.continuation && !(p.task && p.task->failed)) {
    if (p.task) p.task->current = p.continuation;
    return p.continuation;
  }
  if (p.task && !p.continuation) p.task->finished = true;
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    // Rethrows the exception in flight so that the handlers can sort it by type; one not derived
    // from std::exception keeps the default text.
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Log::Exception("routine stopped by an exception: " + what);
  if (task) task->failed = true;
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle outer) noexcept {
  detail::Task* task = outer.promise().task;
  Handle h = inner.handle();
  // The inner routine takes over the task, so its own waits are recorded there. Its frame is owned
  // by the Awaiter, which lives in the outer frame.
  h.promise().task = task;
  h.promise().continuation = outer;
  if (task) task->current = h;
  return h;
}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) {
  Task* task = h.promise().task;
  if (task && task->scheduler) task->scheduler->BeginWait(*task, *this, h);
}

Scheduler::~Scheduler() {
  // Frames are destroyed with their tasks; locals of the routines are destroyed here.
  tasks_.clear();
}

RoutineId Scheduler::Start(Component& owner, Routine routine) {
  if (!routine.valid()) return {};
  if (!owner.gameObject().activeInHierarchy()) {
    Log::Warning("routine not started: object \"" + owner.gameObject().name() + "\" is inactive");
    return {};
  }
  auto task = std::make_unique<detail::Task>();
  task->id = nextId_++;
  task->owner = &owner;
  task->scheduler = this;
  task->root = std::move(routine);
  task->root.handle().promise().task = task.get();
  task->current = task->root.handle();
  detail::Task& ref = *task;
  // Stored before the first run so that Stop or StopAll, called from inside the routine, can find
  // the task. The reference stays valid when the vector grows, because the Task lives on the heap.
  tasks_.push_back(std::move(task));
  Resume(ref);
  if (ref.finished || ref.failed || ref.stopRequested) {
    RoutineId none{};
    Finish(ref);
    Compact();
    return none;
  }
  return RoutineId{ref.id};
}

void Scheduler::Resume(detail::Task& task) {
  // Cleared before resuming, since the routine may record its next wait while h.resume() runs;
  // clearing later would erase it.
  task.wait = detail::WaitKind::None;
  task.predicate = nullptr;
  task.running = true;
  std::coroutine_handle<> h = task.current;
  h.resume();
  task.running = false;
  if (task.root.done()) task.finished = true;
}

void Scheduler::Finish(detail::Task& task) {
  // Destroying the root frame destroys the nested routines it awaits.
  task.root = Routine();
  task.finished = true;
  task.owner.Reset();
}

void Scheduler::Compact() {
  // Erasing now would shift the indexes RunPhase is walking; the outermost phase compacts when it
  // ends.
  if (iterating_ > 0) return;
  std::erase_if(tasks_, [](const std::unique_ptr<detail::Task>& t) { return t->finished && !t->running; });
}

void Scheduler::Stop(RoutineId id) {
  for (auto& t : tasks_) {
    if (t->id != id.value || t->finished) continue;
    if (t->running) {
      // A routine that stops itself is still executing, so its frame cannot be destroyed yet.
      // Start or RunPhase finishes it after Resume returns.
      t->stopRequested = true;
    } else {
      Finish(*t);
    }
  }
  Compact();
}

void Scheduler::StopAll(const Component& owner) {
  for (auto& t : tasks_) {
    if (t->finished || t->owner.get() != &owner) continue;
    if (t->running) {
      t->stopRequested = true;
    } else {
      Finish(*t);
    }
  }
  Compact();
}

bool Scheduler::IsRunning(RoutineId id) const {
  for (const auto& t : tasks_) {
    if (t->id == id.value) return !t->finished && !t->stopRequested;
  }
  return false;
}

std::size_t Scheduler::count() const {
  return static_cast<std::size_t>(
      std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->finished && !t->stopRequested; }));
}

void Scheduler::BeginWait(detail::Task& task, const detail::WaitAwaiter& wait, std::coroutine_handle<> at) {
  task.current = at;
  task.wait = wait.kind;
  task.predicate = wait.predicate;
  switch (wait.kind) {
    case detail::WaitKind::Seconds:
      // At time 2.0, Seconds(0.5f) sets until to 2.5. The mark makes even Seconds(0) wait for a
      // later frame.
      task.until = time_.time + wait.amount;
      task.mark = time_.frameCount;
      break;
    case detail::WaitKind::RealSeconds:
      task.until = time_.unscaledTime + wait.amount;
      task.mark = time_.frameCount;
      break;
    case detail::WaitKind::FixedStep:
      task.mark = fixedPhases_;
      break;
    case detail::WaitKind::EndOfFrame:
      task.mark = endPhases_;
      break;
    default:
      task.mark = time_.frameCount;
      break;
  }
}

bool Scheduler::Ready(detail::Task& task, detail::WaitKind phase) {
  using detail::WaitKind;
  switch (task.wait) {
    case WaitKind::FixedStep:
      return phase == WaitKind::FixedStep && fixedPhases_ > task.mark;
    case WaitKind::EndOfFrame:
      return phase == WaitKind::EndOfFrame && endPhases_ > task.mark;
    case WaitKind::None:
      return false;
    default:
      break;
  }
  if (phase != WaitKind::NextFrame || time_.frameCount <= task.mark) return false;
  switch (task.wait) {
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Seconds:
      // The margin absorbs rounding in a summed clock: ten additions of 0.1 give
      // 0.9999999999999999, just short of an until of 1.
      return time_.time + 1e-9 >= task.until;
    case WaitKind::RealSeconds:
      return time_.unscaledTime + 1e-9 >= task.until;
    case WaitKind::Until:
    case WaitKind::While: {
      bool value = false;
      try {
        value = task.predicate ? task.predicate() : true;
      } catch (const std::exception& e) {
        Log::Exception(std::string("routine condition threw: ") + e.what());
        task.failed = true;
        return false;
      }
      return task.wait == WaitKind::Until ? value : !value;
    }
    default:
      return false;
  }
}

void Scheduler::RunPhase(detail::WaitKind phaseKind) {
  ++iterating_;
  // Routines started during this phase are appended and wait for a later one.
  std::size_t n = tasks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    detail::Task& task = *tasks_[i];
    if (task.finished) continue;
    // The owner handle reads empty once the component is freed, so its routines end here without
    // being resumed.
    if (task.stopRequested || task.failed || !task.owner) {
      Finish(task);
      continue;
    }
    if (!Ready(task, phaseKind)) {
      if (task.failed) Finish(task);
      continue;
    }
    Resume(task);
    if (task.finished || task.failed || task.stopRequested) Finish(task);
  }
  --iterating_;
  Compact();
}

void Scheduler::ResumeFixedStep() {
  // Raised before the walk: a wait with mark 4 is ready when the count becomes 5, while one begun
  // during this phase has mark 5 and holds until 6.
  ++fixedPhases_;
  RunPhase(detail::WaitKind::FixedStep);
}

void Scheduler::ResumeUpdate() { RunPhase(detail::WaitKind::NextFrame); }

void Scheduler::ResumeEndOfFrame() {
  ++endPhases_;
  RunPhase(detail::WaitKind::EndOfFrame);
}

}  // namespace engine
