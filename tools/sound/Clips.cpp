/*
 * Synthesises the sound effects from code instead of recordings. Each builder starts with an empty
 * Buffer and layers tones and filtered noise onto it, directly or through shared helpers such as
 * Bell, Pop and Sparkles. Random placement comes from generators with fixed seeds, so a recipe
 * repeats its choices on each run, and adding or reordering draws changes the ones that follow.
 * EffectRecipes ties the builders to resource paths but doesn't run them; its caller does.
 */
#include "tools/sound/Clips.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {

// Shorthand for the layers below. The times share the unit of a layer's duration, seconds, so
// several callers pass fractions of their length.
Envelope Env(double attack, double decay, double release = 0.01) { return {attack, decay, release}; }

// A struck metal bar: inharmonic FM partials that fade quickly, plus a pure octave shimmer.
void Bell(Buffer& b, double start, double freq, double amp, double length = 0.9) {
  Tone body;
  body.start = start;
  body.duration = length;
  body.f0 = freq;
  body.amp = amp;
  // Decay follows the length, so a short bell fades sooner instead of being cut off: the default
  // 0.9 gives 0.27, a length of 0.3 gives 0.09.
  body.env = Env(0.002, length * 0.3, 0.05);
  body.fmRatio = 3.5;
  body.fmIndex = 1.6;
  body.fmDecay = 0.12;
  AddTone(b, body);
  // Copying keeps start and duration in step with the body. The octave gets a quarter of the
  // amplitude and half the decay, so it colours the strike and is gone before the body.
  Tone shimmer = body;
  shimmer.f0 = freq * 2;
  shimmer.amp = amp * 0.25;
  shimmer.fmRatio = 0;
  shimmer.env = Env(0.002, length * 0.15, 0.05);
  AddTone(b, shimmer);
}

// A bubble pop: a falling "bloop", a click and a puff of noise.
void Pop(Buffer& b, double start, double pitch, std::uint64_t seed) {
  // pitch scales both tones and the frequency where the noise starts, but the noise still ends at
  // 1500. With pitch 1.3 the bloop falls from 910 to 364 Hz and the click from 2860 to 1430 Hz.
  // The seed affects the noise alone.
  Tone bloop;
  bloop.start = start;
  bloop.duration = 0.12;
  bloop.f0 = 700 * pitch;
  bloop.f1 = 280 * pitch;
  bloop.amp = 0.9;
  bloop.env = Env(0.001, 0.035);
  bloop.harmonics = 2;
  bloop.falloff = 2;
  AddTone(b, bloop);
  Tone click;
  click.start = start;
  click.duration = 0.04;
  click.f0 = 2200 * pitch;
  click.f1 = 1100 * pitch;
  click.amp = 0.3;
  click.env = Env(0.0005, 0.008);
  AddTone(b, click);
  Noise puff;
  puff.start = start;
  puff.duration = 0.05;
  puff.amp = 0.5;
  puff.f0 = 3500 * pitch;
  puff.f1 = 1500;
  puff.q = 1.2;
  puff.env = Env(0.0005, 0.01);
  puff.seed = seed;
  AddNoise(b, puff);
}

void Sparkles(Buffer& b, double start, double length, int count, double lowHz, double highHz, double amp,
              std::uint64_t seed) {
  // Each ping draws its start, frequency and amplitude in that order. A ping can start as late as
  // start + length and then lasts another 0.12, so the sound may run past the given span:
  // LampTap's sparkles can reach 0.05 + 0.35 + 0.12 = 0.52, beyond its 0.4 tone.
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    Tone ping;
    ping.start = start + rng.Uniform(0, length);
    ping.duration = 0.12;
    ping.f0 = rng.Uniform(lowHz, highHz);
    ping.amp = amp * rng.Uniform(0.4, 1.0);
    ping.env = Env(0.001, 0.03);
    AddTone(b, ping);
  }
}

Buffer BtnClick() {
  Buffer b;
  AddTone(b, {.start = 0, .duration = 0.06, .f0 = 1500, .f1 = 1050, .amp = 1, .env = Env(0.0008, 0.012)});
  // The noise lasts 12 ms of the 60 ms tone, so it shapes the onset and leaves the rest to the
  // falling pitch.
  AddNoise(b, {.start = 0, .duration = 0.012, .amp = 0.35, .f0 = 4500, .q = 2, .env = Env(0.0003, 0.003), .seed = 3});
  return b;
}

Buffer BtnDown() {
  Buffer b;
  AddTone(b, {.start = 0, .duration = 0.07, .f0 = 820, .f1 = 600, .amp = 1, .env = Env(0.0008, 0.016)});
  // An octave above the main tone's starting pitch and less than half as long, it sharpens the
  // attack.
  AddTone(b, {.start = 0, .duration = 0.03, .f0 = 1640, .amp = 0.25, .env = Env(0.0005, 0.006)});
  return b;
}

Buffer Click() {
  Buffer b;
  AddTone(b, {.start = 0, .duration = 0.04, .f0 = 2600, .f1 = 2100, .amp = 1, .env = Env(0.0005, 0.006)});
  return b;
}

// The tone climbs two octaves, from 400 to 1600 Hz for the first lamp and from 520 to 2080 Hz for
// the second. Ratio changes the timbre, and the seed scatters the sparkles differently for each.
Buffer LampTap(double base, double ratio, std::uint64_t seed) {
  Buffer b;
  AddTone(b, {.start = 0,
              .duration = 0.4,
              .f0 = base,
              .f1 = base * 4,
              .amp = 0.8,
              .env = Env(0.005, 0.12, 0.05),
              .fmRatio = ratio,
              .fmIndex = 2.2,
              .fmDecay = 0.15});
  Sparkles(b, 0.05, 0.35, 14, 3000, 6500, 0.35, seed);
  return b;
}

// Wrappers like these bind the arguments, because the recipe table stores builders that take none.
Buffer LampTap1() { return LampTap(400, 2.0, 41); }
Buffer LampTap2() { return LampTap(520, 1.5, 42); }

Buffer LampFill() {
  Buffer b;
  // A rising C major arpeggio, C6 E6 G6 C7. The bells start 0.07 apart but last 0.8, so they ring
  // together as a chord.
  const double notes[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i) Bell(b, 0.07 * i, MidiHz(notes[i]), 0.6, 0.8);
  // Holds the top note of the arpeggio quietly. Its slow attack of 0.2 brings it in at about the
  // moment the fourth bell strikes, at 0.21.
  AddTone(b, {.start = 0,
              .duration = 0.9,
              .f0 = MidiHz(96),
              .amp = 0.12,
              .env = Env(0.2, 0.3, 0.2),
              .vibratoHz = 7,
              .vibratoDepth = 0.01});
  return b;
}

// Combo pops climb a major pentatonic; the higher ones add a chime on top.
Buffer Combo(int level) {
  // level must be 1 to 5, since it indexes this table directly. Level 5 is 9 semitones up, a pitch
  // factor of about 1.68.
  const double semitones[] = {0, 2, 4, 7, 9};
  const double pitch = std::pow(2.0, semitones[level - 1] / 12.0);
  Buffer b;
  Pop(b, 0, pitch, 100 + static_cast<std::uint64_t>(level));
  // Level 1 is a bare pop. From level 2 the bell grows with the level, from amplitude 0.12 to
  // 0.48, and follows the same pitch factor.
  if (level >= 2) Bell(b, 0.03, 1046.5 * pitch, 0.12 * (level - 1), 0.3);
  // Gives the five levels one length. The bell ends at 0.33, so its tail still fits.
  SetLength(b, 0.35);
  return b;
}

Buffer Combo1() { return Combo(1); }
Buffer Combo2() { return Combo(2); }
Buffer Combo3() { return Combo(3); }
Buffer Combo4() { return Combo(4); }
Buffer Combo5() { return Combo(5); }

Buffer Swish(double from, double to, double length, std::uint64_t seed) {
  Buffer b;
  // The envelope scales with the length, so both swishes swell and fade in the same proportions.
  // The order of from and to sets the direction: the first sweeps up, the second down.
  AddNoise(b, {.start = 0,
               .duration = length,
               .amp = 1,
               .f0 = from,
               .f1 = to,
               .q = 1.4,
               .env = Env(length * 0.4, length * 0.25, length * 0.2),
               .seed = seed});
  return b;
}

Buffer Swish1() { return Swish(500, 3600, 0.32, 7); }
Buffer Swish2() { return Swish(3200, 700, 0.38, 8); }

Buffer Bug() {
  Buffer b;
  // The rapid 24 Hz vibrato on a low tone rich in harmonics makes the buzz.
  AddTone(b, {.start = 0,
              .duration = 0.5,
              .f0 = 190,
              .amp = 1,
              .env = Env(0.02, 0, 0.08),
              .harmonics = 10,
              .falloff = 1,
              .vibratoHz = 24,
              .vibratoDepth = 0.04});
  return b;
}

Buffer BugGone() {
  Buffer b;
  AddNoise(b, {.start = 0,
               .duration = 0.35,
               .amp = 1,
               .f0 = 3000,
               .f1 = 400,
               .mode = FilterMode::LowPass,
               .env = Env(0.003, 0.1),
               .seed = 9});
  AddTone(b, {.start = 0, .duration = 0.3, .f0 = 1200, .f1 = 300, .amp = 0.5, .env = Env(0.003, 0.08)});
  return b;
}

Buffer Boiling() {
  Buffer b;
  Rng rng(10);
  for (int i = 0; i < 30; ++i) {
    // Drawn before the tone is built because both ends of its glide need it. The draws inside the
    // braces then run left to right, as the language guarantees for braced initialisers, so start
    // comes before amplitude.
    const double f = rng.Uniform(200, 520);
    AddTone(b, {.start = rng.Uniform(0, 1.25),
                .duration = 0.07,
                .f0 = f,
                .f1 = f * 1.9,
                .amp = rng.Uniform(0.4, 1),
                .env = Env(0.002, 0.02)});
  }
  // A low bed of noise under the bubbles. The last bubble ends by 1.25 + 0.07 = 1.32, inside its
  // 1.4.
  AddNoise(b, {.start = 0,
               .duration = 1.4,
               .amp = 0.6,
               .f0 = 300,
               .mode = FilterMode::LowPass,
               .env = Env(0.2, 0, 0.3),
               .seed = 11});
  return b;
}

Buffer Alert() {
  Buffer b;
  const double tones[] = {880, 660, 880, 660};
  for (int i = 0; i < 4; ++i) {
    // Beeps of 0.12 on a 0.15 step leave gaps of 0.03, which keep the two pitches apart as
    // separate beeps.
    AddTone(b, {.start = 0.15 * i,
                .duration = 0.12,
                .f0 = tones[i],
                .amp = 1,
                .env = Env(0.004, 0, 0.02),
                .harmonics = 5,
                .falloff = 1.6});
  }
  return b;
}

Buffer Boom() {
  Buffer b;
  AddTone(b, {.start = 0,
              .duration = 1.0,
              .f0 = 95,
              .f1 = 38,
              .amp = 1,
              .env = Env(0.002, 0.3, 0.1),
              .harmonics = 2,
              .falloff = 1.5});
  AddNoise(b, {.start = 0,
               .duration = 0.9,
               .amp = 1.4,
               .f0 = 1400,
               .f1 = 180,
               .mode = FilterMode::LowPass,
               .env = Env(0.002, 0.22),
               .seed = 12});
  // A 30 ms crack on top of the two long falling layers gives the blast a sharp front.
  AddNoise(b, {.start = 0, .duration = 0.03, .amp = 0.6, .f0 = 3000, .q = 0.8, .env = Env(0.0005, 0.008), .seed = 13});
  return b;
}

Buffer Lightning() {
  Buffer b;
  Rng rng(14);
  for (int i = 0; i < 40; ++i) {
    // The exponent crowds the crackles towards the strike: a draw of 0.5 lands at about 0.165
    // instead of 0.25. Later ones are also weaker, through the factor 1 - t below.
    const double t = 0.5 * std::pow(rng.Unit(), 1.6);
    // Every burst gets a seed of its own, so the crackles don't repeat one noise pattern. The
    // other builders that loop over noise use separate seed ranges.
    AddNoise(b, {.start = t,
                 .duration = 0.03,
                 .amp = (1 - t) * rng.Uniform(0.5, 1),
                 .f0 = 5000,
                 .q = 0.7,
                 .env = Env(0.0005, 0.006),
                 .seed = 200 + static_cast<std::uint64_t>(i)});
  }
  AddTone(b, {.start = 0,
              .duration = 0.35,
              .f0 = 2200,
              .f1 = 260,
              .amp = 0.5,
              .env = Env(0.002, 0.1),
              .fmRatio = 1.5,
              .fmIndex = 3});
  return b;
}

Buffer Character() {
  Buffer b;
  AddTone(b, {.start = 0,
              .duration = 0.16,
              .f0 = 480,
              .f1 = 880,
              .amp = 1,
              .env = Env(0.01, 0, 0.04),
              .harmonics = 3,
              .falloff = 1.8,
              .vibratoHz = 6,
              .vibratoDepth = 0.01,
              .fmRatio = 1,
              .fmIndex = 0.8});
  // Starts 0.01 after the first syllable ends and rises higher, so the two are heard as a short
  // call.
  AddTone(b, {.start = 0.17,
              .duration = 0.22,
              .f0 = 700,
              .f1 = 1150,
              .amp = 1,
              .env = Env(0.01, 0.15, 0.05),
              .harmonics = 3,
              .falloff = 1.8,
              .vibratoHz = 6,
              .vibratoDepth = 0.015,
              .fmRatio = 1,
              .fmIndex = 0.8});
  return b;
}

Buffer Pops() {
  Buffer b;
  // The same pop as combo level 1, at pitch 1, but with another noise seed and a shorter clip.
  Pop(b, 0, 1.0, 15);
  SetLength(b, 0.2);
  return b;
}

Buffer Hit() {
  Buffer b;
  AddTone(b, {.start = 0, .duration = 0.35, .f0 = 170, .f1 = 85, .amp = 1, .env = Env(0.001, 0.08)});
  AddNoise(b, {.start = 0, .duration = 0.06, .amp = 0.5, .f0 = 3000, .q = 1, .env = Env(0.0005, 0.015), .seed = 16});
  Bell(b, 0.01, 2093, 0.25, 0.4);
  return b;
}

Buffer KreakWheel() {
  Buffer b;
  for (int i = 0; i < 9; ++i) {
    // Nine evenly spaced clicks whose frequency cycles through 1400, 1460 and 1520 Hz, so the
    // ratchet sounds uneven. The last ends at 0.77, within the 0.85 of the creaking tone.
    const double t = 0.09 * i;
    AddNoise(b, {.start = t,
                 .duration = 0.05,
                 .amp = 1,
                 .f0 = 1400.0 + 60.0 * (i % 3),
                 .q = 7,
                 .env = Env(0.0005, 0.01),
                 .seed = 300 + static_cast<std::uint64_t>(i)});
  }
  AddTone(b, {.start = 0,
              .duration = 0.85,
              .f0 = 170,
              .f1 = 210,
              .amp = 0.25,
              .env = Env(0.05, 0, 0.15),
              .vibratoHz = 11,
              .vibratoDepth = 0.05,
              .fmRatio = 2.3,
              .fmIndex = 4});
  return b;
}

Buffer Spark() {
  Buffer b;
  Rng rng(17);
  for (int i = 0; i < 25; ++i) {
    AddNoise(b, {.start = rng.Uniform(0, 0.35),
                 .duration = 0.02,
                 .amp = rng.Uniform(0.4, 1),
                 .f0 = 6500,
                 .q = 1,
                 .env = Env(0.0003, 0.004),
                 .seed = 400 + static_cast<std::uint64_t>(i)});
  }
  // Uses its own generator, so changes to the bursts above leave these pings where they are.
  Sparkles(b, 0, 0.4, 10, 3000, 5500, 0.5, 18);
  return b;
}

// A brassy tone: several harmonics with a touch of vibrato.
Tone Brass(double start, double length, double freq, double amp) {
  // Returns the tone without adding it, so a caller can adjust fields first, as GameOver does.
  return {.start = start,
          .duration = length,
          .f0 = freq,
          .amp = amp,
          .env = Env(0.015, length * 0.6, 0.08),
          .harmonics = 6,
          .falloff = 1.3,
          .vibratoHz = 5.5,
          .vibratoDepth = 0.004};
}

Buffer WinSound() {
  Buffer b;
  const double notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) AddTone(b, Brass(0.12 * i, 0.3, MidiHz(notes[i]), 0.6));
  // The chord enters at 0.5, while the last note of the run still sounds until 0.66, so there is
  // no gap. The bells below double it an octave higher.
  for (double n : {84.0, 88.0, 91.0}) AddTone(b, Brass(0.5, 1.3, MidiHz(n), 0.45));
  for (double n : {84.0, 88.0, 91.0}) Bell(b, 0.5, MidiHz(n + 12), 0.15, 1.0);
  return b;
}

Buffer Applause() {
  Buffer b;
  Rng rng(19);
  constexpr double kLength = 2.6;
  for (int i = 0; i < 320; ++i) {
    // Stops 0.05 short of the end so that the latest clap, 0.03 long, still fits.
    const double t = rng.Uniform(0, kLength - 0.05);
    // The chance of keeping a clap rises over the first 0.3 and falls over the last 1.0. At t =
    // 0.15 and again at t = 2.1 it is 0.5.
    const double density = std::min({1.0, t / 0.3, (kLength - t) / 1.0});
    // A rejected clap skips the draws for amplitude and frequency, so changing the density formula
    // shifts the random values of the claps after it.
    if (rng.Unit() > density) continue;
    AddNoise(b, {.start = t,
                 .duration = 0.03,
                 .amp = rng.Uniform(0.3, 1),
                 .f0 = rng.Uniform(900, 2300),
                 .q = 1.3,
                 .env = Env(0.0005, 0.007),
                 .seed = 1000 + static_cast<std::uint64_t>(i)});
  }
  // A quiet bed of noise whose attack and release match the 0.3 and 1.0 ramps of the claps.
  AddNoise(b, {.start = 0, .duration = kLength, .amp = 0.2, .f0 = 1500, .q = 0.6, .env = Env(0.3, 0, 1.0), .seed = 20});
  return b;
}

// "Uh-oh": two sung syllables, the second a step down and sliding lower.
Buffer OutOfMoves() {
  Buffer b;
  // A template for both syllables, so they share one voice. Start and pitch are set on the copies.
  const Tone voice{.duration = 0.2,
                   .amp = 1,
                   .env = Env(0.02, 0, 0.05),
                   .harmonics = 4,
                   .falloff = 1.4,
                   .vibratoHz = 5.5,
                   .vibratoDepth = 0.012,
                   .fmRatio = 1,
                   .fmIndex = 0.9};
  Tone uh = voice;
  uh.start = 0;
  uh.f0 = MidiHz(67);
  uh.f1 = MidiHz(67.3);
  AddTone(b, uh);
  Tone oh = voice;
  oh.start = 0.24;
  oh.duration = 0.5;
  // Note numbers may be fractional: this syllable slides down 2.5 semitones, while the first stays
  // almost level.
  oh.f0 = MidiHz(63);
  oh.f1 = MidiHz(60.5);
  oh.env = Env(0.02, 0.35, 0.12);
  AddTone(b, oh);
  return b;
}

Buffer GameOver() {
  Buffer b;
  const double notes[] = {67, 66, 65, 64};
  for (int i = 0; i < 4; ++i) {
    // Four notes falling by semitones. The first three last 0.32 on a 0.35 step and so stay
    // separate; the last is held for 0.9.
    Tone t = Brass(0.35 * i, i == 3 ? 0.9 : 0.32, MidiHz(notes[i]), 0.6);
    t.falloff = 1.7;
    // Three times the vibrato that Brass sets, so the held note wavers.
    if (i == 3) t.vibratoDepth = 0.012;
    AddTone(b, t);
  }
  return b;
}

Buffer ScoringStar() {
  Buffer b;
  Bell(b, 0, MidiHz(84), 0.7);
  Bell(b, 0.07, MidiHz(88), 0.7);
  Sparkles(b, 0.05, 0.4, 8, 4000, 7000, 0.2, 21);
  return b;
}

Buffer Scoring() {
  Buffer b;
  AddTone(b, {.start = 0, .duration = 0.035, .f0 = 3200, .amp = 1, .env = Env(0.0005, 0.007)});
  return b;
}

Buffer BlackHole() {
  Buffer b;
  AddTone(b, {.start = 0,
              .duration = 1.1,
              .f0 = 900,
              .f1 = 50,
              .amp = 1,
              .env = Env(0.01, 0, 0.25),
              .harmonics = 3,
              .falloff = 1.5,
              .vibratoHz = 9,
              .vibratoDepth = 0.06});
  // Falls over the same 1.1 as the tone, so pitch and noise sink together.
  AddNoise(b, {.start = 0,
               .duration = 1.1,
               .amp = 0.7,
               .f0 = 2200,
               .f1 = 200,
               .mode = FilterMode::LowPass,
               .env = Env(0.05, 0, 0.3),
               .seed = 22});
  return b;
}

Buffer Coins() {
  Buffer b;
  const double freqs[] = {1975.5, 2637.0, 3136.0};
  for (int i = 0; i < 3; ++i) {
    // The coins start 0.075 apart but last 0.4, so they ring over each other. The third and
    // highest has half the amplitude, which keeps it from standing out.
    AddTone(b, {.start = 0.075 * i,
                .duration = 0.4,
                .f0 = freqs[i],
                .amp = i == 2 ? 0.35 : 0.7,
                .env = Env(0.001, 0.12, 0.05),
                .fmRatio = 2.76,
                .fmIndex = 1.2,
                .fmDecay = 0.08});
  }
  return b;
}

// Praise chimes: each tier runs one note further up a major pentatonic; the top tier ends on a chord.
Buffer Praise(int tier) {
  Buffer b;
  const double scale[] = {79, 81, 83, 86, 88, 91, 93};
  // Plays tier + 1 notes: tier 1 gives 79 and 81, tier 5 runs from 79 up to 91. The tier must stay
  // within the scale table.
  for (int i = 0; i <= tier; ++i) Bell(b, 0.08 * i, MidiHz(scale[i]), 0.6, 0.7);
  // Sparkles begin at tier 3 and grow with it: 18, 24, then 30 pings.
  if (tier >= 3) Sparkles(b, 0.1, 0.6, 6 * tier, 4000, 7500, 0.2, 500 + static_cast<std::uint64_t>(tier));
  if (tier == 5) {
    // The sixth bell of the run starts at 0.40, so the chord comes in one step later, at 0.48.
    for (double n : {79.0, 83.0, 86.0}) AddTone(b, Brass(0.08 * 6, 0.8, MidiHz(n), 0.3));
  }
  return b;
}

Buffer Praise1() { return Praise(1); }
Buffer Praise2() { return Praise(2); }
Buffer Praise3() { return Praise(3); }
Buffer Praise4() { return Praise(4); }
Buffer Praise5() { return Praise(5); }

Tone Squeak(double start, double length, double from, double to) {
  // from and to set the direction of the glide, so one voice serves both rising and falling
  // squeaks.
  return {.start = start,
          .duration = length,
          .f0 = from,
          .f1 = to,
          .amp = 1,
          .env = Env(0.01, 0, 0.04),
          .harmonics = 2,
          .falloff = 2,
          .vibratoHz = 12,
          .vibratoDepth = 0.01,
          .fmRatio = 2,
          .fmIndex = 0.5};
}

Buffer Baby1() {
  Buffer b;
  AddTone(b, Squeak(0, 0.2, 900, 1500));
  return b;
}

Buffer Baby2() {
  Buffer b;
  AddTone(b, Squeak(0, 0.11, 1200, 1650));
  AddTone(b, Squeak(0.14, 0.13, 1100, 1750));
  return b;
}

Buffer Baby3() {
  Buffer b;
  AddTone(b, Squeak(0, 0.14, 700, 1300));
  // Begins at 1300 Hz, where the first squeak ends, and 0.01 before it is over, so the two join
  // into one rise and fall.
  AddTone(b, Squeak(0.13, 0.16, 1300, 880));
  return b;
}

Buffer BubbleCannon() {
  Buffer b;
  AddTone(b, {.start = 0, .duration = 0.25, .f0 = 240, .f1 = 80, .amp = 1, .env = Env(0.001, 0.07)});
  AddNoise(b, {.start = 0,
               .duration = 0.2,
               .amp = 0.8,
               .f0 = 900,
               .mode = FilterMode::LowPass,
               .env = Env(0.001, 0.04),
               .seed = 23});
  // Follows the thump by 0.02 and is pitched above the plain pop, so it stands out as the bubble
  // leaving.
  Pop(b, 0.02, 1.3, 24);
  return b;
}

Buffer Leaf() {
  Buffer b;
  Rng rng(25);
  constexpr double kLength = 0.9;
  for (int i = 0; i < 90; ++i) {
    const double t = rng.Uniform(0, kLength - 0.06);
    // Half a sine wave over the clip: silent at the start, full at 0.45 and fading again, like a
    // gust through leaves. The latest rustle starts at 0.84 and ends by 0.9.
    const double swell = std::sin(3.14159 * t / kLength);
    AddNoise(b, {.start = t,
                 .duration = rng.Uniform(0.02, 0.06),
                 .amp = swell * rng.Uniform(0.3, 1),
                 .f0 = rng.Uniform(2500, 6000),
                 .q = 1.5,
                 .env = Env(0.003, 0.01),
                 .seed = 600 + static_cast<std::uint64_t>(i)});
  }
  return b;
}

Buffer Wave() {
  Buffer b;
  AddNoise(b, {.start = 0,
               .duration = 0.7,
               .amp = 1,
               .f0 = 300,
               .f1 = 2600,
               .mode = FilterMode::LowPass,
               .env = Env(0.45, 0, 0.2),
               .seed = 26});
  // The crash starts 0.2 before the swell ends, so the two overlap. The swell's filter opens from
  // 300 to 2600 Hz, and this one closes from 3000 to 500 Hz.
  AddNoise(b, {.start = 0.5,
               .duration = 0.8,
               .amp = 1,
               .f0 = 3000,
               .f1 = 500,
               .mode = FilterMode::LowPass,
               .env = Env(0.02, 0.25, 0.2),
               .seed = 27});
  Rng rng(28);
  for (int i = 0; i < 10; ++i) {
    const double f = rng.Uniform(600, 1400);
    // Bubbles in the receding foam. The last ends by 1.21, before the crash noise stops at 1.3.
    AddTone(b, {.start = 0.55 + rng.Uniform(0, 0.6),
                .duration = 0.06,
                .f0 = f,
                .f1 = f * 1.8,
                .amp = 0.25,
                .env = Env(0.002, 0.02)});
  }
  return b;
}

Buffer WallTick() {
  Buffer b;
  // The narrow, high-q noise gives a woody knock, and the two short tones below add its pitch.
  AddNoise(b, {.start = 0, .duration = 0.06, .amp = 1.2, .f0 = 1800, .q = 8, .env = Env(0.0004, 0.012), .seed = 29});
  AddTone(b, {.start = 0, .duration = 0.07, .f0 = 1100, .f1 = 1040, .amp = 0.6, .env = Env(0.0004, 0.015)});
  AddTone(b, {.start = 0, .duration = 0.04, .f0 = 2650, .amp = 0.25, .env = Env(0.0004, 0.007)});
  return b;
}

// One chime per won star, climbing in thirds: C6, E6, G6.
Buffer Star(double note, std::uint64_t seed) {
  Buffer b;
  Bell(b, 0, MidiHz(note), 0.8);
  Sparkles(b, 0.03, 0.3, 6, 4500, 7500, 0.15, seed);
  return b;
}

// The desktop ad network's loop while a full-window ad shows: four bright bars of bell arpeggios over a
// soft bass, 3.2 s, every note over before the loop starts again.
Buffer AdJingle() {
  Buffer b;
  constexpr double kBar = 0.8;
  constexpr double kLength = 4 * kBar;
  // Chords C, F, G, C with the root first, since the bass takes entry 0 two octaves down. Ending
  // on C leads back to the start of the loop.
  const double chords[4][3] = {{72, 76, 79}, {77, 81, 84}, {79, 83, 86}, {72, 76, 79}};
  for (int bar = 0; bar < 4; ++bar) {
    AddTone(b, {.start = bar * kBar,
                .duration = 0.45,
                .f0 = MidiHz(chords[bar][0] - 24),
                .amp = 0.45,
                .env = Env(0.004, 0.18)});
    for (int step = 0; step < 4; ++step) {
      // The fourth step wraps to the root and lifts it an octave, so the first bar plays 72, 76,
      // 79, 84.
      const double note = chords[bar][step % 3] + (step == 3 ? 12 : 0);
      const double start = bar * kBar + step * kBar / 4;
      // Shortens a bell that would cross the loop point. This affects just the last one: it starts
      // at 3.0 and gets 3.2 - 3.0 - 0.02 = 0.18 instead of 0.35.
      Bell(b, start, MidiHz(note), 0.5, std::min(0.35, kLength - start - 0.02));
    }
  }
  // Sets the clip to exactly four bars, silence after the last bell included, so the loop keeps
  // its beat.
  SetLength(b, kLength);
  return b;
}

Buffer Star1() { return Star(84, 31); }
Buffer Star2() { return Star(88, 32); }
Buffer Star3() { return Star(91, 33); }

}  // namespace

// The effects stand in the order of kCatalogue, and the paths must match it letter for letter,
// unusual spellings included. The builders are stored as functions, so no sound is made until one
// is called.
std::vector<EffectRecipe> EffectRecipes() {
  return {
      {"Audio/Audio_BtnClick", -3, BtnClick},
      {"Audio/btndown", -3, BtnDown},
      {"Audio/click", -4, Click},
      {"Audio/powerup_click_1", -3, LampTap1},
      {"Audio/powerup_click_2", -3, LampTap2},
      {"Audio/powerup_fill", -3, LampFill},
      {"Audio/combo_1", -3, Combo1},
      {"Audio/combo_2", -3, Combo2},
      {"Audio/combo_3", -3, Combo3},
      {"Audio/combo_4", -3, Combo4},
      {"Audio/combo_5", -3, Combo5},
      {"Audio/swish_1", -4, Swish1},
      {"Audio/swish_2", -4, Swish2},
      {"Audio/bug", -5.5, Bug},
      {"Audio/bugDissapier", -3, BugGone},
      {"Audio/boiling", -4, Boiling},
      {"Audio/alert", -5.5, Alert},
      {"Audio/Boom", -3, Boom},
      {"Audio/lightning", -3, Lightning},
      {"Audio/character", -5, Character},
      {"Audio/pops", -3, Pops},
      {"Audio/hit", -3, Hit},
      {"Audio/kreakWheel", -4, KreakWheel},
      {"Audio/spark", -3, Spark},
      {"Audio/winSound", -3, WinSound},
      {"Audio/aplauds", -3, Applause},
      {"Audio/OutOfMoves", -4, OutOfMoves},
      {"Audio/gameOver", -5, GameOver},
      {"Audio/scoringStar", -3, ScoringStar},
      {"Audio/scoring", -5.5, Scoring},
      {"Audio/black_hole", -5, BlackHole},
      {"Audio/coins", -3, Coins},
      {"Audio/scoreEff_1", -3, Praise1},
      {"Audio/scoreEff_2", -3, Praise2},
      {"Audio/scoreEff_3", -3, Praise3},
      {"Audio/scoreEff_4", -3, Praise4},
      {"Audio/scoreEff_5", -3, Praise5},
      {"Audio/baby_1", -5.5, Baby1},
      {"Audio/baby_2", -5.5, Baby2},
      {"Audio/baby_3", -5.5, Baby3},
      {"Audio/bubble_cannon", -3, BubbleCannon},
      {"Audio/leaf", -3, Leaf},
      {"Audio/wave", -3, Wave},
      {"Audio/wall_tick", -3, WallTick},
      {"Audio/star_1", -3, Star1},
      {"Audio/star_2", -3, Star2},
      {"Audio/star_3", -3, Star3},
      {"Audio/ad_jingle", -5, AdJingle},
  };
}

}  // namespace soundgen
