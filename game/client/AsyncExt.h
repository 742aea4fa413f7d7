#pragma once
// A sequential asynchronous loop: items are handed to `block` strictly one after another, each only
// after the previous one invoked its `next`.
//
// A `next` invoked before `block` returns continues in a loop, not by recursion, so a long run of
// synchronous items does not grow the stack. A second call of the same `next` is ignored (logged).
// There is no time-out and no error handling: what `block` throws propagates to whoever invoked the
// step (the first call, or the `next` that resumed the loop).

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace GameClient::AsyncExt {

template <class T>
using Block = std::function<void(const T& item, std::function<void()> next)>;

namespace detail {

template <class T>
struct LoopState {
  std::vector<T> items;
  std::size_t index = 0;
  bool running = false;
  bool pending = false;
  Block<T> block;
  std::function<void()> done;
};

template <class T>
void Step(const std::shared_ptr<LoopState<T>>& state) {
  if (state->running) {
    // `next` was invoked from inside `block`: the loop below takes the next item.
    state->pending = true;
    return;
  }
  struct Running {
    LoopState<T>& s;
    explicit Running(LoopState<T>& st) : s(st) { s.running = true; }
    ~Running() { s.running = false; }
  };
  bool finished = false;
  {
    Running guard(*state);
    for (;;) {
      if (state->index >= state->items.size()) {
        finished = true;
        break;
      }
      const T& item = state->items[state->index++];
      auto called = std::make_shared<bool>(false);
      std::function<void()> next = [state, called] {
        if (*called) {
          engine::Log::Warning("AsyncExt.ForEachAsync: a step called next twice; the second call is ignored");
          return;
        }
        *called = true;
        Step(state);
      };
      state->pending = false;
      state->block(item, std::move(next));
      if (!state->pending) break;  // the step finishes later
    }
  }
  if (finished && state->done) {
    std::function<void()> done = std::move(state->done);
    state->done = nullptr;
    done();
  }
}

}  // namespace detail

template <class T>
void ForEachAsync(std::vector<T> items, Block<T> block, std::function<void()> done) {
  auto state = std::make_shared<detail::LoopState<T>>();
  state->items = std::move(items);
  state->block = std::move(block);
  state->done = std::move(done);
  detail::Step(state);
}

}  // namespace GameClient::AsyncExt
