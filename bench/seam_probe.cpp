// Seams and tempo of a recorded performer: finds every loop of one sound in a recording (by
// correlation with the sound's own loops) and prints the gap (or overlap) at each seam and
// the tempo the loops really play at. A small tool, not a benchmark:
//   seam_probe FILE.wav STAGE SOUND_ID FROM_SECONDS   (the first loop starts within 2 s after)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "content/sounds/Sounds.h"
#include "engine/audio/Wav.h"
#include "tests/audio/SeamFinder.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: seam_probe FILE.wav STAGE SOUND_ID FROM_SECONDS\n");
    return 2;
  }
  engine::WavData wav;
  if (!engine::ReadWavFile(argv[1], wav) || wav.channels < 1) {
    std::fprintf(stderr, "seam_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  const int stage = std::atoi(argv[2]), id = std::atoi(argv[3]);
  if (!sounds::IsStage(stage)) return 2;
  const sounds::StageMusic& music = sounds::Stage(stage);
  const sounds::SoundLoops loops = sounds::SynthesizeSound(stage, id);
  const std::vector<float> clips[2] = {loops.loop_1->ToFloats(), loops.loop_2->ToFloats()};
  std::vector<float> x(wav.frames());
  for (size_t f = 0; f < x.size(); ++f) x[f] = wav.samples[f * static_cast<size_t>(wav.channels)];

  const long long L = music.loopFrames;
  const auto from = static_cast<long long>(std::atof(argv[4]) * wav.sampleRate);
  // A loop may start up to 100 ms late.
  const std::vector<long long> starts = seams::FindLoops(x, clips, L, from, from + 2 * wav.sampleRate, wav.sampleRate / 10);
  if (starts.size() < 3) {
    std::fprintf(stderr, "seam_probe: fewer than three loops found\n");
    return 1;
  }
  double gapSum = 0;
  long long worst = 0;
  for (size_t k = 1; k < starts.size(); ++k) {
    const long long gap = starts[k] - starts[k - 1] - L;
    gapSum += static_cast<double>(gap);
    if (std::llabs(gap) > std::llabs(worst)) worst = gap;
    std::printf("seam %zu: loop at %lld, gap %lld samples (%.2f ms)\n", k, starts[k], gap, 1000.0 * gap / wav.sampleRate);
  }
  const size_t seams = starts.size() - 1;
  const double seconds = static_cast<double>(starts.back() - starts.front()) / wav.sampleRate;
  const double bpm = 60.0 * music.beatsPerLoop * static_cast<double>(seams) / seconds;
  std::printf("%s, sound %d: %zu seams, mean gap %.2f ms, worst %.2f ms, tempo %.3f BPM (nominal %.3f)\n",
              music.stageName.c_str(), id, seams, 1000.0 * gapSum / static_cast<double>(seams) / wav.sampleRate,
              1000.0 * static_cast<double>(worst) / wav.sampleRate, bpm, music.tempo);
  return 0;
}
