/*
 * Carries out the operator's patch commands against the SQLite store. RunPatch splits the words
 * into Arguments, checks the command, opens the database and hands over to one command function.
 * Publish is the long path: MakePatches turns a folder into download-ready data keyed by patch
 * name, and Publish compares that with the latest stored level to build the next one. Trouble
 * travels as exceptions, which RunPatch turns into a message and an exit status. Results go to the
 * stream the caller passes in.
 */
#include "server/PatchTool.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/archive/ZipArchive.h"
#include "engine/crypto/Md5.h"
#include "server/Log.h"
#include "server/UpdateService.h"
#include "server/store/SqliteRepository.h"

namespace server {

namespace fs = std::filesystem;

namespace {

// The game reads no patch file larger than this.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;

// Thrown for a wrong command line; RunPatch answers with the usage text and status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Thrown when the folder or a file in it cannot be used; RunPatch prints the reason alone and
// returns 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The sorted command line. `words` keeps the order given, the command first; options and flags are
// keyed with their leading dashes, so a lookup must say "--db", not "db".
struct Arguments {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  std::set<std::string> flags;

  // Tells an option that was not given (nullopt) from one given as an empty string; Publish needs
  // the difference for --info and --url.
  std::optional<std::string> Optional(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
  // The reference points into `options`, so it must not outlive these Arguments. An empty value
  // counts as given.
  const std::string& Required(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) throw UsageError("missing " + name);
    return it->second;
  }
};

// A known flag stands alone, any other "--name" takes the next argument as its value, and the rest
// are words. So publish --info Hi art gives the words publish and art and the option --info with
// the value Hi.
Arguments Parse(const std::vector<std::string>& args) {
  static const std::set<std::string> kFlags = {"--files"};
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A bare "--" is too short to be an option and stays a word.
    if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
      if (kFlags.count(arg)) {
        parsed.flags.insert(arg);
        continue;
      }
      // The next argument is taken whatever it looks like, so the text of a notice may itself
      // begin with dashes.
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      // emplace leaves an existing entry alone and reports false, which is how a repeated option
      // is noticed.
      if (!parsed.options.emplace(arg, args[i + 1]).second) throw UsageError(arg + " given twice");
      ++i;
    } else {
      parsed.words.push_back(arg);
    }
  }
  return parsed;
}

std::int64_t VersionCode(const std::string& text) {
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end pointer is checked too:
  // "12a" yields 12 but stops early. "-1" parses whole and fails the range test; "+1" does not
  // parse at all.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || text.empty() || value < 0 ||
      value > std::numeric_limits<std::int32_t>::max()) {
    throw UsageError("--version-code must be a whole number from 0 to 2147483647: " + Printable(text, 40));
  }
  return value;
}

// Unix seconds as UTC text: 0 gives 1970-01-01T00:00:00Z, whose 20 characters fit the buffer with
// room to spare.
std::string IsoTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Looks at the form only: a lower-case scheme, at most 2048 bytes, no blank, tab or line break.
// Nothing is fetched.
bool IsWebAddress(const std::string& url) {
  return (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) && url.size() <= 2048 &&
         url.find_first_of(" \t\r\n") == std::string::npos;
}

// One file of the folder, made into what a device downloads.
struct Made {
  std::string source;  // the path inside DIR, for messages
  std::string name;
  // The bytes a device downloads: the file itself, or the zip archive around it.
  std::string data;
  // MD5 of the file before packing. Publish compares this one, so the way a zip is built plays no
  // part in whether a file counts as changed.
  std::string contentMd5;
};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure("cannot read " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty file sets the fail bit of `bytes`, not of `in`, so it reads as an empty string
  // instead of an error.
  if (in.bad()) throw Failure("cannot read " + file.string());
  return std::move(bytes).str();
}

// A file that is refused throws and ends the whole publish before anything is stored. The map is
// ordered by name, so entries and printed lines do not depend on the order in which the folder is
// walked.
std::map<std::string, Made> MakePatches(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Failure(dir.string() + " is not a folder");
  std::map<std::string, Made> made;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
  if (ec) throw Failure("cannot read " + dir.string() + ": " + ec.message());
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw Failure("cannot read " + dir.string() + ": " + ec.message());
    const fs::directory_entry& entry = *it;
    const std::string leaf = entry.path().filename().string();
    if (!leaf.empty() && leaf.front() == '.') {
      // Skipping the entry alone would still walk into a hidden folder, so the descent is turned
      // off as well.
      if (entry.is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // Has to come before the regular-file test, which follows links and would accept a link to a
    // file.
    if (entry.is_symlink(ec)) {
      if (entry.is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!entry.is_regular_file(ec)) continue;
    const std::string relative = fs::relative(entry.path(), dir, ec).generic_string();
    if (ec || relative.empty()) throw Failure("cannot place " + entry.path().string() + " inside " + dir.string());
    // Tested before reading, so an oversized file is not loaded into memory.
    if (entry.file_size(ec) > kMaxFileBytes) throw Failure(Printable(relative, 200) + " is larger than 64 MiB");

    Made patch;
    patch.source = relative;
    std::string bytes = ReadFile(entry.path());
    // Taken here because `bytes` is moved away below, into the patch or into the archive.
    patch.contentMd5 = engine::crypto::Md5Hex(bytes);
    const std::size_t slash = relative.rfind('/');
    // Drops the last extension only: "a.b.json" gives "a.b".
    const std::string stem = fs::path(leaf).stem().string();
    // A streaming asset is named like its file without the extension; any other resource like its path
    // without the extension, "/" as "_!_".
    if (slash == std::string::npos) {
      patch.name = stem;
    } else {
      // For art/icons/a.png the folder part "art/icons/" and the stem "a" are joined and become
      // "art_!_icons_!_a".
      for (char c : relative.substr(0, slash + 1) + stem) {
        if (c == '/') {
          patch.name += "_!_";
        } else {
          patch.name += c;
        }
      }
    }
    if (!IsPatchName(patch.name)) {
      throw Failure(Printable(relative, 200) + " cannot be a patch: its name \"" + Printable(patch.name, 100) +
                    "\" would be empty, over 200 bytes, hidden, or hold \"..\", \"\\\" or a control character");
    }
    if (slash == std::string::npos) {
      patch.data = std::move(bytes);
    } else {
      engine::ZipWriter zip;
      zip.Add(stem, std::move(bytes));
      std::string reason;
      std::optional<std::string> archive = zip.Finish(&reason);
      if (!archive) throw Failure("cannot pack " + Printable(relative, 200) + ": " + reason);
      patch.data = std::move(*archive);
      // The archive adds its own headers, so a file just under the limit can pass the first size
      // test and still end up over it here.
      if (patch.data.size() > kMaxFileBytes) throw Failure(Printable(relative, 200) + " packs to more than 64 MiB");
    }
    // Dropping the extension lets two files meet: Config.json and Config.txt would both be Config.
    if (auto at = made.find(patch.name); at != made.end()) {
      throw Failure(Printable(at->second.source, 200) + " and " + Printable(relative, 200) +
                    " would both be the patch " + Printable(patch.name, 200));
    }
    // Copied first, because `patch`, which holds the name, is moved in the same call.
    std::string name = patch.name;
    made.emplace(std::move(name), std::move(patch));
  }
  return made;
}

// Builds the whole next level, not a difference. Say level 3 holds A (version 1), B (version 3)
// and a marker for C (version 2), and the folder holds A unchanged and a new D. Level 4 then has A
// still at 1, D at 4, a marker for B at 4 and C's marker still at 2: one changed, one removed, one
// unchanged.
void Publish(const Arguments& args, store::Repository& repository, std::ostream& out, std::int64_t now) {
  const std::int64_t versionCode = VersionCode(args.Required("--version-code"));
  if (args.words.size() != 2) throw UsageError("publish takes one folder");
  const std::optional<std::string> infoOption = args.Optional("--info");
  if (infoOption && infoOption->size() > 4096) throw UsageError("--info must be at most 4096 bytes");
  const std::optional<std::string> urlOption = args.Optional("--url");
  // An empty --url passes on purpose: stored empty, it makes UpdateService::Check use this
  // server's own template.
  if (urlOption && !urlOption->empty() && (!IsWebAddress(*urlOption) || urlOption->find("{0}") == std::string::npos)) {
    throw UsageError("--url must be an http or https address holding {0} (the name) and usually {1} (the version)");
  }
  const std::map<std::string, Made> files = MakePatches(args.words[1]);

  const std::optional<store::PatchLevel> previous = repository.LatestPatchLevel(versionCode);
  // Unless given, the notice and the address stay those of the latest level.
  const std::string info = infoOption ? *infoOption : previous ? previous->info : std::string();
  const std::string url = urlOption ? *urlOption : previous ? previous->url : std::string();
  // Without an earlier level the count starts from 0, so the first level is number 1.
  const std::int64_t previousNumber = previous ? previous->patchVersion : 0;
  const std::int64_t number = previousNumber + 1;
  std::map<std::string, store::PatchEntry> before;
  if (previous) {
    for (const store::PatchEntry& entry : previous->entries) before[entry.name] = entry;
  }

  store::PatchLevel level;
  level.versionCode = versionCode;
  level.info = info;
  level.url = url;
  std::vector<store::PatchUpload> uploads;
  std::vector<std::string> changed, removed;
  int kept = 0;
  for (const auto& [name, file] : files) {
    auto old = before.find(name);
    // An empty md5 means a delete marker, so a file that comes back after its removal is uploaded
    // as new. A kept entry is copied with its old version, and nothing is uploaded for it.
    if (old != before.end() && !old->second.md5.empty() && old->second.contentMd5 == file.contentMd5) {
      level.entries.push_back(old->second);
      ++kept;
      continue;
    }
    // md5 and size describe the data as downloaded, packed or not; contentMd5 is stored beside
    // them for the next comparison.
    store::PatchEntry entry{name, number, engine::crypto::Md5Hex(file.data), file.contentMd5,
                            static_cast<std::int64_t>(file.data.size())};
    level.entries.push_back(entry);
    uploads.push_back({name, entry.md5, file.data});
    changed.push_back(Printable(name, 200) + " (" + Printable(file.source, 200) + ") version=" +
                      std::to_string(number) + " size=" + std::to_string(entry.size) + " md5=" + entry.md5);
  }
  // The other direction: names of the latest level that the folder no longer holds. Without this
  // pass they would drop out of the level with no marker.
  for (const auto& [name, entry] : before) {
    if (files.count(name)) continue;
    if (entry.md5.empty()) {
      level.entries.push_back(entry);  // removed before: stays removed
      continue;
    }
    level.entries.push_back({name, number, "", "", 0});
    removed.push_back(name);
  }
  // A new notice or address alone is enough for a new level, with its entries carried over. The
  // first publish for a version code goes through even with an empty folder, since there is no
  // `previous` to equal.
  if (changed.empty() && removed.empty() && previous && previous->info == info && previous->url == url) {
    out << "nothing changed: version code " << versionCode << " stays at patch level " << previousNumber << "\n";
    return;
  }
  // The level was worked out against previousNumber, so that number is handed over with it. The
  // output reports the number the store returns.
  const std::int64_t stored = repository.PublishPatchLevel(level, uploads, previousNumber, now);
  out << "published patch level " << stored << " of version code " << versionCode << ": " << changed.size()
      << " changed, " << removed.size() << " removed, " << kept << " unchanged\n";
  for (const std::string& line : changed) out << "  changed " << line << "\n";
  for (const std::string& name : removed) out << "  removed " << Printable(name, 200) << "\n";
}

// Delete markers are counted apart and add nothing to the size, so files= and size= cover only
// what can be downloaded.
void List(const Arguments& args, store::Repository& repository, std::ostream& out) {
  std::optional<std::int64_t> versionCode;
  if (const auto code = args.Optional("--version-code")) versionCode = VersionCode(*code);
  const std::vector<store::PatchLevel> levels = repository.PatchLevels(versionCode);
  for (const store::PatchLevel& level : levels) {
    int files = 0;
    int markers = 0;
    std::int64_t size = 0;
    for (const store::PatchEntry& entry : level.entries) {
      if (entry.md5.empty()) {
        ++markers;
      } else {
        ++files;
        size += entry.size;
      }
    }
    out << "level versionCode=" << level.versionCode << " patchVersion=" << level.patchVersion << " files=" << files
        << " removed=" << markers << " size=" << size << " created=" << IsoTime(level.createdAt)
        << " url=" << (level.url.empty() ? std::string("-") : Printable(level.url)) << " info=\""
        << Printable(level.info) << "\"\n";
    if (!args.flags.count("--files")) continue;
    for (const store::PatchEntry& entry : level.entries) {
      out << "  " << Printable(entry.name) << " version=" << entry.version;
      if (entry.md5.empty()) {
        out << " removed\n";
      } else {
        out << " size=" << entry.size << " md5=" << entry.md5 << "\n";
      }
    }
  }
  out << levels.size() << " levels\n";
}

void Package(const Arguments& args, store::Repository& repository, std::ostream& out, std::int64_t now) {
  store::AppPackage package;
  package.versionCode = VersionCode(args.Required("--version-code"));
  package.url = args.Required("--url");
  // Unlike the template of publish, this address needs no {0}: it is one page for the whole app.
  if (!IsWebAddress(package.url)) throw UsageError("--url must be an http or https address");
  package.info = args.Optional("--info").value_or("");
  if (package.info.size() > 4096) throw UsageError("--info must be at most 4096 bytes");
  package.createdAt = now;
  repository.SetPackage(package);
  out << "package versionCode=" << package.versionCode << " url=" << Printable(package.url)
      << ": devices with a lower version code are sent to its page\n";
}

void Packages(store::Repository& repository, std::ostream& out) {
  const std::vector<store::AppPackage> packages = repository.Packages();
  for (const store::AppPackage& package : packages) {
    out << "package versionCode=" << package.versionCode << " url=" << Printable(package.url) << " info=\""
        << Printable(package.info) << "\" created=" << IsoTime(package.createdAt) << "\n";
  }
  out << packages.size() << " packages\n";
}

}  // namespace

const char* PatchUsage() {
  return R"(usage: fizzblast-server patch COMMAND --db PATH ...
  publish --version-code N DIR [--info TEXT] [--url TEMPLATE]
                       a new patch level from DIR, a folder laid out like the game's resources:
                       changed or new files become patch files, removed ones delete markers
                       (--url: download address template, {0} = name, {1} = version; default this server)
  list [--version-code N] [--files]
                       the patch levels (--files: with every file of each)
  package --version-code N --url URL [--info TEXT]
                       a newer app package: devices of a lower version code are sent to URL
  packages             the declared packages
)";
}

int RunPatch(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err, Clock clock) {
  try {
    const Arguments args = Parse(argv);
    if (args.words.empty()) throw UsageError("missing command");
    const std::string& command = args.words[0];
    static const std::set<std::string> kCommands = {"publish", "list", "package", "packages"};
    if (!kCommands.count(command)) throw UsageError("unknown command: " + Printable(command, 40));
    // publish is left out because it takes a folder and counts its words itself.
    if (command != "publish" && args.words.size() != 1) throw UsageError(command + " takes no further words");
    // Opened only after the command is known, so a mistyped command never reaches the database.
    store::SqliteRepository repository(args.Required("--db"));
    const std::int64_t now = clock();
    if (command == "publish") Publish(args, repository, out, now);
    if (command == "list") List(args, repository, out);
    if (command == "package") Package(args, repository, out, now);
    if (command == "packages") Packages(repository, out);
    return 0;
  } catch (const UsageError& error) {
    // This handler must stay ahead of the general one: UsageError is a std::exception too and
    // would otherwise end as status 1 without the usage text.
    err << "fizzblast-server patch: " << error.what() << "\n" << PatchUsage();
    return 2;
  } catch (const std::exception& error) {
    err << "fizzblast-server patch: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace server
