// The Windows build drives no browser: the programs under test run under
// wine, where no Chromium is installed, so the tests of the page in a
// browser skip there with the reason executable() gives them. The page's
// bytes are still tested on Windows by the tests that read the file.
#include "tests/cli/headless_browser.h"

namespace zavrin::test {

std::string HeadlessBrowser::executable() { return {}; }

HeadlessBrowser::HeadlessBrowser(int width, int height) : width_(width), height_(height) {
  error_ = "no browser is driven on Windows";
}

HeadlessBrowser::~HeadlessBrowser() = default;

bool HeadlessBrowser::open(const std::filesystem::path& /*file*/) { return false; }

std::string HeadlessBrowser::evaluate(const std::string& /*expression*/) { return {}; }

void HeadlessBrowser::click(double /*x*/, double /*y*/) {}

bool HeadlessBrowser::click_on(const std::string& /*selector*/) { return false; }

void HeadlessBrowser::type(const std::string& /*text*/) {}

std::string HeadlessBrowser::screenshot() { return {}; }

}  // namespace zavrin::test
