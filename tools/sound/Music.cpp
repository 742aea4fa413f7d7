/*
 * Builds two stereo loops from code alone, with no recorded samples. Each song function lays out a
 * chord per bar, writes notes into mono tracks through AddTone and AddNoise, adds a tune from
 * Melody, and hands the tracks to Mix. Notes may ring past the last bar, because Mix folds each
 * track to the loop length before panning and summing it. Mix also sets the final loudness, so
 * track gains matter only relative to each other. Every random choice comes from a fixed seed, so
 * a song renders the same way each time.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/sound/Clips.h"

namespace soundgen {

namespace {

// Chords as MIDI notes of a close voicing around middle C; the first note is the root.
struct Chord {
  // The bass parts read notes[0] as the root, so reordering a chord changes the bass as well as
  // the arpeggios.
  double notes[3];
};

constexpr Chord kC{{60, 64, 67}};
constexpr Chord kAm{{57, 60, 64}};
constexpr Chord kF{{53, 57, 60}};
constexpr Chord kG{{55, 59, 62}};
constexpr Chord kDm{{50, 53, 57}};
constexpr Chord kEm{{52, 55, 59}};

// Must stay in ascending order: Melody walks by index, so a step of one means the next scale note
// up or down.
constexpr double kPentatonic[] = {60, 62, 64, 67, 69, 72, 74, 76, 79, 81, 84, 86, 88};

// One instrument's part: a mono buffer placed in the stereo field.
struct Track {
  // Starts empty and grows as notes are added, so tracks can differ in length until FoldLoop evens
  // them out.
  Buffer samples;
  double pan = 0;  // -1 left .. 1 right
  double gain = 1;
};

// Timing for a song in four-beat bars. At 90 bpm a beat is 60 / 90 = 0.667 s, and 16 bars last 16
// * 4 * 0.667 = 42.67 s.
struct Song {
  double bpm = 120;
  int bars = 16;
  double Beat() const { return 60.0 / bpm; }
  double Length() const { return bars * 4 * Beat(); }
};

// Wraps everything past the loop's end (decaying tails) back onto its start, as it sounds when
// the loop repeats, so the seam is continuous.
void FoldLoop(Buffer& samples, std::size_t length) {
  // The modulo lets a very long tail wrap more than once: with a length of 100, samples 130 and
  // 230 both land on 30. The length must not be zero.
  for (std::size_t i = length; i < samples.size(); ++i) samples[i % length] += samples[i];
  // Cuts off the folded tail, or pads a track that ended early with silence, so Mix can read
  // exactly `length` samples from each one.
  samples.resize(length, 0.0f);
}

// Folds, pans and sums the tracks, then scales the result as a whole. The tracks are changed in
// place, so they hold folded audio afterwards.
std::vector<float> Mix(std::vector<Track>& tracks, const Song& song) {
  const auto length = static_cast<std::size_t>(std::llround(song.Length() * kSampleRate));
  std::vector<float> stereo(length * 2, 0.0f);
  for (Track& track : tracks) {
    FoldLoop(track.samples, length);
    // Constant-power panning: -1..1 maps to an angle of 0..pi/2, and the squares of the cosine and
    // sine sum to one. Centre gives 0.707 on both sides, while a pan of -0.7 gives about 0.97 left
    // and 0.23 right.
    const double angle = (track.pan + 1) * std::numbers::pi / 4;
    const auto left = static_cast<float>(track.gain * std::cos(angle));
    const auto right = static_cast<float>(track.gain * std::sin(angle));
    for (std::size_t i = 0; i < length; ++i) {
      stereo[2 * i] += left * track.samples[i];
      stereo[2 * i + 1] += right * track.samples[i];
    }
  }
  // Quiet under the effects: about -20 dBFS RMS, and never above -6 dBFS peak.
  double sum = 0;
  float peak = 0;
  for (float s : stereo) {
    sum += static_cast<double>(s) * s;
    peak = std::max(peak, std::abs(s));
  }
  const double rms = std::sqrt(sum / static_cast<double>(stereo.size()));
  // Silence has no level to scale, and going on would divide by zero.
  if (rms <= 0) return stereo;
  double gain = std::pow(10.0, -20.0 / 20) / rms;
  // The smaller gain wins, so a spiky mix ends up quieter than the RMS target. With an RMS of 0.2
  // and a peak of 1.5, the RMS asks for 0.1 / 0.2 = 0.5 but the peak allows only 0.501 / 1.5 =
  // 0.334.
  gain = std::min(gain, std::pow(10.0, -6.0 / 20) / peak);
  for (float& s : stereo) s = static_cast<float>(s * gain);
  return stereo;
}

// Index of the scale note closest to a tone of the chord, near `around`.
int ChordToneIndex(const Chord& chord, int around) {
  // Returned unchanged if no scale note matches the chord.
  int best = around;
  double bestDistance = 1e9;
  for (int i = 0; i < static_cast<int>(std::size(kPentatonic)); ++i) {
    for (double tone : chord.notes) {
      // Compares notes regardless of octave. Whole-number MIDI values make the exact comparison
      // with zero reliable.
      if (std::fmod(kPentatonic[i] - tone + 120, 12) == 0) {
        const double distance = std::abs(i - around);
        // On a tie the lower index stays. For kF around index 7, both 5 (note 72) and 9 (note 81)
        // are two steps away, and 5 is returned.
        if (distance < bestDistance) {
          bestDistance = distance;
          best = i;
        }
      }
    }
  }
  return best;
}

struct Note {
  double beat;    // from the song's start
  double length;  // in beats
  double midi;
};

// A melody over the chords: rhythms from `rhythms`, a seeded random walk on the pentatonic scale,
// strong beats snapped to chord tones. Sections of four bars repeat their rhythm (A A B A).
std::vector<Note> Melody(const std::vector<Chord>& chords, const std::vector<std::vector<double>>& rhythms, int low,
                         int high, std::uint64_t seed) {
  std::vector<Note> notes;
  // The walk starts mid-range and carries on across bars, so a repeated section keeps its rhythm
  // while its pitches can differ. Both low and high must be valid indices into kPentatonic.
  int index = (low + high) / 2;
  const int sectionOf[] = {0, 0, 1, 0};
  for (std::size_t bar = 0; bar < chords.size(); ++bar) {
    const int section = sectionOf[(bar / 4) % 4];
    // The seed depends on the section and the position within it, not on the bar itself. Bars 0, 4
    // and 12 therefore get the same random stream, while bar 8 gets one shifted by 131.
    Rng rng(seed + static_cast<std::uint64_t>(section) * 131 + (bar % 4) * 17);
    const bool lastBar = bar + 1 == chords.size();
    // The last bar takes the first pattern without drawing a number, so its pitch moves begin one
    // draw earlier in the stream. `rhythms` must not be empty.
    const std::vector<double>& rhythm =
        lastBar ? rhythms.front() : rhythms[static_cast<std::size_t>(rng.Uniform(0, 1) * rhythms.size())];
    double beat = 0;
    // A negative step is a rest: it uses up time but adds no note and draws no pitch move. The
    // absolute steps of a pattern should sum to four beats, or its notes run into the next bar.
    for (double step : rhythm) {
      const double length = std::abs(step);
      if (step > 0) {
        // Flooring the draw gives whole moves from -2 to 2 scale steps.
        const int move = static_cast<int>(std::floor(rng.Uniform(-2, 3)));
        index = std::clamp(index + move, low, high);
        // Beats 0 and 2 of the bar are strong. In the pattern {3, 1} the notes start on beats 0
        // and 3, so only the first is snapped.
        const bool strong = std::fmod(beat, 2.0) == 0;
        // Clamped again because the nearest chord tone may lie outside the range, and the range
        // takes priority over the chord.
        if (strong) index = std::clamp(ChordToneIndex(chords[bar], index), low, high);
        notes.push_back({static_cast<double>(bar) * 4 + beat, length, kPentatonic[index]});
      }
      beat += length;
    }
  }
  return notes;
}

std::vector<float> Menu() {
  const Song song{90, 16};
  const double beat = song.Beat();
  // One chord per bar, so the count should match the song's 16 bars. Extra bars would be folded
  // onto the start, and missing ones would leave silence.
  const std::vector<Chord> chords = {kC, kAm, kF, kG, kC, kAm, kDm, kG, kF, kG, kEm, kAm, kF, kDm, kG, kG};
  // Sized once up front: the references below would dangle if the vector grew.
  std::vector<Track> tracks(7);
  Track& padLeft = tracks[0];
  Track& padRight = tracks[1];
  Track& piano = tracks[2];
  Track& melody = tracks[3];
  Track& bass = tracks[4];
  Track& shaker = tracks[5];
  Track& kick = tracks[6];
  padLeft.pan = -0.7;
  padRight.pan = 0.7;
  piano.pan = 0.2;
  melody.pan = -0.1;
  shaker.pan = 0.5;
  padLeft.gain = padRight.gain = 0.22;
  piano.gain = 0.3;
  melody.gain = 0.35;
  bass.gain = 0.5;
  shaker.gain = 0.08;
  kick.gain = 0.35;
  const double bar = 4 * beat;
  // Delays piano notes by up to 8 ms. The offset is not negative, so no note begins before the
  // loop does.
  Rng humanise(7);
  for (std::size_t b = 0; b < chords.size(); ++b) {
    const double t = static_cast<double>(b) * bar;
    for (double note : chords[b].notes) {
      for (int side = 0; side < 2; ++side) {
        // Each pad note is played twice, slightly flat on the left and slightly sharp on the
        // right, with different vibrato rates, which widens the sound. Lasting 0.8 s beyond the
        // bar, it overlaps the next chord, and the last one overlaps the loop's start.
        Tone pad{.start = t,
                 .duration = bar + 0.8,
                 .f0 = MidiHz(note + 12) * (side == 0 ? 0.9985 : 1.0015),
                 .amp = 1,
                 .env = {0.5, 0, 0.8},
                 .harmonics = 5,
                 .falloff = 2.2,
                 .vibratoHz = 0.3 + 0.1 * side,
                 .vibratoDepth = 0.002};
        AddTone(side == 0 ? padLeft.samples : padRight.samples, pad);
      }
    }
    // Broken chord on eighths: root, fifth, octave, third, in a rolling order.
    const double order[] = {0, 2, 1, 2, 0, 2, 1, 2};
    // For kC the notes are 72, 79, 88, 79, played twice: only the third of each four is raised by
    // an extra octave.
    for (int i = 0; i < 8; ++i) {
      const double base = chords[b].notes[static_cast<int>(order[i])] + (i % 4 == 2 ? 12 : 0) + 12;
      Tone key{.start = t + i * beat / 2 + humanise.Uniform(0, 0.008),
               .duration = 1.4,
               .f0 = MidiHz(base),
               .amp = i % 2 == 0 ? 0.9 : 0.6,
               .env = {0.004, 0.45, 0.3},
               .harmonics = 2,
               .falloff = 3,
               .fmRatio = 1,
               .fmIndex = 1.1,
               .fmDecay = 0.25};
      AddTone(piano.samples, key);
    }
    const double root = chords[b].notes[0] - 12;
    AddTone(bass.samples, {.start = t,
                           .duration = 2.8 * beat,
                           .f0 = MidiHz(root),
                           .amp = 1,
                           .env = {0.01, 1.2, 0.2},
                           .harmonics = 3,
                           .falloff = 2.5});
    // The fifth above the root, on the bar's last beat. It lasts 1.1 beats and so runs slightly
    // into the next bar.
    AddTone(bass.samples, {.start = t + 3 * beat,
                           .duration = 1.1 * beat,
                           .f0 = MidiHz(root + 7),
                           .amp = 0.8,
                           .env = {0.01, 0.6, 0.15},
                           .harmonics = 3,
                           .falloff = 2.5});
    for (int k = 0; k < 2; ++k) {
      AddTone(kick.samples,
              {.start = t + 2 * k * beat, .duration = 0.3, .f0 = 110, .f1 = 45, .amp = 1, .env = {0.002, 0.1, 0.05}});
    }
    for (int i = 0; i < 8; ++i) {
      // Each hit has its own seed, 5000 to 5127 over the song, so the same burst of noise isn't
      // heard again and again.
      AddNoise(shaker.samples, {.start = t + i * beat / 2,
                                .duration = 0.08,
                                .amp = i % 2 == 1 ? 1.0 : 0.55,
                                .f0 = 7000,
                                .q = 0.9,
                                .mode = FilterMode::HighPass,
                                .env = {0.01, 0.02, 0.02},
                                .seed = 5000 + b * 8 + static_cast<std::uint64_t>(i)});
    }
  }
  const std::vector<std::vector<double>> rhythms = {{2, 1, 1}, {1, 1, 2},        {1.5, 0.5, 2},
                                                    {3, 1},    {1, 0.5, 0.5, 2}, {-1, 1, 1, 1}};
  // Indices 5 to 11 keep the tune between notes 72 and 86.
  for (const Note& note : Melody(chords, rhythms, 5, 11, 900)) {
    AddTone(melody.samples, {.start = note.beat * beat,
                             .duration = note.length * beat + 0.25,
                             .f0 = MidiHz(note.midi),
                             .amp = 1,
                             .env = {0.03, 0.9, 0.2},
                             .harmonics = 3,
                             .falloff = 2.5,
                             .vibratoHz = 5,
                             .vibratoDepth = 0.004});
  }
  return Mix(tracks, song);
}

// Same construction as Menu, but at 120 bpm, where a beat is 0.5 s and the loop lasts 32 s.
std::vector<float> Game() {
  const Song song{120, 16};
  const double beat = song.Beat();
  const std::vector<Chord> chords = {kC, kG, kAm, kF, kC, kG, kAm, kF, kDm, kG, kC, kAm, kF, kG, kC, kG};
  std::vector<Track> tracks(7);
  Track& kick = tracks[0];
  Track& clap = tracks[1];
  Track& hat = tracks[2];
  Track& bass = tracks[3];
  Track& stabs = tracks[4];
  Track& lead = tracks[5];
  Track& bells = tracks[6];
  kick.gain = 0.55;
  clap.gain = 0.22;
  clap.pan = 0.1;
  hat.gain = 0.07;
  hat.pan = 0.45;
  bass.gain = 0.38;
  stabs.gain = 0.2;
  stabs.pan = -0.45;
  lead.gain = 0.3;
  lead.pan = 0.1;
  bells.gain = 0.12;
  bells.pan = 0.6;
  const double bar = 4 * beat;
  for (std::size_t b = 0; b < chords.size(); ++b) {
    const double t = static_cast<double>(b) * bar;
    const Chord& chord = chords[b];
    for (int k = 0; k < 4; ++k) {
      AddTone(kick.samples,
              {.start = t + k * beat, .duration = 0.25, .f0 = 150, .f1 = 48, .amp = 1, .env = {0.001, 0.08, 0.04}});
    }
    // Claps fall on the second and fourth beats, each a noise burst with a short falling tone
    // under it for body.
    for (int k : {1, 3}) {
      AddNoise(clap.samples, {.start = t + k * beat,
                              .duration = 0.18,
                              .amp = 1,
                              .f0 = 1700,
                              .q = 0.9,
                              .env = {0.001, 0.05, 0.05},
                              .seed = 7000 + b * 4 + static_cast<std::uint64_t>(k)});
      AddTone(clap.samples,
              {.start = t + k * beat, .duration = 0.08, .f0 = 220, .f1 = 160, .amp = 0.4, .env = {0.001, 0.025}});
    }
    for (int i = 0; i < 8; ++i) {
      AddNoise(hat.samples, {.start = t + i * beat / 2,
                             .duration = 0.05,
                             .amp = i % 2 == 1 ? 1.0 : 0.45,
                             .f0 = 8000,
                             .q = 1,
                             .mode = FilterMode::HighPass,
                             .env = {0.0005, 0.012, 0.01},
                             .seed = 8000 + b * 8 + static_cast<std::uint64_t>(i)});
    }
    // Bouncing octave bass on eighths.
    for (int i = 0; i < 8; ++i) {
      // Alternates between two octaves below the root and one: 36 and 48 for kC. At 0.26 s, each
      // note overlaps the next eighth by 10 ms.
      const double note = chord.notes[0] - 24 + (i % 2 == 1 ? 12 : 0);
      AddTone(bass.samples, {.start = t + i * beat / 2,
                             .duration = 0.26,
                             .f0 = MidiHz(note),
                             .amp = 1,
                             .env = {0.003, 0.12, 0.04},
                             .harmonics = 5,
                             .falloff = 1.6});
    }
    // Chord stabs on the offbeats.
    for (int k = 0; k < 4; ++k) {
      for (double note : chord.notes) {
        AddTone(stabs.samples, {.start = t + (k + 0.5) * beat,
                                .duration = 0.22,
                                .f0 = MidiHz(note + 12),
                                .amp = 0.7,
                                .env = {0.002, 0.08, 0.05},
                                .harmonics = 3,
                                .falloff = 1.8,
                                .fmRatio = 2,
                                .fmIndex = 1.4,
                                .fmDecay = 0.06});
      }
    }
    // A sparkle arpeggio every other bar.
    if (b % 2 == 1) {
      // Fills the second half of the bar with root, third, fifth, root. The last bell ends 2.35 s
      // after the bar starts, so in bar 15 its final 0.35 s wraps onto the loop's start.
      for (int i = 0; i < 4; ++i) {
        Tone bell{.start = t + (2 + i * 0.5) * beat,
                  .duration = 0.6,
                  .f0 = MidiHz(chord.notes[i % 3] + 24),
                  .amp = 0.8,
                  .env = {0.002, 0.2, 0.1},
                  .fmRatio = 3.5,
                  .fmIndex = 1.4,
                  .fmDecay = 0.1};
        AddTone(bells.samples, bell);
      }
    }
  }
  const std::vector<std::vector<double>> rhythms = {{1, 0.5, 0.5, 2},    {0.5, 0.5, 1, 0.5, 0.5, 1},
                                                    {1, 0.5, 0.5, 1, 1}, {0.5, 0.5, 0.5, 0.5, 2},
                                                    {1.5, 0.5, 1, 1},    {-0.5, 0.5, 0.5, 0.5, 1, 1}};
  for (const Note& note : Melody(chords, rhythms, 5, 12, 4242)) {
    // A marimba-like lead: bright FM attack, quick decay.
    AddTone(lead.samples, {.start = note.beat * beat,
                           .duration = note.length * beat + 0.2,
                           .f0 = MidiHz(note.midi),
                           .amp = 1,
                           .env = {0.002, 0.22 + 0.1 * note.length, 0.06},
                           .harmonics = 2,
                           .falloff = 2,
                           .fmRatio = 4,
                           .fmIndex = 1.6,
                           .fmDecay = 0.04});
  }
  return Mix(tracks, song);
}

}  // namespace

std::vector<float> MenuMusic() { return Menu(); }
std::vector<float> GameMusic() { return Game(); }

}  // namespace soundgen
