#pragma once
// The score of every stage sound: which voices play what, per stage and loop.
#include "content/sounds/Dsp.h"
#include "content/sounds/Score.h"

namespace sounds {

// Renders loop `loop` (0: loop_1, 1: loop_2) of sound `id` (1..20) of `stage` (1..4) into a
// buffer of `frames` frames, before levelling. Pure.
dsp::Buffer RenderLoop(int stage, int id, int loop, int frames);

}  // namespace sounds
