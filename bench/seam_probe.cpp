// Seams and tempo of a recorded performer: finds every loop of one sound in a recording (by
// correlation with the sound's own loops) and prints the gap (or overlap) at each seam and
// the tempo the loops really play at. A small tool, not a benchmark:
//   seam_probe FILE.wav STAGE SOUND_ID FROM_SECONDS   (the first loop starts within 0.5 s after)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "content/sounds/Sounds.h"
#include "engine/audio/Wav.h"

namespace {

// Normalised correlation of the recording at `at` with the first n samples of `clip`.
double Match(const std::vector<float>& x, long long at, const std::vector<float>& clip, int n) {
  if (at < 0 || at + n > static_cast<long long>(x.size())) return -1;
  double xy = 0, xx = 0, yy = 0;
  for (int i = 0; i < n; ++i) {
    const double a = x[static_cast<size_t>(at + i)], b = clip[static_cast<size_t>(i)];
    xy += a * b;
    xx += a * a;
    yy += b * b;
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1;
}

long long Best(const std::vector<float>& x, long long from, long long to, const std::vector<float>& clip, int n,
               double score = 0.8) {  // below `score` nothing counts as found
  long long best = -1;
  for (long long at = from; at <= to; ++at) {
    const double m = Match(x, at, clip, n);
    if (m > score) {
      score = m;
      best = at;
    }
  }
  return best;
}

}  // namespace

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

  const int n = 8192;  // samples compared
  const long long L = music.loopFrames;
  const long long search = wav.sampleRate / 10;  // a loop may start up to 100 ms late
  std::vector<long long> starts;
  const auto from = static_cast<long long>(std::atof(argv[4]) * wav.sampleRate);
  // The first loop shares its start with the drop's sound effect: the best match counts.
  long long at = Best(x, from, from + wav.sampleRate / 2, clips[0], n, 0.3);
  while (at >= 0) {
    starts.push_back(at);
    const std::vector<float>& next = clips[starts.size() % 2];
    at = Best(x, at + L - 4, at + L + search, next, n);
  }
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
