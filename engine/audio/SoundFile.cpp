/*
 * Works out a sound's length, sample rate and channel count from its container headers.
 * ReadSoundFileInfo measures the stream, looks at the first four bytes and hands over to the WAV
 * or the Ogg reader. The WAV reader walks the chunks from the front; the Ogg reader takes the
 * stream header from the first page, then searches backwards from the end for the final position.
 * Both fetch bytes through ReadAt with absolute offsets, so neither depends on where the stream
 * stood before.
 */
#include "engine/audio/SoundFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {
namespace {

constexpr std::uint16_t kWavPcm = 0x0001;
constexpr std::uint16_t kWavMsAdpcm = 0x0002;
constexpr std::uint16_t kWavFloat = 0x0003;
constexpr std::uint16_t kWavALaw = 0x0006;
constexpr std::uint16_t kWavMuLaw = 0x0007;
constexpr std::uint16_t kWavImaAdpcm = 0x0011;
constexpr std::uint16_t kWavExtensible = 0xFFFE;
constexpr int kMaxChannels = 64;
// Enough of the end of an Ogg file to hold its last page (a page is at most 65307 bytes).
constexpr std::uint64_t kOggTail = 65536;
constexpr std::uint64_t kOggPageHeader = 27;

// Multi-byte fields are little-endian in both containers: bytes 44 AC give 0xAC44, which is 44100.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  // Widening comes before the shift: a byte of 0x80 or more shifted by 24 as a plain int would
  // reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

bool ReadAt(std::istream& in, std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  // An earlier short read leaves the fail flag set, which would make the seek and read fail too.
  // On a false return, out may already be partly filled.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
  return in.gcount() == static_cast<std::streamsize>(count);
}

// The fields stand in the order of the fmt chunk, and ReadWav fills them by position, so
// reordering them would mix up the values.
struct WavFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t byteRate = 0;
  std::uint16_t blockAlign = 0;
};

std::optional<SoundFileInfo> ReadWav(std::istream& in, std::uint64_t size, std::string& error) {
  std::array<std::uint8_t, 12> riff{};
  if (!ReadAt(in, 0, riff.data(), riff.size()) || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
    error = "RIFF file is not a WAVE file";
    return std::nullopt;
  }
  std::optional<WavFormat> format;
  std::optional<std::uint64_t> dataBytes;
  std::optional<std::uint32_t> factSamples;
  std::uint64_t pos = 12;
  // fmt and data may come in either order, so the walk goes on until both are known. A fact chunk
  // counts if it is met before that point.
  while (pos + 8 <= size && !(format && dataBytes)) {
    std::array<std::uint8_t, 8> head{};
    if (!ReadAt(in, pos, head.data(), head.size())) break;
    const std::uint64_t length = Le32(head.data() + 4);
    const std::uint64_t body = pos + 8;
    if (std::memcmp(head.data(), "fmt ", 4) == 0) {
      std::array<std::uint8_t, 40> fmt{};
      if (length < 16 || !ReadAt(in, body, fmt.data(), std::min<std::size_t>(fmt.size(), length))) {
        error = "WAV fmt chunk is too short";
        return std::nullopt;
      }
      WavFormat f{Le16(fmt.data()), Le16(fmt.data() + 2), Le32(fmt.data() + 4), Le32(fmt.data() + 8),
                  Le16(fmt.data() + 12)};
      // The extensible header carries the real encoding in the first two bytes of its sub-format.
      if (f.tag == kWavExtensible) f.tag = length >= 40 ? Le16(fmt.data() + 24) : 0;
      format = f;
    } else if (std::memcmp(head.data(), "fact", 4) == 0 && length >= 4) {
      std::array<std::uint8_t, 4> fact{};
      if (ReadAt(in, body, fact.data(), fact.size())) factSamples = Le32(fact.data());
    } else if (std::memcmp(head.data(), "data", 4) == 0) {
      // The loop condition ensures body <= size, so the subtraction cannot wrap. A header claiming
      // 1000 bytes with 600 left gives 600.
      dataBytes = std::min(length, size - body);
    }
    pos = body + length + (length & 1);  // chunks are padded to an even size
  }
  if (!format) {
    error = "WAV file has no fmt chunk";
    return std::nullopt;
  }
  if (!dataBytes) {
    error = "WAV file has no data chunk";
    return std::nullopt;
  }
  if (format->channels == 0 || format->channels > kMaxChannels || format->sampleRate == 0) {
    error = "WAV file has a bad format (" + std::to_string(format->channels) + " channels, " +
            std::to_string(format->sampleRate) + " Hz)";
    return std::nullopt;
  }
  double seconds = 0;
  switch (format->tag) {
    case kWavPcm:
    case kWavFloat:
    case kWavALaw:
    case kWavMuLaw:
      if (format->blockAlign == 0) {
        error = "WAV file has a block size of 0";
        return std::nullopt;
      }
      {
        // With 4-byte frames at 44100 Hz, 176402 bytes hold 44100 whole frames and last 1 second;
        // the 2 spare bytes are dropped.
        const std::uint64_t wholeFrames = *dataBytes / format->blockAlign;  // a partial frame is not played
        seconds = static_cast<double>(wholeFrames) / format->sampleRate;
      }
      break;
    case kWavMsAdpcm:
    case kWavImaAdpcm:
      // ADPCM packs samples into compressed blocks, so bytes divided by blockAlign would count
      // blocks, not samples. The fact chunk's sample count is preferred, with the average byte
      // rate as the fallback.
      if (factSamples) {
        seconds = static_cast<double>(*factSamples) / format->sampleRate;
      } else if (format->byteRate > 0) {
        seconds = static_cast<double>(*dataBytes) / format->byteRate;
      } else {
        error = "ADPCM WAV file gives no length";
        return std::nullopt;
      }
      break;
    // Tag 0, set above for an extensible header under 40 bytes, ends up here too.
    default:
      error = "unsupported WAV encoding " + std::to_string(format->tag);
      return std::nullopt;
  }
  return SoundFileInfo{static_cast<float>(seconds), static_cast<int>(format->sampleRate), format->channels};
}

std::optional<SoundFileInfo> ReadOgg(std::istream& in, std::uint64_t size, std::string& error) {
  std::array<std::uint8_t, kOggPageHeader + 255> page{};
  if (!ReadAt(in, 0, page.data(), kOggPageHeader) ||
      !ReadAt(in, kOggPageHeader, page.data() + kOggPageHeader, page[26])) {
    error = "Ogg file is cut short";
    return std::nullopt;
  }
  // Identifies the logical stream, so that pages of other streams in the same file are passed over
  // in the search below.
  const std::uint32_t serial = Le32(page.data() + 14);
  const std::uint64_t packetStart = kOggPageHeader + page[26];
  std::array<std::uint8_t, 19> id{};
  if (!ReadAt(in, packetStart, id.data(), id.size())) {
    error = "Ogg file is cut short";
    return std::nullopt;
  }
  int channels = 0;
  std::uint32_t granuleRate = 0;
  std::uint64_t preSkip = 0;
  if (std::memcmp(id.data(), "\x01vorbis", 7) == 0) {
    channels = id[11];
    granuleRate = Le32(id.data() + 12);
  } else if (std::memcmp(id.data(), "OpusHead", 8) == 0) {
    channels = id[9];
    preSkip = Le16(id.data() + 10);
    granuleRate = 48000;  // Opus positions always count 48 kHz samples
  } else {
    error = "Ogg file holds neither Vorbis nor Opus";
    return std::nullopt;
  }
  if (channels == 0 || granuleRate == 0) {
    error = "Ogg file has a bad stream header";
    return std::nullopt;
  }
  // The length is the sample position of the stream's last page.
  const std::uint64_t tailStart = size > kOggTail ? size - kOggTail : 0;
  std::vector<std::uint8_t> tail(size - tailStart);
  if (!ReadAt(in, tailStart, tail.data(), tail.size())) {
    error = "Ogg file cannot be read";
    return std::nullopt;
  }
  std::optional<std::uint64_t> lastGranule;
  // Goes from the last offset where a whole page header fits down to 0. The start is one higher
  // because at is decremented before use: a 100-byte tail starts at 74 and tests 73 first.
  for (std::size_t at = tail.size() >= kOggPageHeader ? tail.size() - kOggPageHeader + 1 : 0; at-- > 0;) {
    const std::uint8_t* p = tail.data() + at;
    // The letters OggS can also occur inside packet data, so version 0 and the serial must match
    // too.
    if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0 || Le32(p + 14) != serial) continue;
    const std::uint64_t granule = Le64(p + 6);
    if (granule == ~std::uint64_t{0}) continue;  // a page where no packet ends
    lastGranule = granule;
    break;
  }
  if (!lastGranule) {
    error = "Ogg file has no final page";
    return std::nullopt;
  }
  // Opus counts its pre-skip samples in the position but does not play them: 96312 with a pre-skip
  // of 312 leaves 96000, or 2 seconds. The comparison keeps the unsigned subtraction from
  // wrapping.
  const std::uint64_t samples = *lastGranule > preSkip ? *lastGranule - preSkip : 0;
  return SoundFileInfo{static_cast<float>(static_cast<double>(samples) / granuleRate), static_cast<int>(granuleRate),
                       channels};
}

}  // namespace

std::optional<SoundFileInfo> ReadSoundFileInfo(std::istream& in, std::string& error) {
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end < 0) {
    error = "cannot be read";
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(end);
  std::array<std::uint8_t, 4> magic{};
  if (size < 12 || !ReadAt(in, 0, magic.data(), magic.size())) {
    error = "too short to be a sound file";
    return std::nullopt;
  }
  if (std::memcmp(magic.data(), "RIFF", 4) == 0) return ReadWav(in, size, error);
  if (std::memcmp(magic.data(), "OggS", 4) == 0) return ReadOgg(in, size, error);
  error = "not a WAV or Ogg file";
  return std::nullopt;
}

}  // namespace engine
