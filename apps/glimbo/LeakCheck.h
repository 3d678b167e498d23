#pragma once

namespace glimbo {

// Sanitizer builds: keeps every library loaded so far mapped until exit. Graphics drivers are
// unloaded when the window closes, and the leak check at exit could then not name them, so
// their own leaks could not be told apart from ours (tests/lsan.supp names them). Elsewhere
// it does nothing.
void KeepLoadedLibrariesForLeakCheck();

}  // namespace glimbo
