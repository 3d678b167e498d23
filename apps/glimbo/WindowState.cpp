#include "apps/glimbo/WindowState.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace glimbo {

namespace fs = std::filesystem;

void WindowState::Clamp() {
  width = std::max(width, kMinWidth);
  height = std::max(height, kMinHeight);
}

WindowState WindowState::Load(const std::string& path) {
  WindowState s;
  std::ifstream in(path);
  if (!in) return s;
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object()) return s;
  auto number = [&](const char* key) -> std::optional<int> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    const auto v = it->get<long long>();
    if (v < -100000 || v > 100000) return std::nullopt;
    return static_cast<int>(v);
  };
  if (auto w = number("width")) s.width = *w;
  if (auto h = number("height")) s.height = *h;
  s.x = number("x");
  s.y = number("y");
  if (!s.x || !s.y) s.x = s.y = std::nullopt;
  if (auto it = j.find("fullscreen"); it != j.end() && it->is_boolean()) s.fullscreen = it->get<bool>();
  s.Clamp();
  return s;
}

bool WindowState::Save(const std::string& path) const {
  nlohmann::json j = {{"width", width}, {"height", height}, {"fullscreen", fullscreen}};
  if (x && y) {
    j["x"] = *x;
    j["y"] = *y;
  }
  std::error_code ec;
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return false;
    out << j.dump(2) << "\n";
    if (!out.flush()) return false;
  }
  fs::rename(temp, path, ec);
  return !ec;
}

std::string WindowState::PathBeside(const std::string& prefsFile) {
  return (fs::path(prefsFile).parent_path() / "window.json").string();
}

}  // namespace glimbo
