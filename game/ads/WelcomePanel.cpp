#include "game/ads/WelcomePanel.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"

namespace {
// A whole decimal number with optional blanks around it and an optional sign, as typed or
// written by the slider; nothing else counts.
std::optional<int> ParseWholeNumber(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}
}  // namespace

void WelcomePanel::Start() {
  if (engine::Preferences::GetInt("GDPR", 0) != 0) {
    Hide(nullptr);
    gameObject().world().Destroy(&gameObject());
  } else {
    Show(nullptr);
  }
  if (engine::Slider* slider = yearOldSlider.get())
    slider->onValueChanged.AddListener(this, &WelcomePanel::HandleYearOldSliderValueChanged);
  engine::Button* accept = acceptButton.get();
  if (!accept) {
    engine::LogError("WelcomePanel: acceptButton is not set on '" + gameObject().name() + "'");
    return;
  }
  // Nothing to accept until the slider has picked an age (a scene without a slider has its
  // age in the text from the start).
  accept->interactable = !yearOldSlider;
  accept->onClick.AddListener(this, &WelcomePanel::HandleAcceptButton);
}

void WelcomePanel::Update() {
  if (!isShown()) return;
  for (int d = 0; d <= 9; ++d) {
    const std::string k = std::to_string(d);
    if (engine::Input::GetKeyDown(k) || engine::Input::GetKeyDown("Keypad " + k)) TakeTypedDigit(d);
  }
}

// Digits typed within a moment of each other make one number ("1", "2": 12), which moves the
// slider; a pause starts a new number.
void WelcomePanel::TakeTypedDigit(int digit) {
  engine::Slider* slider = yearOldSlider.get();
  if (!slider) return;
  const double now = gameObject().world().unscaledTime();
  if (lastTypedAt_ < 0 || now - lastTypedAt_ > 1.5 || typedCount_ >= 3) typed_ = 0, typedCount_ = 0;
  lastTypedAt_ = now;
  typed_ = typed_ * 10 + digit;
  ++typedCount_;
  const float before = slider->value();
  slider->setValue(static_cast<float>(typed_));
  // A number the slider already shows raises no change, yet it is a choice.
  if (slider->value() == before) OnYearOldSliderChangeValue();
}

void WelcomePanel::HandleYearOldSliderValueChanged(float) { OnYearOldSliderChangeValue(); }

void WelcomePanel::OnYearOldSliderChangeValue() {
  engine::Slider* slider = yearOldSlider.get();
  engine::Text* text = yearOldText.get();
  if (!slider || !text) return;
  const double v = std::floor(static_cast<double>(slider->value()));
  // A slider's range is finite; the clamp keeps a strange scene value from overflowing.
  const double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  text->text = std::to_string(static_cast<int>(std::isnan(v) ? 0 : v < lo ? lo : v > hi ? hi : v));
  if (engine::Button* accept = acceptButton.get()) accept->interactable = true;
}

void WelcomePanel::HandleAcceptButton() {
  engine::Text* text = yearOldText.get();
  const std::optional<int> age = text ? ParseWholeNumber(text->text) : std::nullopt;
  if (!age) {
    // Store nothing and keep asking: an age that is not a number must not count as an answer.
    engine::LogWarning("WelcomePanel: the age text '" + (text ? text->text : std::string()) +
                       "' is not a whole number; nothing stored");
    return;
  }
  engine::Preferences::SetInt("GDPR", 1);
  engine::Preferences::SetInt("PLAYER_YEAR_OLD", *age);
  engine::Preferences::Save();
  Hide(nullptr);
}
