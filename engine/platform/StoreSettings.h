#pragma once
#include <string>

namespace engine {

// Addresses of the game's page in the Android app store. The content may override them at
// start-up; the defaults belong to the package identifier below.
struct StoreSettings {
  std::string packageName = "com.glimbo.game";
  // Opens the store app on the game's page (used when the in-app review cannot be launched).
  std::string storeDetailsLink = "market://details?id=com.glimbo.game";
  // The game's page on the store's web site (sent with the share message).
  std::string storeWebListing = "https://play.google.com/store/apps/details?id=com.glimbo.game";

  // The settings in force; the content writes them before the first scene starts.
  static StoreSettings& current();
  // Both links made from a package identifier, the store's usual shape.
  static StoreSettings ForPackage(const std::string& packageName);
};

}  // namespace engine
