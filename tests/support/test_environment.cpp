// Every test program runs headless and knows where the sources and the build are, whether it
// is started by ctest or by hand. Values already in the environment win.
#include <cstdlib>

namespace {

const bool test_environment_ready = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("KELVARO_SOURCE_DIR", KELVARO_DEFAULT_SOURCE_DIR, 0);
    setenv("KELVARO_BINARY_DIR", KELVARO_DEFAULT_BINARY_DIR, 0);
    return true;
}();

}  // namespace
