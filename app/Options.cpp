/*
 * Turns the command line into an Options value, or into an error text for the user. ParseOptions
 * walks the arguments once, passes numbers and sizes to strict parsers that return nothing on bad
 * input, and stops at the first fault. Rules that span several flags are checked after the walk,
 * so the order of flags does not matter. One table of usage lines feeds both the full help and the
 * line added to a refusal.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace app {
namespace {

// The flag is the key FlagUsage looks up; the line is printed as it stands, indent included. Both
// views point at string literals, which live as long as the program.
struct FlagHelp {
  std::string_view flag;
  std::string_view line;
};

// One line per flag, in the order --help lists them.
constexpr FlagHelp kFlags[] = {
    {"--headless", "  --headless           run without a window or sound"},
    {"--screenshot", "  --screenshot FILE    write the frame shown after --after seconds to FILE (PNG) and exit"},
    {"--after",
     "  --after SECONDS      game seconds to run before the screenshot or exit, 0..86400 (default 1 with "
     "--screenshot)"},
    {"--data-dir", "  --data-dir DIR       keep saves and settings in DIR (default $XDG_DATA_HOME/fizzblast)"},
    {"--seed", "  --seed N             seed the random numbers (repeatable runs), 0..18446744073709551615"},
    {"--window", "  --window WxH         window or picture size in pixels, 64..8192 each (default 540x960)"},
    {"--level", "  --level N            open level N (1..300) directly; exit code 2 when the level is refused"},
    {"--scene", "  --scene NAME         open a registered scene by name (Menu, Game, Empty, ArtSheet)"},
    {"--template", "  --template PATH      show one screen template alone (a path in the language folder, or a file)"},
    {"--autoplay", "  --autoplay           the bot plays --level N to its end and prints a JSON report line"},
    {"--server", "  --server URL         the game centre's base URL (http:// or https://), instead of the build's"},
    {"--help", "  --help               this text"},
};

// The whole 64-bit range, so the comparison with max cannot refuse a seed; a larger number is
// caught as an overflow by from_chars.
constexpr std::uint64_t kMaxSeed = std::numeric_limits<std::uint64_t>::max();
// These limits are also spelled out as text in the usage lines and the refusal messages, so a
// change here has to be made there too.
constexpr double kMaxAfter = 86400;
constexpr int kMinSide = 64;
constexpr int kMaxSide = 8192;
constexpr int kLastLevel = 300;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal digits only: no sign, no blanks, no base prefix, nothing after them.
std::optional<std::uint64_t> ParseWhole(std::string_view text, std::uint64_t min, std::uint64_t max) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too big for 64 bits comes back as an error in ec, not as a wrapped value. Leading
  // zeros are accepted: "007" is 7.
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

// Digits with at most one decimal point ("2", "0.5", ".5", "3."): no sign, exponent, hex or blanks.
std::optional<double> ParseSeconds(std::string_view text) {
  int digits = 0;
  int points = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  // Refuses "." for having no digit and "1.2.3" for having two points. The loop has already turned
  // away "inf" and "nan", which from_chars would accept.
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // No lower bound is tested, since a minus sign never gets past the loop.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value > kMaxAfter) {
    return std::nullopt;
  }
  return value;
}

// Splits at the first lower-case x, so "540x960x2" fails on its second half, "960x2". Both halves
// are parsed before either is stored, which leaves width and height untouched on failure.
bool ParseWindow(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  const auto w = ParseWhole(text.substr(0, x), kMinSide, kMaxSide);
  const auto h = ParseWhole(text.substr(x + 1), kMinSide, kMaxSide);
  if (!w || !h) return false;
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

// The reason, then the flag's own line of the usage text.
std::string Refuse(std::string_view flag, const std::string& reason) { return reason + "\n" + FlagUsage(flag); }

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

}  // namespace

const char* UsageText() {
  // Built on the first call and kept for the program's life, so the returned pointer stays valid.
  static const std::string text = [] {
    std::string t = "usage: fizzblast [flags]\n";
    for (const FlagHelp& f : kFlags) {
      t += f.line;
      t += '\n';
    }
    return t;
  }();
  return text.c_str();
}

std::string FlagUsage(std::string_view flag) {
  for (const FlagHelp& f : kFlags) {
    if (f.flag == flag) return std::string(f.line);
  }
  return {};
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  bool afterGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the flag and moves i onto it, so the loop does not read it as a
    // flag. It is taken whatever it looks like, even with leading dashes. The reference a was
    // bound before the move and still names the flag in messages.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = Refuse(a, a + " needs a value");
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (a == "--after") {
      if (!value(v)) return std::nullopt;
      const std::optional<double> seconds = ParseSeconds(v);
      if (!seconds) {
        error = Refuse(a, "--after needs a number of seconds 0..86400, such as 2 or 0.5, not " + Quoted(v));
        return std::nullopt;
      }
      o.after = *seconds;
      // Tells an explicit "--after 0" from no --after at all, as both leave o.after at 0.
      afterGiven = true;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      const std::optional<std::uint64_t> seed = ParseWhole(v, 0, kMaxSeed);
      if (!seed) {
        error = Refuse(a, "--seed needs a whole number 0..18446744073709551615, not " + Quoted(v));
        return std::nullopt;
      }
      o.seed = *seed;
      // 0 is a valid seed, so the number alone cannot show whether one was given.
      o.seedGiven = true;
    } else if (a == "--window") {
      if (!value(v)) return std::nullopt;
      if (!ParseWindow(v, o.width, o.height)) {
        error = Refuse(a, "--window needs WIDTHxHEIGHT (64..8192 each), not " + Quoted(v));
        return std::nullopt;
      }
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--template") {
      if (!value(o.templatePath)) return std::nullopt;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--server") {
      if (!value(v)) return std::nullopt;
      const bool http = v.starts_with("http://") || v.starts_with("https://");
      // Where the host begins. A bare scheme is refused: for https the host would start at 8 in a
      // text 8 long. With no "://" the sum wraps round to 2, but the http test has then already
      // failed.
      const std::size_t host = v.find("://") + 3;
      if (!http || host >= v.size() || v.find_first_of(" \t\r\n") != std::string::npos) {
        error =
            Refuse(a, "--server needs an http:// or https:// address, such as http://127.0.0.1:8760, not " + Quoted(v));
        return std::nullopt;
      }
      o.server = v;
    } else if (a == "--level") {
      if (!value(v)) return std::nullopt;
      // The minimum of 1 keeps 0 free to mean that no level was given, which the --autoplay check
      // below relies on.
      const std::optional<std::uint64_t> level = ParseWhole(v, 1, kLastLevel);
      if (!level) {
        error = Refuse(a, "--level needs a level number 1..300, not " + Quoted(v));
        return std::nullopt;
      }
      o.level = static_cast<int>(*level);
    } else {
      error = "unknown flag " + Quoted(a) + "\n" + UsageText();
      // Drops the usage text's last line break, so this error ends like the others, without one;
      // main adds its own when printing.
      error.pop_back();
      return std::nullopt;
    }
  }
  if (o.autoplay && o.level == 0) {
    error = Refuse("--autoplay", "--autoplay needs --level N");
    return std::nullopt;
  }
  // A lone --screenshot waits one second of game time, while "--after 0" with it keeps 0 and main
  // then takes the first frame.
  if (!o.screenshot.empty() && !afterGiven) o.after = 1;
  return o;
}

}  // namespace app
