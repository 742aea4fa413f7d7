// Parse and print of a save-sized document: the work the client does on every save and at start-up.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "game/client/json/Json.h"

namespace {

using namespace ZynPlugin::Data::Json;

// A deterministic document shaped like the save file (about 10 KB of compact text): module objects
// with ints, longs, floats, bools, Chinese strings and arrays.
JObjectPtr MakeSaveDocument() {
  // A fixed time keeps the text the same from run to run. Being 64-bit, it also makes sums such as
  // kNow + 3600 64-bit.
  constexpr std::int64_t kNow = 1712345678;
  auto document = JObject::New();

  auto ads = JObject::New();
  ads->Set("IsVip", false);
  ads->Set("WatchTimes", 3);
  ads->Set("AdUnlockLevel", 12);
  ads->Set("EndWatchTime", kNow + 3600);
  document->Set("Ads", ads);

  auto game = JObject::New();
  auto levels = JObject::New();
  for (int level = 1; level <= 240; ++level) {
    auto entry = JObject::New();
    entry->Set("Star", level % 3 + 1);
    // The remainder is taken before 1000 is added, so scores run from 1000 to 9999. Level 66 gives
    // 66 * 137 = 9042, remainder 42, score 1042.
    entry->Set("Score", 1000 + level * 137 % 9000);
    levels->Set(level, entry);
  }
  game->Set("Level", levels);
  game->Set("IsNewPlayer", false);
  game->Set("Gems", 1250);
  auto stamina = JObject::New();
  stamina->Set("Value", 4);
  stamina->Set("RestoreStart", kNow - 600);
  game->Set("Stamina", stamina);
  game->Set("LastExitGameTime", kNow);
  document->Set("Game", game);

  auto sign = JObject::New();
  sign->Set("LastSignTime", kNow - 86400);
  sign->Set("SignDayNum", 5);
  document->Set("DailySign", sign);

  auto wheel = JObject::New();
  wheel->Set("TodayTurnTimes", 2);
  wheel->Set("LastTurnTime", kNow - 120);
  wheel->Set("UpgradeTimes", 1.5f);
  wheel->Set("isFirstOpenToday", true);
  document->Set("LuckyTurn", wheel);

  auto profile = JObject::New();
  profile->Set("nick", "泡泡龙大师");
  profile->Set("motto", "每天都要开心，救出所有的小宠物！");
  auto messages = JArray::New();
  for (int i = 0; i < 16; ++i) {
    auto message = JObject::New();
    message->Set("id", i);
    message->Set("text", "恭喜你获得了第" + std::to_string(i) + "关的三星奖励");
    message->Set("time", kNow - i * 3600);
    message->Set("read", i % 2 == 0);
    messages->Add(message);
  }
  profile->Set("messages", messages);
  auto tuning = JArray::New();
  // The 40 values climb from 0.333 to about 2.283. Few such fractions have an exact binary form,
  // so they give number printing and parsing real work.
  for (int i = 0; i < 40; ++i) tuning->Add(0.05f * static_cast<float>(i) + 0.333f);
  profile->Set("tuning", tuning);
  document->Set("Profile", profile);
  return document;
}

// The static is built on the first call and lives until the program ends, so the returned
// reference stays valid. Every benchmark here calls this before its timed loop, which keeps
// building the document out of the results.
const std::string& SaveText() {
  static const std::string text = MakeSaveDocument()->ToString();
  return text;
}

void BM_Parse(benchmark::State& state) {
  const std::string& text = SaveText();
  for (auto _ : state) {
    JTokenPtr document = JToken::Parse(text);
    // DoNotOptimize makes the result count as used, so the compiler cannot drop the parse.
    benchmark::DoNotOptimize(document);
  }
  // Iterations times input length lets the library report bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Parse);

void BM_WriteCompact(benchmark::State& state) {
  // The tree to print comes from the parser, not straight from MakeSaveDocument, and is made once
  // outside the timing.
  const JTokenPtr document = JToken::Parse(SaveText());
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = document->ToString();
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteCompact);

void BM_WriteIndented(benchmark::State& state) {
  const JTokenPtr document = JToken::Parse(SaveText());
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = document->ToFormatString();
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  // Throughput counts the bytes ToFormatString produced, so layout characters count too; compare
  // times rather than byte rates with the compact run.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteIndented);

}  // namespace
