#include "tests/support/portfolio_fixture.h"

#include <stdexcept>

namespace fixtures {
// First cut: everything fails loudly until the writer lands.
std::filesystem::path WritePortfolio(const std::filesystem::path&, const Portfolio&) {
    throw std::runtime_error("fixture writer not built yet");
}
}  // namespace fixtures
