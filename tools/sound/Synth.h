#pragma once

#include <cstdint>
#include <vector>

// Small synthesis kit for the game's sound effects and music. Everything is deterministic: noise
// comes from explicitly seeded generators, never from time.
namespace soundgen {

inline constexpr int kSampleRate = 44100;

using Buffer = std::vector<float>;

// Deterministic pseudo-random numbers (xorshift64*).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed == 0 ? 0x9E3779B97F4A7C15ull : seed) {}
  // Uniform in [0, 1).
  double Unit();
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint64_t state_;
};

// Linear attack, exponential decay (time constant `decay`, 0 = hold at full level), and a linear
// release over the last `release` seconds so every note ends at silence.
struct Envelope {
  double attack = 0.005;
  double decay = 0.0;
  double release = 0.01;
};

// One oscillator note. The pitch glides exponentially from f0 to f1; `harmonics` partials with
// amplitudes 1/k^falloff are summed; optional vibrato and a sine modulator (FM) whose index decays
// with time constant fmDecay (0 = constant).
struct Tone {
  double start = 0;
  double duration = 0.1;
  double f0 = 440;
  double f1 = 0;  // 0 = same as f0
  double amp = 1;
  Envelope env;
  int harmonics = 1;
  double falloff = 1;
  double vibratoHz = 0;
  double vibratoDepth = 0;  // fraction of the frequency
  double fmRatio = 0;       // 0 = no modulator
  double fmIndex = 0;
  double fmDecay = 0;
};

enum class FilterMode { LowPass, BandPass, HighPass };

// Filtered white noise; the filter's cutoff glides exponentially from f0 to f1.
struct Noise {
  double start = 0;
  double duration = 0.1;
  double amp = 1;
  double f0 = 1000;
  double f1 = 0;  // 0 = same as f0
  double q = 1;
  FilterMode mode = FilterMode::BandPass;
  Envelope env;
  std::uint64_t seed = 1;
};

double MidiHz(double note);
double EnvelopeAt(const Envelope& env, double t, double duration);

// Mix a note into the buffer, growing it when the note runs past its end. Notes starting before 0
// are clipped.
void AddTone(Buffer& out, const Tone& tone);
void AddNoise(Buffer& out, const Noise& noise);

// Scales so the highest absolute sample sits at peakDb dBFS; a silent buffer is left as is.
void NormalizePeak(Buffer& samples, double peakDb);
double PeakDb(const Buffer& samples);
double RmsDb(const Buffer& samples);
// Pads or trims to exactly `seconds`.
void SetLength(Buffer& samples, double seconds);

}  // namespace soundgen
