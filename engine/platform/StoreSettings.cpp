#include "engine/platform/StoreSettings.h"

namespace engine {

StoreSettings& StoreSettings::current() {
  static StoreSettings settings;
  return settings;
}

StoreSettings StoreSettings::ForPackage(const std::string& packageName) {
  StoreSettings s;
  s.packageName = packageName;
  s.storeDetailsLink = "market://details?id=" + packageName;
  s.storeWebListing = "https://play.google.com/store/apps/details?id=" + packageName;
  return s;
}

}  // namespace engine
