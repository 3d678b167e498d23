#pragma once
// The browser's side of the device services and the page's hooks, apart from the frame
// step: sharing, links, vibration, the pixel ratio, and what the page is told.
#include <string>
#include <vector>

namespace webpage {

// Installs the browser's opener (a new tab, no opener), sharing (the share sheet where
// the browser has one, else the text copied with a notice) and vibration.
void InstallPlatform();

// The device pixel ratio the drawing buffer uses: at most 2, past which a phone's extra
// pixels cost fill rate and memory for no visible gain.
double PixelRatio();

// Whether the page is on a touch screen (phones, tablets): the game then takes its touch
// layout.
bool TouchScreen();

// CSS pixels at each edge of the page that the screen's notches and rounded corners cover.
struct Insets {
  double left = 0, right = 0, top = 0, bottom = 0;
};
Insets SafeInsets();

// The web address of a file beside the page ("": the page itself, without its "#" part).
std::string PageAddress(const char* file);
// The page address's "#" part ("#mix=..."), or empty.
std::string PageHash();

// The languages the browser asks for, most wanted first ("pt-BR", "de").
std::vector<std::string> PageLanguages();

// Tells the page: the first frame is drawn; the game takes input.
void AnnounceFirstFrame();
void AnnounceReady();
// Tells the page the game cannot run, with the reason for the player.
void AnnounceFailure(const char* why);

}  // namespace webpage
