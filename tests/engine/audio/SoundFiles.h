#pragma once
// Sound files made on the spot for the audio tests: WAV and Ogg bytes, and a scratch folder.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine::testing {

inline void PutLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xFF : 0));
}

struct WavSpec {
  std::uint16_t tag = 1;  // PCM
  std::uint16_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint16_t bits = 16;
  std::uint32_t frames = 11025;  // 0.5 s at 22050 Hz
  // A chunk the reader must step over, placed before "fmt ".
  bool listChunkFirst = false;
  // Bytes of sample data actually present; -1 for all that the header announces.
  long presentBytes = -1;
  bool withFmt = true;
  bool withData = true;
};

inline std::string WavBytes(const WavSpec& s) {
  const std::uint32_t blockAlign = s.channels * s.bits / 8u;
  const std::uint32_t dataBytes = s.frames * blockAlign;
  std::string body = "WAVE";
  if (s.listChunkFirst) {
    body += "LIST";
    PutLe(body, 5, 4);
    body += "INFOx";
    body.push_back('\0');  // pad to an even size
  }
  if (s.withFmt) {
    body += "fmt ";
    PutLe(body, 16, 4);
    PutLe(body, s.tag, 2);
    PutLe(body, s.channels, 2);
    PutLe(body, s.rate, 4);
    PutLe(body, std::uint64_t{s.rate} * blockAlign, 4);
    PutLe(body, blockAlign, 2);
    PutLe(body, s.bits, 2);
  }
  if (s.withData) {
    body += "data";
    PutLe(body, dataBytes, 4);
    const std::size_t present = s.presentBytes < 0 ? dataBytes : static_cast<std::size_t>(s.presentBytes);
    // A quiet square wave: real samples, in case a device decodes them.
    for (std::size_t i = 0; i < present; ++i) body.push_back(static_cast<char>((i / 64) % 2 ? 0x10 : 0xF0));
  }
  std::string out = "RIFF";
  PutLe(out, body.size(), 4);
  return out + body;
}

// One Ogg page holding one whole packet (the reader does not check the page checksum).
inline std::string OggPage(std::uint64_t granule, std::uint32_t serial, const std::string& packet) {
  std::string page = "OggS";
  page.push_back('\0');  // version
  page.push_back('\0');  // header type
  PutLe(page, granule, 8);
  PutLe(page, serial, 4);
  PutLe(page, 0, 4);  // sequence
  PutLe(page, 0, 4);  // checksum
  const std::size_t segments = packet.size() / 255 + 1;
  page.push_back(static_cast<char>(segments));
  for (std::size_t i = 0; i + 1 < segments; ++i) page.push_back(static_cast<char>(255));
  page.push_back(static_cast<char>(packet.size() % 255));
  return page + packet;
}

inline std::string VorbisIdPacket(int channels, std::uint32_t rate) {
  std::string p = "\x01vorbis";
  PutLe(p, 0, 4);
  p.push_back(static_cast<char>(channels));
  PutLe(p, rate, 4);
  PutLe(p, 0, 12);  // bit rates
  p.push_back('\xB8');
  p.push_back('\x01');
  return p;
}

inline std::string OpusIdPacket(int channels, std::uint16_t preSkip) {
  std::string p = "OpusHead";
  p.push_back('\x01');
  p.push_back(static_cast<char>(channels));
  PutLe(p, preSkip, 2);
  PutLe(p, 48000, 4);
  PutLe(p, 0, 3);
  return p;
}

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("fizz-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes bytes into a file of this folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::testing
