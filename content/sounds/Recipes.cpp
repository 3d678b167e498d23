#include "content/sounds/Recipes.h"

#include "content/sounds/RecipeKit.h"

namespace sounds {

// Every genre, each a record in its own file under genres/; a new one is one more line here.
namespace recipes {
extern const GenreRecord kPop, kElectro, kTropical, kLoFi;
}

namespace {

using namespace recipes;

const GenreRecord* const kGenres[] = {&kPop, &kElectro, &kTropical, &kLoFi};
static_assert(std::size(kGenres) == static_cast<size_t>(stages::kLastGenre) + 1,
              "every genre needs its record");

const GenreRecord& GenreOf(Genre genre) {
  for (const GenreRecord* g : kGenres)
    if (g->genre.value == genre) return *g;
  return *kGenres[0];
}

// ---- beats, from the genre's groove -----------------------------------------------------

const Groove& GrooveOf(const Ctx& c) { return GenreOf(c.genre()).groove.value; }

void KickLoop(Ctx& c) {
  const Groove& g = GrooveOf(c);
  for (const Event& e : c.Events(g.kick.value)) Kick(c.b, c.At(e.step), e.vel, g.kickTone.value, c.rng);
}

void SnareLoop(Ctx& c) {
  const Groove& g = GrooveOf(c);
  const int late = static_cast<int>(g.snareLate.value * dsp::kSampleRate);
  for (const Event& e : c.Events(g.snare.value))
    Snare(c.b, c.At(e.step) + late, e.vel, g.snareTone.value, c.rng);
}

void HatLoop(Ctx& c) {
  const Groove& g = GrooveOf(c);
  for (const Event& e : c.Events(g.hats.value)) {
    const int at = c.At(e.step);
    if (e.code == 's')
      Shaker(c.b, at, e.vel, c.rng);
    else
      Hat(c.b, at, e.vel * (e.code == 'o' ? 0.8f : 1.f), e.code == 'o' ? 0.16 : g.hatClosed.value,
          g.hatHighpass.value, g.hatMetal.value, c.rng);
  }
}

void MouthLoop(Ctx& c) {
  for (const Event& e : c.Events(GrooveOf(c).percussion.value))
    Mouth(c.b, c.At(e.step), e.vel, e.code, c.rng);
}

// ---- the dark performer, whatever the genre -----------------------------------------------

// The horror variant's dark performer: a breathing drone on the tonic, a slow heartbeat,
// whispers and a bell cluster (B, C and F: a minor second and a tritone, all in A minor).
void DarkLoop(Ctx& c) {
  SynthTone drone;
  drone.wave = Wave::Saw, drone.unison = 3, drone.detuneCents = 22, drone.cutoff = 320, drone.q = 1.8f;
  drone.attack = 1.0, drone.sustain = 1, drone.release = 0.9, drone.drive = 0.8f;
  drone.wobbleHz = static_cast<float>(c.st.tempo / 60 / 4), drone.wobbleOctaves = 1;
  const std::string twoBars = "0 - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - .";
  for (const Event& e : c.Events(twoBars)) {
    const int at = c.At(e.step), gate = c.Gate(e, drone.release, 1);
    Synth(c.b, at, gate, c.Hz(c.st.keyMidi - 24), 0.9f, drone);
    Synth(c.b, at, gate, c.Hz(c.st.keyMidi - 24) * 1.0066f, 0.6f, drone);  // beating against itself
    Synth(c.b, at, gate, c.Hz(c.st.keyMidi - 17), 0.45f, drone);
  }
  // Heartbeat: lub-dub on the first beat of each bar.
  const KickTone heart{70, 38, 0.03, 0.09, 0.3, 1.2f, 0.05f};
  for (const Event& e : c.Events("X . . x, . . . . . . . . . . . ."))
    Kick(c.b, c.At(e.step), e.vel * 0.8f, heart, c.rng);
  VoiceTone whisper;
  whisper.whisper = true, whisper.attack = 0.25, whisper.release = 0.4, whisper.morph = 0.5,
  whisper.formantShift = 0.8f;
  const char* whispers = c.Pick(
      ". . . . . . . . w - - - - - - . | . . . . . . . . . . . . . . . . | . . . . . . . . w - - - - - - . | "
      ". . . . . . . . . . . . . . . .",
      ". . . . . . . . w - - - - - - . | . . . . w - - - - - - . . . . . | . . . . . . . . w - - - - - - . | "
      "w - - - - - . . w - - - - - - .");
  for (const Event& e : c.Events(whispers))
    Voice(c.b, c.At(e.step), c.Gate(e, whisper.release), {100.f}, 0.8f, "uoa", whisper, c.rng);
  const FmTone bell{3.51f, 3.5f, 1.2, 0.15f, 0.002, 1.6, 0.2, 0, 0, 0};
  // Degrees of A minor: 1 = B, 2 = C, 5 = F.
  const char* bells = c.Pick(
      "k . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | k . . . . . . . . . . . . . . . | "
      ". . . . . . . . . . . . . . . .",
      "k . . . . . . . . . . . . . . . | . . . . . . . . 1 . . . . . . . | k . . . . . . . . . . . . . . . | "
      "t . . . . . . . . . . . . . . .");
  for (const Event& e : c.Events(bells)) {
    const int at = c.At(e.step);
    const int gate = c.Gate(Event{e.step, 16, 0, 0, 0}, bell.release, 1);
    std::vector<int> degrees;
    if (e.code == 'k')
      degrees = {8, 9, 12};  // B C F, an octave up
    else if (e.code == 't')
      degrees = {8, 12};  // B F
    else
      degrees = {e.value + 7};
    for (int d : degrees) Fm(c.b, at, gate, c.Hz(c.st.Midi(d)), 0.35f, bell);
  }
}

// The recipes of slots 5..20 in a genre's record.
constexpr Required<Recipe> GenreRecord::*kSlots[] = {
    &GenreRecord::riser, &GenreRecord::scratch,   &GenreRecord::clap, &GenreRecord::zap,
    &GenreRecord::lead,  &GenreRecord::pluck,     &GenreRecord::arp,  &GenreRecord::keys,
    &GenreRecord::sub,   &GenreRecord::synthBass, &GenreRecord::slap, &GenreRecord::wobble,
    &GenreRecord::choir, &GenreRecord::aah,       &GenreRecord::hey,  &GenreRecord::chop};
constexpr Recipe kBeats[] = {KickLoop, SnareLoop, HatLoop, MouthLoop};

}  // namespace

dsp::Buffer RenderLoop(const Style& st, int id, bool dark, int loop, int frames) {
  dsp::Buffer b(frames);
  if (id < 1 || id > 20) return b;
  Ctx c(st, loop, b, st.seed * 2654435761u + static_cast<uint32_t>(id * 97 + loop * 7919));
  if (dark)
    DarkLoop(c);
  else if (id <= 4)
    kBeats[id - 1](c);
  else
    (GenreOf(st.genre).*kSlots[id - 5]).value(c);
  return b;
}

}  // namespace sounds
