#pragma once
#include <string>

namespace engine {
class Translations;
}

namespace webpage {

// A language's catalog, fetched from beside the page (which may have asked for it already
// while the program loaded); it reaches `t` when it arrives.
void FetchCatalog(engine::Translations& t, const std::string& code);

// The page's own words (its covers and buttons) follow the game's language.
void FollowLanguage(engine::Translations& t);

}  // namespace webpage
