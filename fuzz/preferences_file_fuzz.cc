// The preferences file on disk: the input is written as the file and loaded
// the way the client loads it. The store holds what the text reads as; a file
// that does not read is moved aside and the store starts empty; what was
// loaded survives a save and a reload. Slower than preferences_fuzz.cc (every
// run writes, renames and reads files), so it runs as a replay only.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/preferences.h"
#include "fuzz_check.h"
#include "fuzz_device.h"

using namespace zelmora;
namespace fs = std::filesystem;

namespace {

struct Files {
  // One folder per process, as replays may run side by side.
  fs::path dir =
      fs::temp_directory_path() / ("zelmora-preferences-fuzz-" + std::to_string(getpid()));
  fs::path file = dir / "preferences.json";
  fs::path aside = dir / "preferences.json.corrupt";

  Files() { fs::create_directories(dir); }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::AppContext& app = fuzz::QuietDevice();
  static Files files;
  std::error_code ec;
  fs::remove(files.aside, ec);
  {
    std::ofstream out(files.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const engine::ParsedPreferences parsed =
      engine::ParsePreferences(std::string_view(reinterpret_cast<const char*>(data), size));

  std::map<std::string, engine::Preferences::Value> loaded;
  {
    engine::FilePreferences prefs(files.file);
    loaded = prefs.values();
    FUZZ_CHECK(loaded == parsed.values);
    const bool movedAside = fs::exists(files.aside);
    FUZZ_CHECK(movedAside == !parsed.error.empty());
    FUZZ_CHECK(movedAside != fs::exists(files.file));
    if (movedAside) FUZZ_CHECK(app.log().capture().Contains("Preferences file is corrupt"));
    prefs.Save();
  }
  engine::FilePreferences reloaded(files.file);
  FUZZ_CHECK(reloaded.values() == loaded);
  FUZZ_CHECK(!fs::exists(files.aside) || loaded.empty());
  app.log().capture().Clear();
  return 0;
}
