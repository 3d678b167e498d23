/*
 * Reads the settings in force from the current World host and builds fresh ones from a package
 * name, leaving shareAddress at its empty default.
 */
#include "engine/platform/StoreSettings.h"

#include "engine/core/World.h"

namespace engine {

StoreSettings& StoreSettings::current() { return World::CurrentHost().Get<StoreSettings>(); }

StoreSettings StoreSettings::ForPackage(const std::string& packageName) {
  StoreSettings s;
  s.packageName = packageName;
  s.storeDetailsLink = "market://details?id=" + packageName;
  s.storeWebListing = "https://play.google.com/store/apps/details?id=" + packageName;
  return s;
}

}  // namespace engine
