#pragma once
#include <string>

namespace engine {

// Addresses of the game's page in the Android app store. The content may override them at
// start-up; the defaults belong to the package identifier below.
struct StoreSettings {
  std::string packageName = "com.glimbo.game";
  // Opens the store app on the game's page (used when the in-app review cannot be launched).
  std::string storeDetailsLink = "market://details?id=com.glimbo.game";
  // The game's page on the store's web site.
  std::string storeWebListing = "https://play.google.com/store/apps/details?id=com.glimbo.game";
  // Sent on the line after the share message: the store listing on a platform with a store,
  // else the game's own page; empty (no store, no page): the message goes alone.
  std::string shareAddress;

  // The settings in force; the content writes them before the first scene starts.
  static StoreSettings& current();
  // Both links made from a package identifier, the store's usual shape.
  static StoreSettings ForPackage(const std::string& packageName);
};

}  // namespace engine
