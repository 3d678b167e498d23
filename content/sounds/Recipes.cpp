#include "content/sounds/Recipes.h"

#include <string_view>

#include "content/sounds/RecipeKit.h"

namespace sounds {

namespace recipes {
// Every genre: the build writes one line for each record file under genres/, so a new genre
// is its file alone (`extern const GenreRecord kPop;` ... and kGenreList, in file order).
#include "GenreList.inc"
}  // namespace recipes

namespace {

using namespace recipes;

const GenreRecord* Find(std::string_view name) {
  for (const GenreRecord* g : kGenreList)
    if (name == g->name.value) return g;
  return nullptr;
}

// A name no record has plays the first genre rather than nothing (the tests name such a stage).
const GenreRecord& GenreOf(std::string_view name) {
  const GenreRecord* g = Find(name);
  return g ? *g : *kGenreList[0];
}

// ---- beats, from the genre's groove -----------------------------------------------------

void KickLoop(Ctx& c, const Groove& g) {
  for (const Event& e : c.Events(g.kick.value)) Kick(c.b, c.At(e.step), e.vel, g.kickTone.value, c.rng);
}

void SnareLoop(Ctx& c, const Groove& g) {
  const int late = static_cast<int>(g.snareLate.value * dsp::kSampleRate);
  for (const Event& e : c.Events(g.snare.value))
    Snare(c.b, c.At(e.step) + late, e.vel, g.snareTone.value, c.rng);
}

void HatLoop(Ctx& c, const Groove& g) {
  for (const Event& e : c.Events(g.hats.value)) {
    const int at = c.At(e.step);
    if (e.code == 's')
      Shaker(c.b, at, e.vel, c.rng);
    else
      Hat(c.b, at, e.vel * (e.code == 'o' ? 0.8f : 1.f), e.code == 'o' ? 0.16 : g.hatClosed.value,
          g.hatHighpass.value, g.hatMetal.value, c.rng);
  }
}

void MouthLoop(Ctx& c, const Groove& g) {
  for (const Event& e : c.Events(g.percussion.value)) Mouth(c.b, c.At(e.step), e.vel, e.code, c.rng);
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
using Beat = void (*)(Ctx&, const Groove&);
constexpr Beat kBeats[] = {KickLoop, SnareLoop, HatLoop, MouthLoop};

}  // namespace

bool HasGenre(std::string_view name) { return Find(name) != nullptr; }

std::vector<std::string_view> GenreNames() {
  std::vector<std::string_view> names;
  for (const GenreRecord* g : kGenreList) names.push_back(g->name.value);
  return names;
}

dsp::Buffer RenderLoop(const Style& st, int id, bool dark, int loop, int frames) {
  dsp::Buffer b(frames);
  if (id < 1 || id > 20) return b;
  Ctx c(st, loop, b, st.seed * 2654435761u + static_cast<uint32_t>(id * 97 + loop * 7919));
  const GenreRecord& genre = GenreOf(st.genre);
  if (dark)
    DarkLoop(c);
  else if (id <= 4)
    kBeats[id - 1](c, genre.groove.value);
  else
    (genre.*kSlots[id - 5]).value(c);
  return b;
}

}  // namespace sounds
