#include "game/bot/AutoPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Layers.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/board/Ball.h"
#include "game/board/DrawLine.h"
#include "game/board/GameScene.h"
#include "game/board/LevelData.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

namespace bot {

namespace {

constexpr int kColumns = creatorBall::columns;
constexpr float kPi = 3.14159265358979f;
// Aim points stay this far inside the side walls and below the top of the tap band.
constexpr float kAimHalfWidth = 3.45f;
constexpr float kAimTop = 5.2f;
// ... and this far above the band where the pointer is on the launcher.
constexpr float kAimAboveBand = 0.08f;
// A ball within this of the ceiling hangs on it (the play rules' ceiling search).
constexpr float kHangBelowTop = 0.5f;
// Game time the launcher may take to be ready again before the player gives up.
constexpr float kSettleSeconds = 30;
constexpr float kSwapSeconds = 3;
// Game time the board gets to clear every popped and falling ball before the next shot.
constexpr float kQuietSeconds = 6;

// Falling balls: the height where a pot catches them, how far out the outer pots reach, and gravity.
constexpr float kPotCatchY = BoardLayout::kPotY + 0.75f;
constexpr float kPotReach = 2 * BoardLayout::kPotSpacing + 0.75f;
constexpr float kGravity = 9.81f;

// Weights of a landing cell's score.
constexpr double kPetFreed = 1000;
// A pet no pot catches is never freed: the level cannot be won any more.
constexpr double kPetLost = -5000;
constexpr double kPopped = 12;
constexpr double kDropped = 18;
constexpr double kJoined = 7;
constexpr double kLonely = -6;
constexpr double kNearPet = 60;
constexpr double kPetPair = 40;
constexpr double kBuryPet = -25;
constexpr double kPowerTouched = 20;
constexpr double kShellTouched = 4;
constexpr double kLowLanding = -60;
// The second ball is used only when it is clearly better.
constexpr double kSwapMargin = 5;

mainscript* Session() { return mainscript::Instance.get(); }
creatorBall* Builder() { return creatorBall::Instance.get(); }

Ball* SlotBall(const engine::Ref<engine::GameObject>& slot) {
  engine::GameObject* o = slot.get();
  Square* sq = o ? o->GetComponent<Square>() : nullptr;
  return sq ? sq->Busy() : nullptr;
}

ItemColor ColourOf(const Ball* b) {
  return b && b->itemKind() ? b->itemKind()->color : ItemColor::NONE;
}

bool IsWin(GameState s) { return s == GameState::WinProccess || s == GameState::WinBanner || s == GameState::WinMenu; }
bool IsLoss(GameState s) {
  return s == GameState::OutOfMoves || s == GameState::PreFailed || s == GameState::GameOver;
}

// The board as the scorer sees it: one entry per cell of the builder's grid.
class BoardModel {
 public:
  struct Cell {
    bool ball = false;
    ItemColor colour = ItemColor::NONE;
    ItemTypes type = ItemTypes::Simple;
    Powerups power = Powerups::NONE;
    bool pet = false;
    bool shifted = false;  // the row sits half a cell right
    engine::Vec2 at;
  };

  explicit BoardModel(const creatorBall& builder, float ceilingY, float gameOverY)
      : ceilingY_(ceilingY), gameOverY_(gameOverY) {
    cells_.resize(builder.squares.size());
    for (std::size_t i = 0; i < builder.squares.size(); ++i) {
      Square* sq = builder.squares[i].get();
      if (!sq) continue;
      Cell& c = cells_[i];
      c.shifted = sq->offset > 0;
      c.at = sq->transform().position().xy();
      Ball* b = sq->Busy();
      if (!b || b->Destroyed() || b->falling || !b->itemKind() || b->gameObject().layer() != engine::kLayerBall) continue;
      c.ball = true;
      c.colour = b->itemKind()->color;
      c.type = b->itemKind()->itemType;
      c.power = b->PowerUp();
      c.pet = c.type == ItemTypes::Cub;
      if (c.pet) pets_.push_back(static_cast<int>(i));
    }
    rows_ = static_cast<int>(cells_.size()) / kColumns;
    FindNeighbours();
    std::vector<char> hangs(cells_.size(), 0);
    Flood([this](int i) { return cells_[static_cast<std::size_t>(i)].ball; }, hangs);
    allHang_ = true;
    for (std::size_t i = 0; i < cells_.size(); ++i) allHang_ = allHang_ && (!cells_[i].ball || hangs[i]);
    depths_ = PetDepths(nullptr, -1);
  }

  int PetsLeft() const { return static_cast<int>(pets_.size()); }

  // How many balls stand between each pet and the open field (0: a shot can land beside it), with
  // gone[i] balls taken away and cell added (or -1) put in.
  std::vector<double> PetDepths(const std::vector<char>* gone, int added) const {
    if (pets_.empty()) return {};
    const std::size_t n = cells_.size();
    auto occupied = [&](std::size_t i) {
      return (cells_[i].ball && !(gone && (*gone)[i])) || static_cast<int>(i) == added;
    };
    // Shortest paths in half balls (every cost is a multiple of one half), so a bucket per distance
    // visits the cells in order and each cell is settled once.
    std::vector<int>& dist = dist_;
    dist.assign(n, kFar);
    for (std::vector<int>& bucket : buckets_) bucket.clear();
    std::size_t pending = 0;
    // The open field: empty cells joined through empty cells to the grid's lowest row. Below the
    // lowest ball every row is empty, so all of it is open and only its top row needs searching on.
    int lowest = -1;
    for (std::size_t i = n; i-- > 0;) {
      if (occupied(i)) {
        lowest = static_cast<int>(i) / kColumns;
        break;
      }
    }
    const int firstOpenRow = std::min(lowest + 1, rows_ - 1);
    std::fill(dist.begin() + static_cast<std::ptrdiff_t>(firstOpenRow) * kColumns, dist.end(), 0);
    for (int c = 0; c < kColumns; ++c) {
      const std::size_t i = static_cast<std::size_t>(firstOpenRow * kColumns + c);
      if (!occupied(i)) {
        buckets_[0].push_back(static_cast<int>(i));
        ++pending;
      } else {
        dist[i] = kFar;
      }
    }
    // Cells are settled in order of distance: once every pet is, the rest cannot matter.
    std::size_t petsLeft = 0;
    for (int p : pets_) petsLeft += gone && (*gone)[static_cast<std::size_t>(p)] ? 0 : 1;
    for (int d = 0; pending > 0 && petsLeft > 0; ++d) {
      std::vector<int>& bucket = buckets_[static_cast<std::size_t>(d) % buckets_.size()];
      // Free steps add to this very bucket while it is worked through.
      for (std::size_t q = 0; q < bucket.size(); ++q) {
        const int i = bucket[q];
        --pending;
        if (dist[static_cast<std::size_t>(i)] != d) continue;
        const auto at = static_cast<std::size_t>(i);
        if (cells_[at].pet && !(gone && (*gone)[at]) && --petsLeft == 0) break;
        ForNeighbours(i, [&](int j) {
          const auto k = static_cast<std::size_t>(j);
          const int next = d + (occupied(k) ? HalfCost(cells_[k]) : 0);
          if (next >= dist[k]) return;
          dist[k] = next;
          buckets_[static_cast<std::size_t>(next) % buckets_.size()].push_back(j);
          ++pending;
        });
      }
      bucket.clear();
    }
    std::vector<double> depths;
    for (int p : pets_) {
      const auto k = static_cast<std::size_t>(p);
      const double reach = dist[k] == kFar ? 1e9 : dist[k] / 2.0;
      // The pet's own cell costs nothing: what counts is what covers it.
      depths.push_back(gone && (*gone)[k] ? 0 : std::max(0.0, reach - Cost(cells_[k])));
    }
    return depths;
  }

  // The score of a plain ball of colour landing in cell index landing.
  double Evaluate(int landing, ItemColor colour) const {
    if (landing < 0 || landing >= static_cast<int>(cells_.size()) || cells_[static_cast<std::size_t>(landing)].ball) {
      return -1e9;
    }
    const std::size_t n = cells_.size();
    std::vector<char> removed(n, 0);
    auto groups = [&](int i) {
      const Cell& c = cells_[static_cast<std::size_t>(i)];
      return c.ball && (c.type == ItemTypes::Simple || c.type == ItemTypes::Cub) && c.colour == colour;
    };
    // The group the new ball joins.
    std::vector<int> group{landing};
    std::vector<char> seen(n, 0);
    seen[static_cast<std::size_t>(landing)] = 1;
    for (std::size_t k = 0; k < group.size(); ++k) {
      ForNeighbours(group[k], [&](int j) {
        if (seen[static_cast<std::size_t>(j)] || !groups(j)) return;
        seen[static_cast<std::size_t>(j)] = 1;
        group.push_back(j);
      });
    }
    const bool pops = IsBallColor(colour) && group.size() >= 3;
    int popped = 0;
    int touchedPowers = 0;
    int touchedShells = 0;
    int buriedPets = 0;
    ForNeighbours(landing, [&](int j) {
      const Cell& c = cells_[static_cast<std::size_t>(j)];
      if (!c.ball) return;
      if (c.type == ItemTypes::Extra) {
        ++touchedPowers;
        PowerArea(j, c.power, removed);
      }
      if (c.type == ItemTypes::Breakable) ++touchedShells;
      if (c.pet && c.colour != colour) ++buriedPets;
    });
    if (pops) {
      for (int i : group) removed[static_cast<std::size_t>(i)] = 1;
    }
    // What still hangs: a flood from the balls under the ceiling over what is left.
    std::vector<char> hangs(n, 0);
    auto present = [&](int i) {
      const auto k = static_cast<std::size_t>(i);
      return (cells_[k].ball || i == landing) && !removed[k];
    };
    if (!pops && touchedPowers == 0 && allHang_) {
      // Nothing taken away from a board where everything hangs: the new ball hangs when it is under
      // the ceiling or beside any ball.
      for (std::size_t i = 0; i < n; ++i) hangs[i] = cells_[i].ball ? 1 : 0;
      const auto k = static_cast<std::size_t>(landing);
      bool held = ceilingY_ - cells_[k].at.y <= kHangBelowTop;
      ForNeighbours(landing, [&](int j) { held = held || cells_[static_cast<std::size_t>(j)].ball; });
      hangs[k] = held ? 1 : 0;
    } else {
      Flood(present, hangs);
    }
    int dropped = 0;
    int freed = 0;
    double dropFreed = 0;
    double dropLost = 0;
    std::vector<int> cleared;
    for (std::size_t i = 0; i < n; ++i) {
      const bool was = cells_[i].ball || static_cast<int>(i) == landing;
      if (!was) continue;
      const bool gone = removed[i] || !hangs[i];
      if (!gone) continue;
      cleared.push_back(static_cast<int>(i));
      if (removed[i]) {
        ++popped;
      } else {
        ++dropped;
      }
      if (cells_[i].pet) {
        if (removed[i]) {
          ++freed;
        } else {
          // A dropped pet counts only once a pot catches it.
          const double risk = MissRisk(cells_[i].at);
          dropFreed += 1 - risk;
          dropLost += risk;
        }
      }
    }

    double score = kPetFreed * (freed + dropFreed) + kPetLost * dropLost + kPopped * popped + kDropped * dropped;
    score += kPowerTouched * touchedPowers + kShellTouched * touchedShells;
    if (!pops) {
      score += group.size() > 1 ? kJoined * static_cast<double>(group.size() - 1) : kLonely;
      score += kBuryPet * buriedPets;
    }
    // Closeness to the pets still held: every ball fewer between a pet and the open field counts.
    std::vector<char> gone(n, 0);
    for (int i : cleared) gone[static_cast<std::size_t>(i)] = 1;
    const bool stays = !gone[static_cast<std::size_t>(landing)];
    // With nothing gone, the covers depend on the landing cell alone, whatever the colour.
    std::vector<double> after;
    if (cleared.empty()) {
      auto known = std::find_if(quietDepths_.begin(), quietDepths_.end(),
                                [landing](const auto& entry) { return entry.first == landing; });
      if (known == quietDepths_.end()) {
        quietDepths_.emplace_back(landing, PetDepths(&gone, landing));
        known = std::prev(quietDepths_.end());
      }
      after = known->second;
    } else {
      after = PetDepths(&gone, stays ? landing : -1);
    }
    for (std::size_t k = 0; k < pets_.size(); ++k) {
      if (gone[static_cast<std::size_t>(pets_[k])]) continue;
      score += kNearPet * (depths_[k] - after[k]);
      if (after[k] < 0.5 && !pops) {
        // A ball of the pet's colour laid beside it prepares the pop that frees it.
        for (int i : group) {
          if (i == pets_[k]) score += kPetPair;
        }
      }
    }
    // Keep away from the game-over line.
    const float y = cells_[static_cast<std::size_t>(landing)].at.y;
    if (!pops && y < gameOverY_ + 1.8f) score += kLowLanding * (gameOverY_ + 1.8f - y);
    return score;
  }

 private:
  // Marks in hangs the cells present(i) that a chain of present cells ties to the ceiling.
  template <class Present>
  void Flood(Present&& present, std::vector<char>& hangs) const {
    std::vector<int> stack;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (present(static_cast<int>(i)) && ceilingY_ - cells_[i].at.y <= kHangBelowTop) {
        hangs[i] = 1;
        stack.push_back(static_cast<int>(i));
      }
    }
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      ForNeighbours(i, [&](int j) {
        const auto k = static_cast<std::size_t>(j);
        if (hangs[k] || !present(j)) return;
        hangs[k] = 1;
        stack.push_back(j);
      });
    }
  }

  template <class Fn>
  void ForNeighbours(int i, Fn&& fn) const {
    for (int j : neighbours_[static_cast<std::size_t>(i)]) {
      if (j < 0) return;
      fn(j);
    }
  }

  // The cells beside each cell (left, right, the two above, the two below), -1 past the last: the
  // searches above walk them many times per shot.
  void FindNeighbours() {
    neighbours_.assign(cells_.size(), {-1, -1, -1, -1, -1, -1});
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      const int r = static_cast<int>(i) / kColumns;
      const int c = static_cast<int>(i) % kColumns;
      std::size_t count = 0;
      auto add = [&](int rr, int cc) {
        if (rr < 0 || rr >= rows_ || cc < 0 || cc >= kColumns) return;
        neighbours_[i][count++] = rr * kColumns + cc;
      };
      add(r, c - 1);
      add(r, c + 1);
      const int lo = cells_[i].shifted ? c : c - 1;
      for (int rr : {r - 1, r + 1}) {
        add(rr, lo);
        add(rr, lo + 1);
      }
    }
  }

  // The share of the sideways pushes a falling ball may get (-2, -1, 0 or 1 unit a second) that carry
  // a ball dropped from at past the outer pots, so that nothing catches it.
  static double MissRisk(engine::Vec2 at) {
    const float drop = std::max(0.0f, at.y - kPotCatchY);
    const float t = std::sqrt(2 * drop / kGravity);
    int misses = 0;
    for (int push = -2; push <= 1; ++push) {
      if (std::abs(at.x + static_cast<float>(push) * t) > kPotReach) ++misses;
    }
    return misses / 4.0;
  }

  // What clearing a ball takes, in shots: a shell needs a hit first, an unbreakable ball only water.
  static double Cost(const Cell& c) {
    if (c.colour == ItemColor::Unbreakable) return 8;
    if (c.type == ItemTypes::Breakable) return 1.5;
    return 1;
  }
  static int HalfCost(const Cell& c) { return static_cast<int>(2 * Cost(c)); }
  static constexpr int kFar = 1 << 30;

  // Distance between two cells in cell pitches.
  double CellDistance(int a, int b) const {
    return engine::Vec2::Distance(cells_[static_cast<std::size_t>(a)].at, cells_[static_cast<std::size_t>(b)].at) /
           creatorBall::kCellWidth;
  }

  // Marks the balls a power-up at cell i clears when it is set off.
  void PowerArea(int i, Powerups power, std::vector<char>& removed) const {
    const int r = i / kColumns;
    const int c = i % kColumns;
    removed[static_cast<std::size_t>(i)] = 1;
    auto mark = [&](int j) {
      const Cell& cell = cells_[static_cast<std::size_t>(j)];
      if (cell.ball && (cell.colour != ItemColor::Unbreakable || power == Powerups::WATER)) {
        removed[static_cast<std::size_t>(j)] = 1;
      }
    };
    switch (power) {
      case Powerups::FIRE:
      case Powerups::TRIPLE: {
        const double reach = power == Powerups::FIRE ? 2.1 : 1.1;
        for (std::size_t j = 0; j < cells_.size(); ++j) {
          if (CellDistance(i, static_cast<int>(j)) <= reach) mark(static_cast<int>(j));
        }
        break;
      }
      case Powerups::WATER:
        for (int cc = 0; cc < kColumns; ++cc) mark(r * kColumns + cc);
        break;
      case Powerups::GROW:
        for (int rr = r - 1; rr >= std::max(0, r - 7); --rr) mark(rr * kColumns + c);
        break;
      case Powerups::NONE:
        break;
    }
  }

  std::vector<Cell> cells_;
  std::vector<int> pets_;
  std::vector<double> depths_;
  std::vector<std::array<int, 6>> neighbours_;
  // Every ball on the board hangs from the ceiling (as it does between shots).
  bool allHang_ = false;
  // The covers after a landing that clears nothing, by landing cell.
  mutable std::vector<std::pair<int, std::vector<double>>> quietDepths_;
  // Scratch of PetDepths: the distances and one bucket per distance up to the dearest step.
  mutable std::vector<int> dist_;
  mutable std::array<std::vector<int>, 17> buckets_;
  int rows_ = 0;
  float ceilingY_;
  float gameOverY_;
};

// One aim point of the fan and the cell the aim line predicted for it.
struct Candidate {
  engine::Vec2 aim;
  int landing = -1;
};

int CellIndex(const creatorBall& builder, const Square* sq) {
  if (!sq) return -1;
  const int i = sq->col + kColumns * sq->row;
  if (i < 0 || i >= static_cast<int>(builder.squares.size()) || builder.squares[static_cast<std::size_t>(i)].get() != sq) {
    return -1;
  }
  return i;
}

}  // namespace

std::string ToJson(const Report& r) {
  char text[256];
  std::snprintf(text, sizeof text,
                "{\"level\":%d,\"won\":%s,\"stars\":%d,\"score\":%d,\"movesLeft\":%d,\"shots\":%d,\"gameSeconds\":%.3f,"
                "\"wallSeconds\":%.3f}",
                r.level, r.won ? "true" : "false", r.stars, r.score, r.movesLeft, r.shots, r.gameSeconds, r.wallSeconds);
  return text;
}

AutoPlayer::AutoPlayer(engine::Engine& engine, PlayerDef def) : engine_(engine), def_(def) {}

void AutoPlayer::Trace(const std::string& line) const {
  if (def_.trace) def_.trace(line);
}

void AutoPlayer::Step() {
  engine_.Step(def_.frame);
  const GameState status = GameEvent::Status();
  if (decidedMoves_ < 0 && (IsWin(status) || IsLoss(status))) {
    decidedMoves_ = static_cast<int>(LevelData::LimitAmount());
  }
  if (mainscript* s = Session()) bestStars_ = std::max(bestStars_, s->StarCount());
}

bool AutoPlayer::Ready() const {
  mainscript* s = Session();
  creatorBall* builder = Builder();
  if (!s || !builder || !builder->built()) return false;
  Ball* ball = SlotBall(s->boxCatapult);
  return GameEvent::Status() == GameState::Playing && ball && ball->newBall && !ball->launched && !builder->levelMoving &&
         !Square::waitForAnim && s->ballsInFlight == 0 && !s->newBall2;
}

bool AutoPlayer::Settled() const {
  mainscript* s = Session();
  return Ready() && !s->block && s->destroyingBalls.empty();
}

bool AutoPlayer::Decided() const {
  const GameState status = GameEvent::Status();
  return IsWin(status) || IsLoss(status);
}

bool AutoPlayer::RunUntil(const std::function<bool()>& pred, float seconds) {
  const double end = engine_.time().unscaledTime + seconds;
  while (engine_.time().unscaledTime < end) {
    if (pred()) return true;
    if (Decided()) return false;
    Step();
  }
  return pred();
}

bool AutoPlayer::TakeShot() {
  mainscript* s = Session();
  creatorBall* builder = Builder();
  auto* input = engine_.GetSystem<engine::Input>();
  auto* renderer = engine_.GetSystem<engine::Renderer>();
  engine::Camera* camera = renderer ? renderer->mainCamera() : nullptr;
  engine::GameObject* aimObject = engine_.Find("DrawLine");
  DrawLine* aimLine = aimObject ? aimObject->GetComponent<DrawLine>() : nullptr;
  if (!s || !builder || !input || !camera || !aimLine || !s->boxCatapult) return false;

  const engine::Vec2 from = s->boxCatapult->transform().position().xy();
  const float band = DrawLine::kLauncherBand * camera->orthographicSize + kAimAboveBand;
  const float lowest = std::atan2(band - from.y, kAimHalfWidth);
  auto screen = [&](engine::Vec2 world) { return camera->WorldToScreenPoint({world.x, world.y, 0}); };

  // The fan: aim points on the edge of the aimable area, one direction each.
  std::vector<Candidate> fan;
  const int count = std::max(def_.fanSize, 3);
  for (int i = 0; i < count; ++i) {
    const float a = lowest + (kPi - 2 * lowest) * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const engine::Vec2 d{std::cos(a), std::sin(a)};
    const float t = std::min(std::abs(d.x) > 1e-4f ? kAimHalfWidth / std::abs(d.x) : 1e9f, (kAimTop - from.y) / d.y);
    fan.push_back({from + d * t, -1});
  }

  // Sweep the held pointer over the fan; the aim line predicts each landing in its own frame.
  input->PushMouseMove(screen(fan.front().aim));
  input->PushMouseButton(0, true, screen(fan.front().aim));
  for (std::size_t i = 0; i < fan.size(); ++i) {
    if (i > 0) input->PushMouseMove(screen(fan[i].aim));
    Step();
    if (GameEvent::Status() != GameState::Playing || !Session()) break;
    fan[i].landing = CellIndex(*builder, aimLine->PredictLanding(0));
  }
  const engine::Vec2 cancel{from.x, from.y};
  if (!Ready()) {
    // Something moved meanwhile: let go on the launcher, which shoots nothing.
    input->PushMouseButton(0, false, screen(cancel));
    Step();
    return false;
  }

  const float ceiling = s->TopBorder ? s->TopBorder->transform().position().y : BoardLayout::kCeilingY;
  const BoardModel model(*builder, ceiling, s->gameOverBorder);
  const ItemColor first = ColourOf(SlotBall(s->boxCatapult));
  const ItemColor second = ColourOf(SlotBall(s->boxSecond));

  // Several aims may predict one cell (straight and off a wall): score each cell once per colour.
  std::vector<std::pair<int, double>> scored;
  auto evaluate = [&](int landing, ItemColor colour) {
    const int key = landing * 64 + static_cast<int>(colour);
    for (const auto& [k, score] : scored) {
      if (k == key) return score;
    }
    const double score = model.Evaluate(landing, colour);
    scored.emplace_back(key, score);
    return score;
  };
  // Among the aims predicting the same cell, the middle one of each run is the safest.
  auto best = [&](ItemColor colour, double& bestScore) {
    std::optional<std::size_t> pick;
    bestScore = -1e18;
    std::size_t i = 0;
    while (i < fan.size()) {
      std::size_t j = i;
      while (j + 1 < fan.size() && fan[j + 1].landing == fan[i].landing) ++j;
      if (fan[i].landing >= 0) {
        const double score = evaluate(fan[i].landing, colour);
        if (score > bestScore) {
          bestScore = score;
          pick = (i + j) / 2;
        }
      }
      i = j + 1;
    }
    return pick;
  };
  double firstScore = 0;
  double secondScore = -1e18;
  std::optional<std::size_t> choice = best(first, firstScore);
  if (IsBallColor(second) && second != first) {
    const std::optional<std::size_t> other = best(second, secondScore);
    if (other && secondScore > firstScore + kSwapMargin) {
      s->ChangeBoost();
      const bool swapped = RunUntil([&] { return Ready() && ColourOf(SlotBall(s->boxCatapult)) == second; }, kSwapSeconds);
      if (swapped) choice = other;
      if (!Ready()) RunUntil([&] { return Ready(); }, kSwapSeconds);
    }
  }
  if (!choice || !Ready()) {
    Trace(choice ? "no shot: the board moved while aiming" : "no shot: no aim predicts a landing cell");
    input->PushMouseButton(0, false, screen(cancel));
    Step();
    return false;
  }

  // Aim, then let go; should the release land on an interface element, try closer to the launcher.
  const int movesBefore = static_cast<int>(LevelData::LimitAmount());
  Ball* ball = SlotBall(s->boxCatapult);
  engine::Ref<Ball> shot = ball;
  lastShot_ = ball;
  engine::Vec2 aim = fan[*choice].aim;
  for (int attempt = 0; attempt < 3; ++attempt) {
    input->PushMouseMove(screen(aim));
    Step();
    input->PushMouseMove(screen(aim));
    input->PushMouseButton(0, false, screen(aim));
    Step();
    if ((shot && shot->launched) || static_cast<int>(LevelData::LimitAmount()) < movesBefore) break;
    if (!Ready()) break;
    aim = from + (aim - from) * 0.6f;
    input->PushMouseButton(0, true, screen(aim));
  }
  const bool launched = static_cast<int>(LevelData::LimitAmount()) < movesBefore;
  if (def_.trace) {
    const int cell = fan[*choice].landing;
    char second[32] = "not tried";
    if (secondScore > -1e17) std::snprintf(second, sizeof second, "%.1f", secondScore);
    char text[220];
    std::snprintf(text, sizeof text, "shot %d: %s to row %d col %d, score %.1f (catapult %.1f, second ball %s), pets %d on the board, freed %d of %d%s",
                  shots_ + 1, std::string(ToString(ColourOf(shot.get()))).c_str(), cell / kColumns, cell % kColumns,
                  model.Evaluate(cell, ColourOf(shot.get())), firstScore, second, model.PetsLeft(),
                  LevelData::GetTargetCount(), LevelData::GetTotalTargetCount(), launched ? "" : ", not launched");
    Trace(text);
  }
  if (launched) ++shots_;
  return launched;
}

Report AutoPlayer::Play(int level) {
  const auto wallStart = std::chrono::steady_clock::now();
  const double gameStart = engine_.time().unscaledTime;
  auto elapsed = [&] { return static_cast<float>(engine_.time().unscaledTime - gameStart); };
  Report report;
  report.level = level;

  // The board: built, scrolled into view, the first ball in the catapult.
  RunUntil([&] { return Ready(); }, kSettleSeconds);
  int idleShots = 0;
  while (!Decided() && elapsed() < def_.giveUpSeconds && Ready()) {
    if (LevelData::LimitAmount() <= 0) {
      // No moves and still no verdict (the board may still be clearing): wait for it a while.
      RunUntil([&] { return Decided(); }, kSettleSeconds);
      break;
    }
    if (TakeShot()) {
      idleShots = 0;
    } else if (++idleShots > 5) {
      break;
    }
    // Wait for the board to settle; a ball that never comes to rest does not hold the game up, since
    // the launcher takes shots again as soon as the status is back to Playing.
    if (!RunUntil([&] { return Settled(); }, kQuietSeconds)) Trace("the board did not come to rest; shooting on");
    if (def_.trace) {
      Ball* b = lastShot_.get();
      Square* sq = b ? b->square.get() : nullptr;
      Trace(!b ? "  the shot ball is gone" : sq ? "  landed in row " + std::to_string(sq->row) + " col " + std::to_string(sq->col) : "  landed in no cell");
    }
    RunUntil([&] { return Ready(); }, kSettleSeconds);
  }

  const GameState decided = GameEvent::Status();
  if (IsWin(decided)) {
    const double until = engine_.time().unscaledTime + def_.winWaitSeconds;
    while (GameEvent::Status() != GameState::WinMenu && engine_.time().unscaledTime < until) Step();
  } else if (IsLoss(decided)) {
    const double until = engine_.time().unscaledTime + def_.lossWaitSeconds;
    while (GameEvent::Status() != GameState::PreFailed && engine_.time().unscaledTime < until) Step();
  }

  report.won = IsWin(decided);
  if (def_.trace) {
    int onBoard = 0;
    if (creatorBall* builder = Builder()) {
      for (const auto& sq : builder->squares) {
        Ball* b = sq ? sq->Busy() : nullptr;
        if (b && b->itemKind() && b->itemKind()->itemType == ItemTypes::Cub && !b->Destroyed()) ++onBoard;
      }
    }
    for (Ball* b : engine_.FindObjectsOfType<Ball>()) {
      if (b->itemKind() && b->itemKind()->itemType == ItemTypes::Cub && b->falling) {
        char text[120];
        std::snprintf(text, sizeof text, "a falling pet no pot caught, now at %.1f %.1f", b->transform().position().x,
                      b->transform().position().y);
        Trace(text);
      }
    }
    Trace("end: " + std::string(ToString(decided)) + ", pets freed " + std::to_string(LevelData::GetTargetCount()) + " of " +
          std::to_string(LevelData::GetTotalTargetCount()) + ", " + std::to_string(onBoard) + " still on the board");
  }
  report.score = mainscript::Score;
  if (mainscript* s = Session()) bestStars_ = std::max(bestStars_, s->StarCount());
  report.stars = bestStars_;
  report.movesLeft = decidedMoves_ >= 0 ? decidedMoves_ : static_cast<int>(LevelData::LimitAmount());
  report.shots = shots_;
  report.gameSeconds = engine_.time().unscaledTime - gameStart;
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return report;
}

}  // namespace bot
