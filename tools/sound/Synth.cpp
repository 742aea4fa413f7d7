/*
 * Adds synthesised notes to mono buffers and measures or adjusts their level. AddTone and AddNoise
 * both ask Reserve which samples a note covers, then add to what is there, so overlapping notes
 * mix. Nothing limits the sum while notes are added; NormalizePeak can bring the finished buffer
 * to a chosen peak.
 */
#include "tools/sound/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A count of zero means there is nothing to render, and callers return early on it.
struct Span {
  std::size_t first = 0;
  std::size_t count = 0;
  double t0 = 0;  // note time of the first sample
};

// The samples a note covers, growing the buffer to hold them.
Span Reserve(Buffer& out, double start, double duration) {
  const double end = start + duration;
  if (end <= 0 || duration <= 0) return {};
  const auto endIndex = static_cast<std::size_t>(std::ceil(end * kSampleRate));
  if (out.size() < endIndex) out.resize(endIndex, 0.0f);
  // A note starting before zero loses its opening, and t0 records how much. With start -0.25 and
  // duration 0.75, it fills 22050 samples from index 0 and t0 is 0.25.
  const double clippedStart = std::max(0.0, start);
  const auto first = static_cast<std::size_t>(std::ceil(clippedStart * kSampleRate));
  Span span;
  span.first = first;
  span.count = endIndex > first ? endIndex - first : 0;
  span.t0 = static_cast<double>(first) / kSampleRate - start;
  return span;
}

}  // namespace

// A xorshift generator with a multiplied output. A state of zero would stay zero forever. The
// shift by 11 keeps 53 bits, which a double holds exactly, so the result is at least 0 and below
// 1.
double Rng::Unit() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
}

// Note 69 is 440 Hz and each 12 notes double it, so 57 gives 220 Hz.
double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Linear attack, exponential decay, then a linear release ending at `duration`; a stage set to
// zero is skipped. With attack 0.01 and decay 0.1, the level at 0.11 s is exp(-1) = 0.37. AddTone
// computes this shape inline, so keep the two in step.
double EnvelopeAt(const Envelope& env, double t, double duration) {
  if (t < 0 || t >= duration) return 0;
  double level = env.attack > 0 && t < env.attack ? t / env.attack : 1.0;
  if (env.decay > 0 && t > env.attack) level *= std::exp(-(t - env.attack) / env.decay);
  const double left = duration - t;
  if (env.release > 0 && left < env.release) level *= left / env.release;
  return level;
}

void AddTone(Buffer& out, const Tone& tone) {
  const Span span = Reserve(out, tone.start, tone.duration);
  if (span.count == 0) return;
  const double f1 = tone.f1 > 0 ? tone.f1 : tone.f0;
  // Exponential glide, even in musical pitch: 150 to 48 Hz passes about 85 Hz halfway. f0 must be
  // above zero.
  const double glide = std::log(f1 / tone.f0) / tone.duration;
  const double dt = 1.0 / kSampleRate;
  double norm = 0;
  for (int k = 1; k <= tone.harmonics; ++k) norm += 1.0 / std::pow(k, tone.falloff);
  std::vector<double> weights;
  // Dividing by norm makes the weights sum to amp. Two harmonics with falloff 2 get 0.8 and 0.2 of
  // it.
  for (int k = 1; k <= tone.harmonics; ++k) weights.push_back(tone.amp / std::pow(k, tone.falloff) / norm);
  // Pitch, decay and modulation index follow exponentials; stepping them by a constant factor per
  // sample keeps the inner loop free of exp() calls.
  double baseFreq = tone.f0 * std::exp(glide * span.t0);
  const double glideStep = std::exp(glide * dt);
  const Envelope& env = tone.env;
  double decayGain = 1;
  const double decayStep = env.decay > 0 ? std::exp(-dt / env.decay) : 1.0;
  double index = tone.fmDecay > 0 ? tone.fmIndex * std::exp(-span.t0 / tone.fmDecay) : tone.fmIndex;
  const double indexStep = tone.fmDecay > 0 ? std::exp(-dt / tone.fmDecay) : 1.0;
  // Phase is accumulated sample by sample because the frequency changes during the note; computing
  // it from t alone would bend the pitch wrongly.
  double phase = 0;
  double modPhase = 0;
  for (std::size_t i = 0; i < span.count; ++i) {
    const double t = span.t0 + static_cast<double>(i) * dt;
    double freq = baseFreq;
    if (tone.vibratoDepth > 0) freq *= 1 + tone.vibratoDepth * std::sin(kTwoPi * tone.vibratoHz * t);
    double mod = 0;
    if (tone.fmRatio > 0) {
      mod = index * std::sin(modPhase);
      modPhase += kTwoPi * freq * tone.fmRatio * dt;
      index *= indexStep;
    }
    double value = 0;
    // The limit is 19845 Hz, so at 4000 Hz the fifth partial is dropped. The others keep their
    // weights.
    for (int k = 1; k <= tone.harmonics; ++k) {
      // Partials above Nyquist would fold back as noise.
      if (freq * k > 0.45 * kSampleRate) break;
      value += weights[static_cast<std::size_t>(k - 1)] * std::sin(k * phase + mod);
    }
    double level = env.attack > 0 && t < env.attack ? t / env.attack : 1.0;
    if (t > env.attack) {
      level *= decayGain;
      decayGain *= decayStep;
    }
    const double left = tone.duration - t;
    if (env.release > 0 && left < env.release) level *= std::max(0.0, left / env.release);
    out[span.first + i] += static_cast<float>(value * level);
    phase += kTwoPi * freq * dt;
    // Removing whole turns leaves the sines unchanged, since k is an integer, and keeps precision
    // on long notes.
    if (phase > 1e4) phase = std::fmod(phase, kTwoPi);
    if (modPhase > 1e4) modPhase = std::fmod(modPhase, kTwoPi);
    baseFreq *= glideStep;
  }
}

void AddNoise(Buffer& out, const Noise& noise) {
  const Span span = Reserve(out, noise.start, noise.duration);
  if (span.count == 0) return;
  Rng rng(noise.seed);
  const double f1 = noise.f1 > 0 ? noise.f1 : noise.f0;
  const double glide = std::log(f1 / noise.f0) / noise.duration;
  // The floor on q caps damping at about 3.33 and avoids division by zero.
  const double damping = 1.0 / std::max(0.3, noise.q);
  const double dt = 1.0 / kSampleRate;
  // Chamberlin state-variable filter; the cutoff is capped where it stays stable.
  double low = 0;
  double band = 0;
  for (std::size_t i = 0; i < span.count; ++i) {
    const double t = span.t0 + static_cast<double>(i) * dt;
    const double cutoff = std::min(9000.0, noise.f0 * std::exp(glide * t));
    const double f = 2 * std::sin(std::numbers::pi * cutoff / kSampleRate);
    const double in = 2 * rng.Unit() - 1;
    // The order matters: high needs the new low but the old band, and each carries over to the
    // next sample.
    low += f * band;
    const double high = in - low - damping * band;
    band += f * high;
    double value = band;
    if (noise.mode == FilterMode::LowPass) value = low;
    if (noise.mode == FilterMode::HighPass) value = high;
    out[span.first + i] += static_cast<float>(noise.amp * value * EnvelopeAt(noise.env, t, noise.duration));
  }
}

// Silent or empty input gives -200 instead of the logarithm of zero, which NormalizePeak relies
// on.
double PeakDb(const Buffer& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -200.0;
}

double RmsDb(const Buffer& samples) {
  if (samples.empty()) return -200.0;
  double sum = 0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
  return rms > 0 ? 20 * std::log10(rms) : -200.0;
}

void NormalizePeak(Buffer& samples, double peakDb) {
  const double current = PeakDb(samples);
  // Leaves silence alone rather than applying a huge gain.
  if (current <= -199) return;
  // A peak of 0.25 is about -12 dB, so a -3 dB target gives a gain near 2.83 and a new peak of
  // 0.708.
  const auto gain = static_cast<float>(std::pow(10.0, (peakDb - current) / 20));
  for (float& s : samples) s *= gain;
}

// Cuts without a fade or pads with silence; 0.5 s gives 22050 samples.
void SetLength(Buffer& samples, double seconds) {
  samples.resize(static_cast<std::size_t>(std::llround(seconds * kSampleRate)), 0.0f);
}

}  // namespace soundgen
