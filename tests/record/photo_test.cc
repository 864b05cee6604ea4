/*
 * Follows a picture from pixels to PNG bytes to Base64 text and back, first each codec by itself
 * and then the whole way through the player's stored photo. MyPlayerData reaches the preferences
 * through the app in scope, so the device and scope must exist before it is called. Failures come
 * back as empty results, not exceptions.
 */
#include <gtest/gtest.h>

#include "core/my_player_data.h"
#include "engine/headless/headless_device.h"
#include "engine/image_codec.h"

namespace zelmora {
namespace {

using engine::AppContext;
using engine::headless::HeadlessDevice;

// Each channel varies in its own way, so swapped channels, swapped axes or lost alpha would show:
// pixel (1, 0) is 255, 40, 0, 129. Green repeats past x = 6 and blue past y = 4, where the byte
// wraps.
engine::Picture Checker(int width, int height) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t v = (x + y) % 2 ? 255 : 0;
      rgba.insert(rgba.end(), {v, static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60),
                               static_cast<uint8_t>(128 + x)});
    }
  return engine::MakePicture("checker", width, height, std::move(rgba));
}

// Only a view is returned, so the text must outlive it; string literals do.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ImageCodec, Base64MatchesTheStandardAndRefusesOtherText) {
  struct Case {
    std::string_view plain, encoded;
  };
  // Lengths of one, two and three bytes cover both paddings and none. The last case needs the '/'
  // of the standard alphabet, which the URL variant replaces.
  for (const Case& c :
       {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
        Case{"foob", "Zm9vYg=="}, Case{"foobar", "Zm9vYmFy"}, Case{"\xff\xfe?", "//4/"}}) {
    EXPECT_EQ(engine::EncodeBase64(Bytes(c.plain)), c.encoded);
    const auto decoded = engine::DecodeBase64(c.encoded);
    ASSERT_TRUE(decoded) << c.encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.plain);
  }
  // Covers a wrong length, padding that is too long, leading or in the middle, a character outside
  // the alphabet, and white space, which is refused and not skipped.
  for (std::string_view bad : {"Zg=", "Z===", "=Zg=", "Zm9v!A==", " Zg==", "Zg==\n", "Zm=v"})
    EXPECT_FALSE(engine::DecodeBase64(bad)) << bad;
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
  const engine::Picture original = Checker(5, 3);
  const std::vector<uint8_t> png = engine::EncodePng(original);
  ASSERT_GT(png.size(), 8u);
  // A PNG file starts with an 8-byte signature whose second to fourth bytes spell "PNG".
  EXPECT_EQ(png[1], 'P');
  const engine::Picture back = engine::DecodeImage(png, "back");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 5);
  EXPECT_EQ(back->height, 3);
  EXPECT_EQ(back->rgba, original->rgba);

  // This picture has a size but no pixels, so there is nothing to encode.
  EXPECT_TRUE(engine::EncodePng(engine::MakePicture("no pixels", 4, 4)).empty());
  EXPECT_TRUE(engine::EncodePng(nullptr).empty());
  EXPECT_FALSE(engine::DecodeImage(Bytes("definitely not a picture")));
  // Half a file still has a valid signature, so the decoder must notice the missing data and not
  // return a partial picture.
  std::vector<uint8_t> cut(png.begin(), png.begin() + png.size() / 2);
  EXPECT_FALSE(engine::DecodeImage(cut));
}

TEST(ProfilePhoto, StoredAsBase64PngAndReadBack) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  auto& prefs = device.app().prefs();
  EXPECT_FALSE(MyPlayerData::ReadTextureFromPrefs());

  MyPlayerData::WriteTextureToPrefs(Checker(4, 4));
  // Eight Base64 characters hold six bytes, here the first six of the PNG signature.
  EXPECT_EQ(prefs.GetString("key_localPlayerPhoto").substr(0, 8), "iVBORw0K");
  const engine::Picture back = MyPlayerData::ReadTextureFromPrefs();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, Checker(4, 4)->rgba);

  MyPlayerData::WriteTextureToPrefs(engine::MakePicture("headless", 64, 64));
  EXPECT_TRUE(device.app().log().capture().Contains("Profile photo not stored"));
  EXPECT_TRUE(MyPlayerData::ReadTextureFromPrefs());  // the earlier photo is kept

  // The first text is well-formed Base64 but no image, the second is not Base64 at all; both must
  // read as no photo.
  for (const char* stored : {"bm90IGFuIGltYWdl", "%%% not base64 %%%"}) {
    prefs.SetString("key_localPlayerPhoto", stored);
    EXPECT_FALSE(MyPlayerData::ReadTextureFromPrefs()) << stored;
  }
  EXPECT_TRUE(device.app().log().capture().Contains("The stored profile photo is not an image"));
}

}  // namespace
}  // namespace zelmora
