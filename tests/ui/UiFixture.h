#pragma once
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using Journal = std::vector<std::string>;

// Builds UI objects placed by their world rectangle; pointer state lives in the world's host,
// so each fixture starts with its own.
struct UiFixture {
  engine::World world;
  engine::Canvas* canvas = nullptr;

  UiFixture() { canvas = &engine::Canvas::Create(world, "Canvas"); }

  engine::GameObject& root() { return canvas->gameObject(); }

  // A rectangle with its centre at world (x, y), with a hit-testable image unless told not to.
  engine::GameObject& Element(engine::GameObject& parent, const char* name, float x, float y, float w, float h,
                              bool image = true) {
    engine::GameObject& g = parent.CreateChild(name);
    auto& rt = g.AddComponent<engine::RectTransform>();
    rt.sizeDelta = {w, h};
    rt.setPosition({x, y, 0});
    if (image) g.AddComponent<engine::Image>();
    return g;
  }
  engine::GameObject& Element(const char* name, float x, float y, float w, float h, bool image = true) {
    return Element(root(), name, x, y, w, h, image);
  }

  void Move(float x, float y) { engine::EventSystem::PointerMove(world, {x, y}); }
  void Down(float x, float y) { engine::EventSystem::PointerDown(world, {x, y}); }
  void Up(float x, float y) { engine::EventSystem::PointerUp(world, {x, y}); }
};

// Records the pointer events it gets as "tag.event": taps only (no drag handlers) ...
struct Tapper : engine::Component,
                engine::IPointerEnterHandler,
                engine::IPointerExitHandler,
                engine::IPointerDownHandler,
                engine::IPointerUpHandler,
                engine::IPointerClickHandler {
  Journal* journal = nullptr;
  std::string tag;
  Tapper(Journal* j, std::string t) : journal(j), tag(std::move(t)) {}
  void Note(const char* what) { journal->push_back(tag + "." + what); }
  void OnPointerEnter(engine::PointerEventData&) override { Note("enter"); }
  void OnPointerExit(engine::PointerEventData&) override { Note("exit"); }
  void OnPointerDown(engine::PointerEventData&) override { Note("down"); }
  void OnPointerUp(engine::PointerEventData&) override { Note("up"); }
  void OnPointerClick(engine::PointerEventData&) override { Note("click"); }
};

// ... or every event, drags included.
struct Recorder : Tapper, engine::IBeginDragHandler, engine::IDragHandler, engine::IEndDragHandler {
  using Tapper::Tapper;
  void OnBeginDrag(engine::PointerEventData&) override { Note("begindrag"); }
  void OnDrag(engine::PointerEventData&) override { Note("drag"); }
  void OnEndDrag(engine::PointerEventData&) override { Note("enddrag"); }
};
