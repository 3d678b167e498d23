#pragma once
// The score of every stage sound: which voices play what, per stage and loop.
#include <string_view>
#include <vector>

#include "content/sounds/Dsp.h"
#include "content/sounds/Score.h"

namespace sounds {

// Renders loop `loop` (0: loop_1, 1: loop_2) of sound `id` (1..20) in the musical frame
// `style` into a buffer of `frames` frames, before levelling: the slot's recipe, or the dark
// one for a dark sound. Pure.
dsp::Buffer RenderLoop(const Style& style, int id, bool dark, int loop, int frames);

// Whether a genre of this name has a record; the names of all, in the build's order.
bool HasGenre(std::string_view name);
std::vector<std::string_view> GenreNames();

}  // namespace sounds
