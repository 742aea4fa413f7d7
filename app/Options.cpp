#include "app/Options.h"

#include <cstdlib>

#include "engine/runtime/Runtime.h"

namespace app {

const char* UsageText() {
  return "usage: fizzblast [flags]\n"
         "  --headless           run without a window or sound\n"
         "  --screenshot FILE    write the frame shown after --after seconds to FILE (PNG) and exit\n"
         "  --after SECONDS      game seconds to run before the screenshot or exit (default 1 with --screenshot)\n"
         "  --data-dir DIR       keep saves and settings in DIR (default $XDG_DATA_HOME/fizzblast)\n"
         "  --seed N             seed the random numbers (repeatable runs)\n"
         "  --window WxH         window or picture size in pixels (default 540x960)\n"
         "  --level N            open level N directly\n"
         "  --scene NAME         open a registered scene by name (Menu, Empty, ArtSheet)\n"
         "  --template PATH      show one screen template alone (a resource path or a file)\n"
         "  --autoplay           the bot plays --level N to its end and prints a JSON report line\n"
         "  --help               this text\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  bool afterGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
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
      char* end = nullptr;
      o.after = std::strtod(v.c_str(), &end);
      if (*end != '\0' || !(o.after >= 0) || o.after > 86400) {
        error = "--after needs a number of seconds, not \"" + v + "\"";
        return std::nullopt;
      }
      afterGiven = true;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      char* end = nullptr;
      o.seed = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0') {
        error = "--seed needs a whole number, not \"" + v + "\"";
        return std::nullopt;
      }
      o.seedGiven = true;
    } else if (a == "--window") {
      if (!value(v)) return std::nullopt;
      if (!engine::ParseSize(v, o.width, o.height)) {
        error = "--window needs WIDTHxHEIGHT (64..8192), not \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--template") {
      if (!value(o.templatePath)) return std::nullopt;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--level") {
      if (!value(v)) return std::nullopt;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 1 || n > 300) {
        error = "--level needs a level number 1..300, not \"" + v + "\"";
        return std::nullopt;
      }
      o.level = static_cast<int>(n);
    } else {
      error = "unknown flag \"" + a + "\"";
      return std::nullopt;
    }
  }
  if (o.autoplay && o.level == 0) {
    error = "--autoplay needs --level N";
    return std::nullopt;
  }
  if (!o.screenshot.empty() && !afterGiven) o.after = 1;
  return o;
}

}  // namespace app
