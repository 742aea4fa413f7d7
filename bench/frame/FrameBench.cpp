// Whole frames of the game scene, headless: a frame while aiming on the heaviest shipped board (with
// and without drawing it), the heap allocations of such frames, the bot's play speed over whole
// levels, and the peak resident memory after ten levels played in a row in one process.

#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "game/board/Ball.h"
#include "game/board/GameScene.h"
#include "game/board/LevelData.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/bot/AutoPlayer.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

// Every heap allocation of the program is counted, so a measured stretch can prove it made none.
namespace {
std::atomic<long> allocations{0};
// Set while a measured stretch runs with FIZZ_ALLOC_TRACE set: the first allocation prints its stack.
std::atomic<bool> traceNext{false};

void CountAllocation() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (traceNext.exchange(false)) {
    void* frames[32];
    const int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, 2);
  }
}
}  // namespace

void* operator new(std::size_t size) {
  CountAllocation();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  CountAllocation();
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr std::uint64_t kSeed = 20250611;

std::filesystem::path Resources() {
  const char* env = std::getenv("FIZZ_RESOURCES");
  return (env && *env) ? std::filesystem::path(env) : std::filesystem::path(FIZZ_RESOURCES_FALLBACK);
}

// The shipped level with the most balls: the most non-zero cell codes in its grid lines.
int HeaviestLevel() {
  static const int heaviest = [] {
    int best = 1;
    int most = -1;
    for (int n = 1; n <= 300; ++n) {
      std::ifstream in(Resources() / "Levels" / std::to_string(n));
      std::string line;
      int balls = 0;
      while (std::getline(in, line)) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || line.find(' ') == std::string::npos) continue;
        std::istringstream cells(line);
        int code = 0;
        while (cells >> code) balls += code != 0;
      }
      if (balls > most) {
        most = balls;
        best = n;
      }
    }
    return best;
  }();
  return heaviest;
}

// The game scene of one level on a headless engine with the standard systems and the play rules.
class Game {
 public:
  explicit Game(int level) : engine_(engine::EngineDef{.fixedDeltaTime = 0.02f, .maxFixedStepsPerFrame = 8, .seed = kSeed}) {
    engine::Log::SetConsole(false);
    dataDir_ = std::filesystem::temp_directory_path() / ("fizz-bench-" + std::to_string(::getpid()));
    engine::RuntimeDef def;
    def.headless = true;
    def.seed = kSeed;
    def.resourcesDir = Resources().string();
    def.dataDir = dataDir_.string();
    engine::InstallSystems(engine_, def);
    engine::LoadAtlases(engine_);
    mainscript::InstallPlayRules();
    renderer().SetRenderMode(engine::RenderMode::OnDemand);
    Open(level);
  }
  ~Game() {
    engine_.SendApplicationQuit();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  engine::Engine& engine() { return engine_; }
  engine::Renderer& renderer() { return *engine_.GetSystem<engine::Renderer>(); }
  engine::Input& input() { return *engine_.GetSystem<engine::Input>(); }

  void Open(int level) {
    OpenLevel(engine_, level);
    // The new scene replaces the old one at the end of this frame.
    engine_.Step(kFrame);
    // Until the launcher holds a ready ball and the board has scrolled into place.
    for (int i = 0; i < 3000 && !Ready(); ++i) engine_.Step(kFrame);
  }
  bool Ready() const {
    mainscript* s = mainscript::Instance.get();
    creatorBall* builder = creatorBall::Instance.get();
    engine::GameObject* slot = s ? s->boxCatapult.get() : nullptr;
    Square* catapult = slot ? slot->GetComponent<Square>() : nullptr;
    Ball* ball = catapult ? catapult->Busy() : nullptr;
    return ball && ball->newBall && builder && !builder->levelMoving && GameEvent::Status() == GameState::Playing;
  }
  // The pointer held down at a world point, moved there in the next frame.
  void Press(engine::Vec2 world) {
    const engine::Vec2 at = Screen(world);
    input().PushMouseMove(at);
    input().PushMouseButton(0, true, at);
  }
  void Move(engine::Vec2 world) { input().PushMouseMove(Screen(world)); }
  engine::Vec2 Screen(engine::Vec2 world) {
    return renderer().mainCamera()->WorldToScreenPoint({world.x, world.y, 0});
  }

 private:
  engine::Engine engine_;
  std::filesystem::path dataDir_;
};

// One frame of a measured stretch; a function of its own so a profiler can count only these
// (valgrind --tool=callgrind --toggle-collect='*MeasuredFrame*').
[[gnu::noinline]] void MeasuredFrame(engine::Engine& engine) { engine.Step(kFrame); }

// Two aim points the pointer swaps between, so the aim line traces a new path every frame: one off
// the left wall into the board, one straight up its middle.
constexpr engine::Vec2 kAimA{-3.2f, 1.5f};
constexpr engine::Vec2 kAimB{0.4f, 3.0f};

void AimingFrames(benchmark::State& state, bool draw) {
  Game game(HeaviestLevel());
  game.renderer().SetRenderMode(draw ? engine::RenderMode::Always : engine::RenderMode::OnDemand);
  game.Press(kAimA);
  game.engine().Step(kFrame);
  bool flip = false;
  for (auto _ : state) {
    game.Move((flip = !flip) ? kAimB : kAimA);
    MeasuredFrame(game.engine());
  }
  state.counters["level"] = HeaviestLevel();
  state.counters["objects"] = static_cast<double>(game.engine().objectCount());
  if (draw) state.counters["drawn"] = game.renderer().lastDrawCount();
}

// (1) One whole frame while aiming: input, interface, physics steps, updates, the aim line and its
// dots; the picture is not drawn (as in the bot's runs).
void BM_FrameAimingHeaviestBoard(benchmark::State& state) { AimingFrames(state, false); }
BENCHMARK(BM_FrameAimingHeaviestBoard)->Unit(benchmark::kMicrosecond);

// The same frame drawn into the headless frame buffer (software renderer), as a window would.
void BM_FrameAimingHeaviestBoardDrawn(benchmark::State& state) { AimingFrames(state, true); }
BENCHMARK(BM_FrameAimingHeaviestBoardDrawn)->Unit(benchmark::kMicrosecond);

// (3) Heap allocations per frame once warm: aiming (the pointer sweeping between two aims) and idle
// (the pointer up). Expected 0 for both.
void BM_AllocationsPerAimingFrame(benchmark::State& state) {
  Game game(HeaviestLevel());
  game.Press(kAimA);
  bool flip = false;
  // Warm-up: every reused buffer has grown to its size.
  for (int i = 0; i < 120; ++i) {
    game.Move((flip = !flip) ? kAimB : kAimA);
    game.engine().Step(kFrame);
  }
  long frames = 0;
  const char* trace = std::getenv("FIZZ_ALLOC_TRACE");
  traceNext = trace && *trace;
  const long before = allocations.load();
  for (auto _ : state) {
    game.Move((flip = !flip) ? kAimB : kAimA);
    MeasuredFrame(game.engine());
    ++frames;
  }
  const long made = allocations.load() - before;
  traceNext = false;
  state.counters["allocsPerFrame"] = static_cast<double>(made) / static_cast<double>(frames);
  state.counters["allocs"] = static_cast<double>(made);
}
BENCHMARK(BM_AllocationsPerAimingFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_AllocationsPerIdleFrame(benchmark::State& state) {
  Game game(HeaviestLevel());
  for (int i = 0; i < 120; ++i) game.engine().Step(kFrame);
  long frames = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    MeasuredFrame(game.engine());
    ++frames;
  }
  const long made = allocations.load() - before;
  state.counters["allocsPerFrame"] = static_cast<double>(made) / static_cast<double>(frames);
}
BENCHMARK(BM_AllocationsPerIdleFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// (2) Game seconds simulated per wall second while the bot plays a whole level (set-up excluded);
// per CPU second as well, which a busy machine does not skew.
void BM_BotPlaysLevel(benchmark::State& state) {
  const int level = state.range(0) > 0 ? static_cast<int>(state.range(0)) : HeaviestLevel();
  double game = 0;
  double wall = 0;
  double cpu = 0;
  bot::Report report;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<Game>(level);
    state.ResumeTiming();
    bot::AutoPlayer player(session->engine());
    const double cpuStart = ThreadSeconds();
    report = player.Play(level);
    cpu += ThreadSeconds() - cpuStart;
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
    game += report.gameSeconds;
    wall += report.wallSeconds;
  }
  state.counters["cpuRealTimeFactor"] = cpu > 0 ? game / cpu : 0;
  state.counters["level"] = level;
  state.counters["won"] = report.won;
  state.counters["shots"] = report.shots;
  state.counters["gameSeconds"] = report.gameSeconds;
  state.counters["realTimeFactor"] = wall > 0 ? game / wall : 0;
}
// Five runs of each level: a busy machine makes single runs differ; the median is reported.
BENCHMARK(BM_BotPlaysLevel)
    ->Arg(1)
    ->Arg(100)
    ->Arg(200)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// (4) Ten levels played to their end one after the other in one process; the peak resident memory
// of the whole benchmark program so far.
void BM_TenLevelsInARowPeakMemory(benchmark::State& state) {
  double game = 0;
  double wall = 0;
  for (auto _ : state) {
    Game session(1);
    for (int level = 1; level <= 10; ++level) {
      if (level > 1) session.Open(level);
      bot::AutoPlayer player(session.engine());
      const bot::Report report = player.Play(level);
      game += report.gameSeconds;
      wall += report.wallSeconds;
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["realTimeFactor"] = wall > 0 ? game / wall : 0;
}
BENCHMARK(BM_TenLevelsInARowPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
