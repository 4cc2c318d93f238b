/*
 * Turns the command line into options and starts the run they ask for, in the browser or through
 * app::run. Bad options exit with 2, and an exception derived from std::exception that leaves
 * app::run exits with 1.
 */
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#ifdef __EMSCRIPTEN__
#include "app/browser.h"
#endif

namespace {

// Asks Linux for the real path of the executable first. Elsewhere it makes argv[0] absolute
// against the current folder, and gives an empty path if that fails too.
std::filesystem::path executablePath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self;
  auto fromArg = std::filesystem::absolute(argv0 ? argv0 : "", ec);
  return ec ? std::filesystem::path() : fromArg;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = "skater";
  // With argc at 0 there is no program name to skip, and both ends of the range are argv, which
  // gives an empty list.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const app::ParsedOptions parsed = app::parseOptions(args);
  if (!parsed.ok()) {
    std::cerr << program << ": " << parsed.error << "\n"
              << "Try '" << program << " --help'.\n";
    return 2;
  }
  // Reached after the whole line has parsed, so --help beside an unknown option still reports the
  // error.
  if (parsed.options.help) {
    std::cout << app::usage(program);
    return 0;
  }
  if (parsed.options.version) {
    std::cout << program << " " << SKATER_VERSION << "\n";
    return 0;
  }
#ifdef __EMSCRIPTEN__
  // Outside the try: handing the frames to the browser leaves main() by a
  // JavaScript exception that must reach the browser.
  if (!parsed.options.headless) return app::runInBrowser(parsed.options, "/skater", std::cout, std::cerr);
#endif
  try {
    return app::run(parsed.options, executablePath(argc > 0 ? argv[0] : nullptr), std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << program << ": stopped by an unexpected error: " << e.what() << "\n";
    return 1;
  }
}
