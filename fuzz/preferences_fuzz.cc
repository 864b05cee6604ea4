// The preferences file lives in the user's configuration folder, where
// anything can end up in it. The input is written as the file and loaded the
// way the client loads it; the loaded values must survive a save and a
// reload, and a file that does not load must be moved aside.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/app_context.h"
#include "engine/preferences.h"
#include "fuzz_check.h"

using namespace zelmora;
namespace fs = std::filesystem;

namespace {

struct Fixture {
  // One folder per process: libFuzzer's workers run side by side.
  fs::path dir =
      fs::temp_directory_path() / ("zelmora-preferences-fuzz-" + std::to_string(getpid()));
  fs::path file = dir / "preferences.json";
  fs::path aside = dir / "preferences.json.corrupt";
  // The loader logs corrupt files; a device of our own lets each run drop the lines.
  engine::AppContext app{engine::AppOptions{"fuzz", 1, nullptr, engine::LogLevel::Error}};
  engine::AppContext::Scope scope{app};

  Fixture() { fs::create_directories(dir); }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  std::error_code ec;
  fs::remove(fixture.aside, ec);
  {
    std::ofstream out(fixture.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  std::map<std::string, engine::Preferences::Value> loaded;
  {
    engine::FilePreferences prefs(fixture.file);
    loaded = prefs.values();
    const bool movedAside = fs::exists(fixture.aside);
    FUZZ_CHECK(movedAside != fs::exists(fixture.file));
    if (movedAside) FUZZ_CHECK(loaded.empty());
    // A stored integer is the file's number itself, never a wrapped one.
    if (!movedAside) {
      const auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
      for (const auto& [key, value] : loaded)
        if (const int* number = std::get_if<int>(&value)) FUZZ_CHECK(doc.at(key) == *number);
    }
    prefs.Save();
  }
  engine::FilePreferences reloaded(fixture.file);
  FUZZ_CHECK(reloaded.values() == loaded);
  FUZZ_CHECK(!fs::exists(fixture.aside) || loaded.empty());
  fixture.app.log().capture().Clear();
  return 0;
}
