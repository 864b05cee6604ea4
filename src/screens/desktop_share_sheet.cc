/*
 * Stands in for a native share sheet by using the clipboard, a picture file and the system's URL
 * opener. Share copies the text first and then saves the picture if there is one; ComposeMail
 * turns the request into a mailto: URL and opens it. Both send their result through Answer, which
 * posts the callback to the app instead of calling it on the spot.
 */
#include "screens/desktop_share_sheet.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "engine/app_context.h"
#include "engine/log.h"
#include "platform/engine.h"
#include "screens/toast.h"

namespace zelmora {

namespace {

// Works byte by byte, so a UTF-8 character becomes several escapes: "é" gives %C3%A9. The unsigned
// char keeps bytes above 127 positive, so each one prints as exactly two hex digits.
std::string PercentEncode(const std::string& text, bool address) {
  std::string out;
  for (const unsigned char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || (address && c == '@');
    if (keep) {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// The comma depends on what has been written so far, so a skipped address leaves no stray one: "",
// "a@b", "c@d" gives "a@b,c@d". A comma inside an address is encoded as %2C and cannot split it.
std::string Recipients(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& address : list) {
    if (address.empty()) continue;
    if (!out.empty()) out += ',';
    out += PercentEncode(address, true);
  }
  return out;
}

}  // namespace

std::string MailToUrl(const platform::MailRequest& request) {
  std::string url = "mailto:" + Recipients(request.to);
  url += "?subject=" + PercentEncode(request.subject, false);
  url += "&body=" + PercentEncode(request.body, false);
  // Tested after encoding, so a list holding nothing but empty addresses adds no field either.
  if (const std::string cc = Recipients(request.cc); !cc.empty()) url += "&cc=" + cc;
  if (const std::string bcc = Recipients(request.bcc); !bcc.empty()) url += "&bcc=" + bcc;
  return url;
}

std::filesystem::path DefaultPicturesDir(const Environment& env,
                                         const std::filesystem::path& fallback) {
  if (const auto it = env.find("XDG_PICTURES_DIR"); it != env.end() && !it->second.empty())
    return it->second;
  if (const auto it = env.find("HOME"); it != env.end() && !it->second.empty()) {
    // With an error code, a folder that cannot be examined counts as missing instead of throwing.
    std::error_code error;
    const std::filesystem::path pictures = std::filesystem::path(it->second) / "Pictures";
    if (std::filesystem::is_directory(pictures, error)) return pictures;
  }
  return fallback;
}

DesktopShareSheet::DesktopShareSheet(engine::AppContext& app, std::filesystem::path picturesDir)
    : app_(app), pictures_dir_(std::move(picturesDir)) {}

// Callers may pass an empty callback; then nothing is posted.
void DesktopShareSheet::Answer(platform::ShareDone done, platform::ShareResult result) {
  if (done) app_.Post([done = std::move(done), result] { done(result); });
}

bool DesktopShareSheet::SavePicture(const std::vector<uint8_t>& png) {
  std::error_code error;
  // The error is not looked at here: without the folder the file cannot open, and the check after
  // close reports that.
  std::filesystem::create_directories(pictures_dir_, error);
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const std::filesystem::path path = pictures_dir_ / ("zelmora-" + std::to_string(stamp) + ".png");
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes the last bytes, so the test below covers a failed open, write or flush alike.
  file.close();
  if (!file) {
    app_.log().Error("Could not save the shared picture to " + path.string());
    return false;
  }
  last_picture_ = path;
  app_.log().Info("Saved the shared picture to " + path.string());
  return true;
}

void DesktopShareSheet::Share(const platform::ShareRequest& request, platform::ShareDone done) {
  platform::ISystemServices* system = app_.system();
  if (!system) {
    app_.log().Error("No clipboard on this device; nothing shared");
    Answer(std::move(done), platform::ShareResult::Failed);
    return;
  }
  // Copied before the picture is tried, so the text is on the clipboard even when the result is
  // Failed.
  system->SetClipboard(request.text);
  if (!request.png.empty()) {
    const bool saved = SavePicture(request.png);
    ShowToast(app_, saved ? "Copied to the clipboard, picture saved" : "Copied to the clipboard");
    Answer(std::move(done), saved ? platform::ShareResult::Shared : platform::ShareResult::Failed);
    return;
  }
  ShowToast(app_, "Copied to the clipboard");
  Answer(std::move(done), platform::ShareResult::Shared);
}

void DesktopShareSheet::ComposeMail(const platform::MailRequest& request,
                                    platform::ShareDone done) {
  platform::ISystemServices* system = app_.system();
  if (!system) {
    app_.log().Error("No mail composer on this device");
    Answer(std::move(done), platform::ShareResult::Failed);
    return;
  }
  system->OpenUrl(MailToUrl(request));
  ShowToast(app_, "Opening your mail app");
  // Shared means only that the URL was handed over, not that a mail was sent.
  Answer(std::move(done), platform::ShareResult::Shared);
}

}  // namespace zelmora
