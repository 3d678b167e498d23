#pragma once
#include <string_view>

#include "content/art/Palette.h"
#include "engine/ui/Sprite.h"

// Every picture of the game, drawn by code into the draw list.
namespace art {

// An idle character: body, face, eyes that blink on "Blink_1"/"Blink_2", look around on
// "LookAround", and a glow while "HighLight" is on. `variant` picks colours and hair.
engine::SpriteRef Character(int variant);
// A performer of one sound: the kind's colour and costume; `muted` is the greyed picture.
engine::SpriteRef Performer(SoundKind kind, int variant, bool muted);
// The dark performer of the horror variant.
engine::SpriteRef DarkPerformer(bool muted);
// A tray icon: a shape per kind (circle, star, diamond, square, triangle) and its number.
engine::SpriteRef Icon(SoundKind kind, int id);
engine::SpriteRef HorrorIcon();
// Whether a look of this name has a record (a stage description names its look).
bool HasLook(std::string_view name);
// Stage backgrounds, one scenery per look; two variants each.
engine::SpriteRef Background(std::string_view look, int variant);
// The menu's backdrop.
engine::SpriteRef MenuBackground();
// Small symbols for round buttons.
enum class Symbol { Stop, Exit, Mute, Solo, Close, Share, Info, Settings, Debug, Like, Dislike, Play, Save, Record };
engine::SpriteRef SymbolButton(Symbol symbol, Color fill);

// Interface pieces.
// A rounded panel with a soft shadow and a light rim.
engine::SpriteRef Panel(Color fill, Color rim);
// A glossy pill for text buttons.
engine::SpriteRef Pill(Color fill);
// A thick ring, for radial fills (the beat indicator).
engine::SpriteRef Ring(Color colour, float thickness);
// The slider's knob.
engine::SpriteRef Knob(Color colour);
// What covers the stop-all button while nothing plays: a dim disc with a resting symbol.
engine::SpriteRef Resting();
// A menu card for a stage of this look: its sky, ground and emblem (sun, moon, palm, planet).
engine::SpriteRef StageCard(std::string_view look);
// The popup's bubble: a panel with a tail pointing down at the performer.
engine::SpriteRef Bubble(Color fill);
// The keyboard focus: a bright rounded frame with a dark edge, breathing slowly so it is
// seen on any background.
engine::SpriteRef FocusRing();

}  // namespace art
