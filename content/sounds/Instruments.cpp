/*
 * Renders drum, plucked, synthetic and sung voices by adding them into a Buffer, and applies an
 * echo to a finished one. A voice asks the buffer's Span how many frames it may render, then works
 * frame by frame: oscillators or noise go through filters and envelopes, and the result goes to
 * Add. Phases are counted in cycles from 0 to 1, and decays are per-frame multipliers, so the
 * state is carried from frame to frame. Voices that take the Rng draw from the caller's sequence,
 * so adding or reordering them changes the noise of later ones. Echo reads and rewrites the
 * samples in place and therefore belongs after the voices.
 */
#include "content/sounds/Instruments.h"

#include <array>
#include <string_view>

namespace sounds {

namespace dsp {
SinTable SinTableAtStart() {
  SinTable t;
  // The loop includes kSinSize itself, so the last entry is the first one a full turn later and a
  // lookup between i and i + 1 needs no wrap at the end.
  for (int i = 0; i <= kSinSize; ++i) t.v[i] = static_cast<float>(Sin(2 * kPi * i / kSinSize));
  return t;
}
}  // namespace dsp

using dsp::DecayCoef;
using dsp::kRate;
using dsp::Osc;
using dsp::Sin01;
using dsp::SoftClip;
using dsp::Svf;

namespace {
constexpr double kLn2 = 0.6931471805599453;

int Frames(double seconds) { return static_cast<int>(seconds * dsp::kSampleRate); }

// Gain of the first `attack` and last `fade` frames of a voice of `len` frames: no voice
// starts or stops with a jump.
float Edge(int i, int len, int attack, int fade) {
  // With len 1000, attack 40 and fade 100, frame 20 gets 0.5, frame 950 gets 0.5 and frame 999
  // gets 0.01. In a short voice the two ramps may overlap, and then they multiply.
  float g = i < attack ? static_cast<float>(i) / static_cast<float>(attack) : 1.f;
  if (i >= len - fade) g *= static_cast<float>(len - i) / static_cast<float>(fade);
  return g;
}

// Turns octaves into a frequency ratio: 1 gives 2, -1 gives 0.5.
float Octaves(float octaves) { return static_cast<float>(dsp::Exp(octaves * kLn2)); }

// Decaying envelope that starts at `at` frames (0 before).
struct Burst {
  int at;
  float level = 1, coef;
  Burst(int startFrame, double decay) : at(startFrame), coef(DecayCoef(decay)) {}
  // The level is carried along, not worked out from `i`, so this must be called once per frame in
  // order. The level is returned before it decays, so frame `at` gets exactly 1.
  float Next(int i) {
    if (i < at) return 0;
    const float v = level;
    level *= coef;
    return v;
  }
};
}  // namespace

// Sums a sine body with falling pitch, low-passed lip noise, and two short upper layers: a pitched
// knock and a band-passed click.
void Kick(Buffer& b, int start, float vel, const KickTone& t, Rng& rng) {
  const int len = b.Span(start, Frames(t.length));
  const float pitchCoef = DecayCoef(t.pitchDecay), ampCoef = DecayCoef(t.ampDecay);
  const int fade = std::max(1, std::min(len, Frames(0.03)));
  // Dividing by the clipped value of a full-level body brings its peak back to 1, so drive changes
  // the colour more than the level. Zero drive bypasses both the clipper and the division.
  const float norm = t.drive > 0 ? 1 / SoftClip(t.drive) : 1;
  dsp::OnePole lip;
  lip.Set(500);
  Burst lipEnv(0, 0.012), knockEnv(0, t.knockDecay), clickEnv(0, 0.004);
  Svf clickBand;
  clickBand.Set(3200, 1.2f);
  float pe = 1, ae = 1, phase = 0, knockPhase = 0;
  // Both upper layers die away within a few tens of milliseconds; past that they are not run.
  const int upperLen = t.knock > 0 || t.click > 0 ? std::min(len, Frames(std::max(8 * t.knockDecay, 0.04))) : 0;
  for (int i = 0; i < len; ++i) {
    // `pe` runs from 1 towards 0: going from 120 to 52 Hz, the pitch is 120 at first and 86 when
    // `pe` is 0.5.
    const float hz = t.toHz + (t.fromHz - t.toHz) * pe;
    pe *= pitchCoef;
    phase += hz / kRate;
    if (phase >= 1) phase -= 1;
    const float body = Sin01(phase) * ae;
    ae *= ampCoef;
    float v = t.drive > 0 ? SoftClip(body * t.drive) * norm : body;
    // The noise is drawn even when t.lip is 0, so turning the lip layer on or off does not shift
    // the random sequence for what follows.
    v += t.lip * 3 * lip.Lp(rng.Bipolar()) * lipEnv.Next(i);
    if (i < upperLen) {
      // The knock follows the body's pitch fall, so it sounds as part of the same hit.
      knockPhase += t.knockHz * (0.8f + 0.2f * pe) / kRate;
      if (knockPhase >= 1) knockPhase -= 1;
      // The knock starts close to knockHz and sinks towards 0.8 of it, for example from 200 to 160
      // Hz. It reads `pe` after this frame's decay.
      v += t.knock * Sin01(knockPhase) * knockEnv.Next(i) + t.click * 2 * clickBand.Bp(rng.Bipolar()) * clickEnv.Next(i);
    }
    b.Add(start + i, v * Edge(i, len, 40, fade) * vel);
  }
}

void Snare(Buffer& b, int start, float vel, const SnareTone& t, Rng& rng) {
  // Five times the longer of the two decays, so neither the tone nor the noise is cut while still
  // loud.
  const int len = b.Span(start, Frames(std::max(t.toneDecay, t.noiseDecay) * 5));
  const int fade = std::max(1, std::min(len, Frames(0.02)));
  Svf lp;
  lp.Set(t.noiseLowpass, 0.7f);
  dsp::OnePole hp;
  hp.Set(500);
  Burst tone(0, t.toneDecay), noise(0, t.noiseDecay), bend(0, 0.01);
  float phase = 0;
  for (int i = 0; i < len; ++i) {
    // The bend starts the pitch at one and a half times toneHz, so 200 Hz begins at 300, and
    // settles back with a 10 ms decay.
    phase += t.toneHz * (1 + 0.5f * bend.Next(i)) / kRate;
    if (phase >= 1) phase -= 1;
    const float n = hp.Hp(lp.Lp(rng.Bipolar()));
    // noiseMix crossfades from pure tone at 0 to pure noise at 1; the two parts keep their own
    // decays.
    const float v = (1 - t.noiseMix) * Sin01(phase) * tone.Next(i) + t.noiseMix * 1.6f * n * noise.Next(i);
    b.Add(start + i, v * Edge(i, len, 20, fade) * vel);
  }
}

void Hat(Buffer& b, int start, float vel, double decay, float highpass, float metal, Rng& rng) {
  const int len = b.Span(start, Frames(decay * 6));
  const int fade = std::max(1, std::min(len, Frames(0.01)));
  static constexpr float kPartials[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
  std::array<float, 6> phase{};
  Svf hp, hp2, lp;
  hp.Set(highpass, 0.8f);
  // A second high-pass in series steepens the cut. With highpass at 7000 it sits at 5600 Hz, and
  // the low-pass below is held to 11000 because 1.9 times 7000 is 13300.
  hp2.Set(highpass * 0.8f, 0.7f);
  // Above ~10 kHz a hat is only hiss, and small speakers and ears lose it first.
  lp.Set(std::min(highpass * 1.9f, 11000.f), 0.7f);
  Burst env(0, decay);
  for (int i = 0; i < len; ++i) {
    float sq = 0;
    for (size_t k = 0; k < 6; ++k) {
      // The common factor raises all six partials and keeps their uneven ratios, which do not fuse
      // into one pitch: 205.3 becomes about 328 Hz.
      phase[k] += kPartials[k] * 1.6f / kRate;
      if (phase[k] >= 1) phase[k] -= 1;
      sq += phase[k] < 0.5f ? 1.f : -1.f;
    }
    // Six squares of +1 or -1 add up to at most 6, so the division keeps the metal part within the
    // same range as the noise.
    const float src = (1 - metal) * rng.Bipolar() + metal * sq / 6;
    const float v = lp.Lp(hp2.Hp(hp.Hp(src))) * env.Next(i);
    b.Add(start + i, 1.5f * v * Edge(i, len, 4, fade) * vel);
  }
}

void Shaker(Buffer& b, int start, float vel, Rng& rng) {
  const int len = b.Span(start, Frames(0.16));
  const int attack = Frames(0.012);
  Svf bp, lp;
  bp.Set(6500, 1.2f);
  lp.Set(9000, 0.7f);
  // The decay starts at the frame where the linear attack ends. The ramp has just reached almost 1
  // and the burst returns 1, so they join without a step.
  Burst env(attack, 0.035);
  for (int i = 0; i < len; ++i) {
    const float e = i < attack ? static_cast<float>(i) / attack : env.Next(i);
    b.Add(start + i, 1.4f * lp.Lp(bp.Bp(rng.Bipolar())) * e * Edge(i, len, 1, std::max(1, len / 4)) * vel);
  }
}

void Clap(Buffer& b, int start, float vel, float centerHz, Rng& rng) {
  const int len = b.Span(start, Frames(0.3));
  Svf bp;
  bp.Set(centerHz, 1.3f);
  dsp::OnePole hp;
  hp.Set(300);
  // Three short bursts about 10 ms apart sound like several hands, and the fourth, with its much
  // longer decay, forms the tail.
  Burst bursts[4] = {{0, 0.004}, {Frames(0.011), 0.004}, {Frames(0.021), 0.005}, {Frames(0.031), 0.085}};
  for (int i = 0; i < len; ++i) {
    float e = 0;
    for (auto& burst : bursts) e += burst.Next(i);
    // Bursts overlap, as each new one starts at 1 on top of what is left of the others; the cap
    // keeps the sum from rising above a single full burst.
    const float v = hp.Hp(bp.Bp(rng.Bipolar())) * std::min(e, 1.f);
    b.Add(start + i, 1.8f * v * Edge(i, len, 8, std::max(1, Frames(0.02))) * vel);
  }
}

void Snap(Buffer& b, int start, float vel, Rng& rng) {
  const int len = b.Span(start, Frames(0.2));
  Svf bp;
  bp.Set(2000, 1.6f);
  // The noise gives the body of the snap; the much shorter click envelope shapes an 1800 Hz sine
  // that only marks the onset.
  Burst noise(0, 0.05), click(0, 0.003);
  float phase = 0;
  for (int i = 0; i < len; ++i) {
    phase += 1800 / kRate;
    if (phase >= 1) phase -= 1;
    const float v = 2.2f * bp.Bp(rng.Bipolar()) * noise.Next(i) + 0.25f * Sin01(phase) * click.Next(i);
    b.Add(start + i, v * Edge(i, len, 6, std::max(1, Frames(0.01))) * vel);
  }
}

void Mouth(Buffer& b, int start, float vel, char sound, Rng& rng) {
  // The 'b' is pitched, so it borrows the kick with a fixed tone and plenty of lip noise. The
  // other letters share the noise path below.
  if (sound == 'b') {
    KickTone boot{120, 52, 0.02, 0.09, 0.3, 2.0f, 0.7f};
    Kick(b, start, vel, boot, rng);
    return;
  }
  // Breath through the mouth: band-passed noise, one or two bands.
  float hz1 = 8500, q1 = 2.5f, hz2 = 0, mix2 = 0;
  // These values are the 't'; each case overrides only what differs, and an unknown letter also
  // sounds as 't'.
  double attack = 0.002, decay = 0.035, length = 0.15;
  switch (sound) {
    case 'h': hz1 = 6500, q1 = 2, decay = 0.11, length = 0.45; break;
    case 'k': hz1 = 2300, q1 = 2, hz2 = 900, mix2 = 0.6f, decay = 0.03, length = 0.15; break;
    case 'p': hz1 = 1700, q1 = 0.9f, hz2 = 400, mix2 = 0.5f, attack = 0.003, decay = 0.08, length = 0.3; break;
    default: break;  // 't'
  }
  const int len = b.Span(start, Frames(length));
  const int at = std::max(1, Frames(attack));
  Svf f1, f2;
  f1.Set(hz1, q1);
  // An hz2 of 0 means a single band; the filter is then neither set nor run.
  if (hz2 > 0) f2.Set(hz2, 1.5f);
  Burst env(at, decay), click(0, 0.0015);
  float phase = 0;
  for (int i = 0; i < len; ++i) {
    // One noise sample feeds both bands, so they are heard as a single breath and not two separate
    // noises.
    const float n = rng.Bipolar();
    float v = f1.Bp(n) + (hz2 > 0 ? mix2 * f2.Bp(n) : 0.f);
    v *= (i < at ? static_cast<float>(i) / at : env.Next(i)) * 1.6f;
    // Only 'k' adds this brief 3000 Hz tick, a hard onset on top of the breath.
    if (sound == 'k') {
      phase += 3000 / kRate;
      if (phase >= 1) phase -= 1;
      v += 0.5f * Sin01(phase) * click.Next(i);
    }
    b.Add(start + i, v * Edge(i, len, 1, std::max(1, Frames(0.015))) * vel);
  }
}

// A plucked string as a feedback delay line: it is filled with noise, read about one period back,
// and each pass is averaged and slightly reduced before being written again. High harmonics die
// first, as on a real string.
void Pluck(Buffer& b, int start, int gate, float hz, float vel, float bright, double sustain, Rng& rng) {
  const double release = 0.04;
  // Ends at the gate plus a 40 ms release, or earlier if the string has rung out; past 1.2 times
  // the sustain hardly anything is left.
  const int len = b.Span(start, std::min(gate + Frames(release), Frames(sustain * 1.2)));
  if (len <= 0) return;
  const float damp = 0.5f + 0.45f * std::clamp(bright, 0.f, 1.f);  // share of the newest sample
  // The averaging below adds a delay of 1 - damp samples, so that much is taken off to keep the
  // pitch. At 441 Hz with bright 0 the period is 100 and the delay 99.5. The minimum of 2 keeps
  // both points read behind the write position.
  const float delay = std::max(2.f, kRate / hz - (1 - damp));
  const int size = static_cast<int>(delay) + 3;
  std::vector<float> line(static_cast<size_t>(size));
  dsp::OnePole ex;
  // Low-passing the initial noise sets how hard the pluck sounds: the corner runs from 600 Hz at
  // bright 0 to 9600 Hz at 1.
  ex.Set(600 + 9000 * bright);
  for (float& s : line) s = ex.Lp(rng.Bipolar()) * 1.5f;
  // The loss for one trip round the line. hz * sustain trips take `sustain` seconds, and
  // exp(-6.9078) is 0.001, so the string falls by 60 dB in that time; 100 Hz for 2 s is 200 trips
  // at about 0.966 each.
  const float rho = static_cast<float>(dsp::Exp(-6.9078 / (hz * sustain)));
  const int gateEnd = std::min(gate, len);
  // If the string rings out before the gate closes, gateEnd equals len and the release never runs;
  // the minimum of 1 keeps the divisor above zero.
  const int rel = std::max(1, len - gateEnd);
  int w = 0;
  float prev = 0;
  for (int i = 0; i < len; ++i) {
    float rp = static_cast<float>(w) - delay;
    if (rp < 0) rp += static_cast<float>(size);
    const int i0 = static_cast<int>(rp);
    const int i1 = i0 + 1 == size ? 0 : i0 + 1;
    const float fr = rp - static_cast<float>(i0);
    // The delay is rarely a whole number, so the value is interpolated between two neighbours;
    // without this, high notes would be audibly out of tune.
    const float y = line[static_cast<size_t>(i0)] + (line[static_cast<size_t>(i1)] - line[static_cast<size_t>(i0)]) * fr;
    line[static_cast<size_t>(w)] = rho * (damp * y + (1 - damp) * prev);
    prev = y;
    if (++w == size) w = 0;
    float g = i < 30 ? static_cast<float>(i) / 30 : 1.f;
    if (i >= gateEnd) g *= 1 - static_cast<float>(i - gateEnd) / static_cast<float>(rel);
    b.Add(start + i, y * g * vel);
  }
}

void Fm(Buffer& b, int start, int gate, float hz, float vel, const FmTone& t) {
  // The envelope decides the voice's length, since it also covers the release after the gate.
  dsp::Env env(t.attack, t.decay, t.sustain, gate, t.release);
  const int len = b.Span(start, env.Length());
  const float indexCoef = DecayCoef(t.indexDecay);
  const float cInc = hz / kRate, mInc = hz * t.ratio / kRate, trInc = t.tremoloHz / kRate;
  float pc = 0, pm = 0, pt = 0, ie = 1;
  // The modulation index is in radians while phases are in cycles: an index of 1 shifts the phase
  // by about 0.159 cycle.
  const float toCycles = static_cast<float>(1 / (2 * dsp::kPi));
  for (int i = 0; i < len; ++i) {
    // Falls from t.index to indexSustain times it, so an index of 1.5 with an indexSustain of 0.1
    // goes from 1.5 to 0.15 and the note begins bright and turns mellow.
    const float index = t.index * (t.indexSustain + (1 - t.indexSustain) * ie);
    ie *= indexCoef;
    float v = Sin01(pc + index * toCycles * Sin01(pm));
    pc += cInc;
    if (pc >= 1) pc -= 1;
    pm += mInc;
    if (pm >= 1) pm -= 1;
    if (t.tremolo > 0) {
      // Tremolo only lowers the level, between 1 and 1 - t.tremolo, so it cannot raise the peak.
      v *= 1 - t.tremolo * (0.5f + 0.5f * Sin01(pt));
      pt += trInc;
      if (pt >= 1) pt -= 1;
    }
    b.Add(start + i, v * env.Next() * vel);
  }
}

void Mallet(Buffer& b, int start, float hz, float vel, double decay) {
  const int len = b.Span(start, Frames(decay * 5));
  // The upper partial, two octaves up, fades four times as fast, which leaves the bar's plain
  // fundamental ringing.
  Burst low(0, decay), high(0, decay * 0.25);
  float p1 = 0, p2 = 0;
  for (int i = 0; i < len; ++i) {
    p1 += hz / kRate;
    if (p1 >= 1) p1 -= 1;
    p2 += hz * 4 / kRate;
    if (p2 >= 1) p2 -= 1;
    const float v = Sin01(p1) * low.Next(i) + 0.35f * Sin01(p2) * high.Next(i);
    b.Add(start + i, v * Edge(i, len, 20, std::max(1, len / 5)) * vel);
  }
}

namespace {
// `width` counts only for Wave::Pulse; a square is a pulse fixed at one half.
float Wave1(Osc& o, Wave w, float width) {
  switch (w) {
    case Wave::Saw: return o.Saw();
    case Wave::Square: return o.Pulse(0.5f);
    case Wave::Pulse: return o.Pulse(width);
    case Wave::Sine: return o.Sine();
    case Wave::Triangle: return o.Triangle();
  }
  return 0;
}
}  // namespace

void Synth(Buffer& b, int start, int gate, float hz, float vel, const SynthTone& t) {
  dsp::Env env(t.attack, t.decay, t.sustain, gate, t.release);
  const int len = b.Span(start, env.Length());
  const int unison = std::clamp(t.unison, 1, 3);
  const float d = t.detuneCents * 0.000578f;  // cents to ratio, near enough for small values
  std::array<float, 3> spread{1, 1, 1};
  if (unison == 2) spread = {1 - d, 1 + d, 1};
  // With 9 cents `d` is about 0.0052, so a 440 Hz note gets copies near 437.7 and 442.3 Hz around
  // an exact one.
  if (unison == 3) spread = {1 - d, 1, 1 + d};
  std::array<Osc, 3> osc;
  // Different start phases keep the copies from beginning as one aligned, louder wave.
  for (int k = 0; k < unison; ++k) osc[static_cast<size_t>(k)].phase = 0.31f * static_cast<float>(k);
  Osc sub, lfo, wob;
  Svf filter;
  const float cutCoef16 = static_cast<float>(dsp::Exp(-16.0 / (t.cutDecay * dsp::kSampleRate)));
  const float glideCoef16 = t.glideFromHz > 0 ? 1 - static_cast<float>(dsp::Exp(-16.0 / (t.glide * dsp::kSampleRate))) : 1;
  const int vibStart = Frames(t.vibratoDelay), vibRamp = Frames(0.25);
  // These two oscillators advance once per 16-frame block, so their rate is multiplied by 16: a 5
  // Hz vibrato is set as 80 Hz. The two coefficients above are per block for the same reason.
  lfo.SetHz(t.vibratoHz * 16);
  wob.SetHz(t.wobbleHz * 16);
  wob.phase = 0.75f;  // the wobble opens from closed
  float cutEnv = 1, cur = t.glideFromHz > 0 ? t.glideFromHz : hz, lastCut = -1;
  const float norm = 1.f / static_cast<float>(unison);
  const float driveNorm = t.drive > 0 ? 1 / SoftClip(1 + t.drive) : 1;
  for (int i = 0; i < len; ++i) {
    // Pitch and cut-off move slowly enough to be updated every 16 frames, which spares the
    // exponentials and filter settings on the others. Changing the block size means changing each
    // 16 above as well.
    if ((i & 15) == 0) {
      cur += (hz - cur) * glideCoef16;
      float f = cur;
      if (t.vibrato > 0 && i > vibStart) {
        const float depth = t.vibrato * std::min(1.f, static_cast<float>(i - vibStart) / vibRamp);
        // 0.05776 is ln 2 / 12, the small-step ratio of a semitone, so vibrato depth is in
        // semitones. The LFO runs only once the delay is over, so it starts from its initial
        // phase.
        f *= 1 + 0.05776f * depth * lfo.Sine();
      }
      for (int k = 0; k < unison; ++k) osc[static_cast<size_t>(k)].SetHz(f * spread[static_cast<size_t>(k)]);
      sub.SetHz(f * 0.5f);
      float cut = t.cutoff + t.envCutoff * cutEnv;
      cutEnv *= cutCoef16;
      // The exponent stays between -wobbleOctaves and 0, so the wobble only closes the filter:
      // with 2 octaves the cut-off moves between a quarter and all of its value.
      if (t.wobbleOctaves > 0) cut *= Octaves(t.wobbleOctaves * (0.5f + 0.5f * wob.Sine()) - t.wobbleOctaves);
      if (cut != lastCut) filter.Set(cut, t.q), lastCut = cut;  // the same cut-off gives the same filter
    }
    float s = 0;
    for (int k = 0; k < unison; ++k) s += Wave1(osc[static_cast<size_t>(k)], t.wave, t.pulseWidth);
    s = s * norm + t.sub * sub.Sine();
    float v = filter.Lp(s);
    if (t.drive > 0) v = SoftClip(v * (1 + t.drive)) * driveNorm;
    b.Add(start + i, v * env.Next() * vel);
  }
}

namespace {
// Three resonances of the mouth: centre frequency, level and bandwidth, the frequencies and widths
// in Hz.
struct Vowel {
  float f[3], a[3], bw[3];
};
Vowel VowelOf(char c) {
  switch (c) {
    case 'a': return {{800, 1150, 2800}, {1, 0.63f, 0.12f}, {80, 90, 120}};
    case 'e': return {{420, 1700, 2700}, {1, 0.3f, 0.12f}, {60, 90, 120}};
    case 'i': return {{330, 2100, 2900}, {1, 0.3f, 0.12f}, {50, 100, 120}};
    case 'o': return {{460, 800, 2830}, {1, 0.4f, 0.12f}, {70, 80, 100}};
    default: return {{325, 700, 2530}, {1, 0.28f, 0.04f}, {50, 60, 170}};  // 'u'
  }
}
}  // namespace

// Sings a chord: two detuned saws per pitch plus breath noise pass through a tilt filter and then
// three formant filters in parallel, which move from vowel to vowel.
void Voice(Buffer& b, int start, int gate, const std::vector<float>& hz, float vel, const char* vowels,
           const VoiceTone& t, Rng& rng) {
  dsp::Env env(t.attack, 0.5, 1.0f, gate, t.release);
  const int len = b.Span(start, env.Length());
  const int count = static_cast<int>(std::string_view(vowels).size());
  // An empty vowel string has to stop here, or count - 1 would give a negative index. An empty
  // `hz` is allowed and leaves only breath.
  if (len <= 0 || count == 0) return;
  const int pitches = static_cast<int>(hz.size());
  const float d = t.detuneCents * 0.000578f;
  std::vector<Osc> osc(static_cast<size_t>(2 * pitches));
  for (size_t k = 0; k < osc.size(); ++k) osc[k].phase = 0.37f * static_cast<float>(k);
  std::array<Svf, 3> formant;
  std::array<float, 3> gain{};
  dsp::OnePole tilt;
  tilt.Set(t.whisper ? 6000 : 2500);
  Osc lfo;
  // The LFO steps once per 32-frame block, hence the factor of 32; the glide coefficient below
  // counts in the same blocks.
  lfo.SetHz(5.2f * 32);
  const int aspirate = Frames(t.aspirate), voiceIn = Frames(0.03);
  const int morph = std::max(1, Frames(t.morph));
  const float glideCoef32 = 1 - static_cast<float>(dsp::Exp(-32.0 / (0.07 * dsp::kSampleRate)));
  float glide = t.glideSemis;
  const float norm = 1.f / static_cast<float>(std::max(1, pitches));
  for (int i = 0; i < len; ++i) {
    if ((i & 31) == 0) {
      // Position in the vowel string, moving one letter per morph time: after one and a half of
      // them pos is 1.5, halfway between the second and third vowels. It then stays on the last.
      float pos = std::min(static_cast<float>(i) / morph, static_cast<float>(count - 1));
      const int v0 = static_cast<int>(pos);
      const int v1 = std::min(v0 + 1, count - 1);
      const float fr = pos - static_cast<float>(v0);
      const Vowel a = VowelOf(vowels[v0]), c = VowelOf(vowels[v1]);
      for (size_t k = 0; k < 3; ++k) {
        const float f = (a.f[k] + (c.f[k] - a.f[k]) * fr) * t.formantShift;
        const float bw = (a.bw[k] + (c.bw[k] - a.bw[k]) * fr) * (t.whisper ? 2.f : 1.f);
        // Q is centre over bandwidth: 800 Hz with 80 Hz gives 10, and a whisper's doubled
        // bandwidth halves that to 5.
        formant[k].Set(f, f / bw);
        gain[k] = a.a[k] + (c.a[k] - a.a[k]) * fr;
      }
      const float vib = t.vibrato * 0.05776f * lfo.Sine() * std::min(1.f, static_cast<float>(i) / Frames(0.4));
      // The offset in semitones shrinks towards 0 with a 70 ms time constant, so the voice slides
      // onto its pitch from glideSemis away.
      glide -= glide * glideCoef32;
      const float bend = 1 + 0.05776f * glide;  // near enough for a few semitones
      for (int p = 0; p < pitches; ++p) {
        const float f = hz[static_cast<size_t>(p)] * (1 + vib) * bend;
        osc[static_cast<size_t>(2 * p)].SetHz(f * (1 - d));
        osc[static_cast<size_t>(2 * p + 1)].SetHz(f * (1 + d));
      }
    }
    const float noise = rng.Bipolar();
    float voiced = 0;
    if (!t.whisper) {
      for (auto& o : osc) voiced += o.Saw();
      voiced *= 0.5f * norm;
    }
    // Voicing is 0 through the aspirate and then rises over 30 ms. The extra 0.9 of noise in the
    // next line fades out as it does, which gives an "h" before the vowel.
    const float mixVoiced = t.whisper || i < aspirate ? 0.f : std::min(1.f, static_cast<float>(i - aspirate) / voiceIn);
    const float src = tilt.Lp(voiced * mixVoiced + noise * (t.breath + (1 - mixVoiced) * 0.9f));
    float out = 0;
    for (size_t k = 0; k < 3; ++k) out += formant[k].Bp(src) * gain[k];
    b.Add(start + i, out * 2.2f * env.Next() * vel);
  }
}

void Sweep(Buffer& b, int start, int length, float vel, const SweepTone& t, Rng& rng) {
  const int len = b.Span(start, length);
  if (len <= 0) return;
  Svf bp;
  Osc tone;
  const int fade = std::max(1, std::min(len / 4, Frames(0.006)));
  for (int i = 0; i < len; ++i) {
    // Progress is measured against the requested length, not `len`, so a sweep cut short by the
    // buffer still moves at the intended speed.
    const float p = static_cast<float>(i) / static_cast<float>(length);
    if ((i & 31) == 0) {
      const float hz = t.fromHz * Octaves(t.octaves * p);
      bp.Set(hz, t.q);
      tone.SetHz(hz * 0.5f);
    }
    // The squares keep the level low for longer and put the swell near the loud end: halfway
    // through, both directions are at 0.25.
    float amp = t.rising ? p * p : (1 - p) * (1 - p);
    if (t.tremoloFrames > 0) {
      const float c = static_cast<float>(i) / t.tremoloFrames;
      // The gain moves between 0.1 and 1, and the quarter-cycle offset makes each tremolo cycle
      // start at its quietest point.
      amp *= 0.55f + 0.45f * Sin01(c - 0.25f);
    }
    const float v = (1 - t.tone) * 1.5f * bp.Bp(rng.Bipolar()) + t.tone * 0.5f * tone.Saw();
    b.Add(start + i, v * amp * Edge(i, len, fade, fade) * vel);
  }
}

void Scratch(Buffer& b, int start, int length, float vel, float hz, int strokes, bool chop, Rng& rng) {
  const int len = b.Span(start, length);
  if (len <= 0 || strokes <= 0) return;
  const double seconds = static_cast<double>(length) / dsp::kSampleRate;
  // Record position swings as (1 - cos) / 2; the fastest hand gives about twice the speed.
  const float amplitude = static_cast<float>(2.2 * seconds / (dsp::kPi * strokes));
  // The record holds a sung "ah": harmonics weighted towards the voice's first formants.
  static constexpr float kWeights[7] = {0.6f, 0.8f, 1.0f, 0.8f, 0.6f, 0.4f, 0.3f};
  Svf hiss;
  hiss.Set(3000, 1);
  dsp::OnePole hp, fader;
  hp.Set(150);
  fader.Set(250);
  const int fade = std::max(1, Frames(0.006));
  for (int i = 0; i < len; ++i) {
    const float c = static_cast<float>(strokes) * static_cast<float>(i) / static_cast<float>(length);
    const float pos = amplitude * 0.5f * (1 - Sin01(c + 0.25f));
    const float speed = std::abs(Sin01(c));
    // The phase follows the record's position and not the time, so the sound rises in pitch with
    // speed and plays backwards on the return.
    const float ph = hz * pos;
    float rec = 0;
    for (int k = 0; k < 7; ++k) rec += kWeights[k] * Sin01(ph * static_cast<float>(k + 1));
    rec = rec * 0.3f + 0.6f * hiss.Bp(rng.Bipolar()) * speed;
    // Four cuts per stroke, each open for the first 55 percent. The low-pass on the next line
    // rounds the switching so it does not click.
    const float open = chop ? (c * 4 - std::floor(c * 4) < 0.55f ? 1.f : 0.f) : 1.f;
    const float g = fader.Lp(open) * std::sqrt(speed);
    b.Add(start + i, hp.Hp(rec) * g * Edge(i, len, fade, fade) * vel);
  }
}

void Zap(Buffer& b, int start, float vel, float toHz, float octaves, double seconds, Wave wave) {
  const int n = Frames(seconds);
  const int len = b.Span(start, n);
  if (len <= 0) return;
  // Spread over the full `n` frames so that the pitch arrives at toHz at the end: two octaves to
  // 150 Hz start from 600. A voice cut short by the buffer stops higher.
  const float fall = static_cast<float>(dsp::Exp(-octaves * kLn2 / n));
  float hz = toHz * Octaves(octaves);
  Osc o;
  Svf lp;
  lp.Set(7000, 0.7f);
  Burst env(0, seconds * 0.45);
  const int fade = std::max(1, len / 3);
  for (int i = 0; i < len; ++i) {
    o.SetHz(hz);
    hz *= fall;
    const float v = lp.Lp(Wave1(o, wave, 0.3f)) * env.Next(i);
    b.Add(start + i, v * Edge(i, len, 30, fade) * vel);
  }
}

}  // namespace sounds

namespace sounds {

void Echo(Buffer& b, int delayFrames, float feedback, float mix, float toneHz) {
  if (delayFrames <= 0 || b.frames() == 0) return;
  std::vector<float> line(static_cast<size_t>(delayFrames));
  dsp::OnePole tone;
  tone.Set(toneHz);
  size_t at = 0;
  const int passes = b.wrap ? 2 : 1;  // a wrapping clip runs once to fill the line with its end
  for (int pass = 0; pass < passes; ++pass) {
    // The first pass over a wrapping clip only fills the line and leaves the samples alone. `at`
    // and the line carry over, so on the second pass the echoes of the end fall on the beginning.
    const bool write = pass == passes - 1;
    for (float& s : b.data) {
      const float wet = line[at];
      // The line takes the dry sample before the mix is added, so `mix` does not affect the
      // repeats. With mix 0.3 and feedback 0.35 they come at 0.3, then 0.105, each duller through
      // the tone filter.
      line[at] = tone.Lp(s + feedback * wet);
      if (++at == line.size()) at = 0;
      if (write) s += mix * wet;
    }
  }
}

}  // namespace sounds
