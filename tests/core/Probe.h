/*
 * Records the lifecycle calls a component receives as "tag.Event" strings, so tests can compare
 * their order across several objects sharing one journal.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/World.h"

// A component that records its moments into a shared journal.
struct Probe : engine::Component {
  // Not owned: the vector must outlive the probe. Null switches recording off.
  std::vector<std::string>* journal = nullptr;
  std::string tag;
  Probe() = default;
  Probe(std::vector<std::string>* j, std::string t) : journal(j), tag(std::move(t)) {}
  void Note(const char* what) {
    if (journal) journal->push_back(tag + "." + what);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("Quit"); }
};
