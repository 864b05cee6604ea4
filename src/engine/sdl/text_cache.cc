/*
 * Turns strings into textures and keeps them for reuse. Get builds a key from the text and its
 * style; on a miss it takes a font from Font, breaks the lines, renders them and stores the result
 * in texts_. Each hit stamps the entry with frame_, which EndFrame advances, so EndFrame must run
 * once a frame for unused texts to age and be freed. Font files are looked for on first need,
 * through ok. The cache has to be destroyed before the renderer and before SDL_ttf shuts down, as
 * its destructor releases textures and fonts.
 */
#include "engine/sdl/text_cache.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/log.h"

namespace zelmora::engine::sdl {

namespace {
constexpr long kKeepFrames = 150;  // five seconds at 30 frames a second
constexpr int kMinPixelSize = 4, kMaxPixelSize = 400;

// Order is priority, as ok stops at the first directory that holds the regular font; the
// environment variable comes first and so overrides the system paths.
std::vector<std::filesystem::path> FontDirs() {
  std::vector<std::filesystem::path> dirs;
  if (const char* dir = std::getenv("ZELMORA_FONT_DIR")) dirs.emplace_back(dir);
  for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                          "/usr/share/fonts/TTF", "/usr/local/share/fonts"})
    dirs.emplace_back(dir);
  return dirs;
}
}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, Logger& log) : renderer_(renderer), log_(log) {}

// Textures are destroyed directly and not through Destroy, so onDestroy isn't called during
// teardown.
TextCache::~TextCache() {
  for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.text.texture);
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
}

bool TextCache::ok() {
  // Set before the search, so a failure is remembered as well: the disk is searched and the error
  // logged once per cache.
  if (!searched_) {
    searched_ = true;
    for (const auto& dir : FontDirs()) {
      std::error_code ec;
      if (std::filesystem::exists(dir / "DejaVuSans.ttf", ec)) {
        regular_path_ = (dir / "DejaVuSans.ttf").string();
        const auto bold = dir / "DejaVuSans-Bold.ttf";
        // Without a bold file, bold text is drawn in the regular font.
        bold_path_ = std::filesystem::exists(bold, ec) ? bold.string() : regular_path_;
        break;
      }
    }
    if (regular_path_.empty())
      log_.Error("DejaVu fonts not found (install fonts-dejavu-core); text is not drawn");
  }
  return !regular_path_.empty();
}

void TextCache::Destroy(SDL_Texture* texture) {
  // Called first, while the pointer is still valid, so the listener can drop its own references to
  // the texture.
  if (onDestroy) onDestroy(texture);
  SDL_DestroyTexture(texture);
}

TTF_Font* TextCache::Font(int pixel_size, bool bold) {
  if (!ok()) return nullptr;
  // Clamped before the key is made, so sizes 2 and 3 share the font opened at size 4.
  pixel_size = std::clamp(pixel_size, kMinPixelSize, kMaxPixelSize);
  const auto key = std::make_pair(pixel_size, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont((bold ? bold_path_ : regular_path_).c_str(), pixel_size);
  if (!font) log_.Error(std::string("Font not opened: ") + TTF_GetError());
  // A null font is stored too, so a failed open is neither retried nor logged again.
  fonts_[key] = font;
  return font;
}

// Fills lines greedily, one paragraph at a time. If `measure` counted characters, "one two three"
// at width 10 would give "one two" and "three", since all three words take 13.
std::string BreakLines(const std::string& text, int width,
                       const std::function<int(const std::string&)>& measure) {
  if (width <= 0) return text;
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    size_t word = start;
    while (word < end) {
      size_t stop = text.find(' ', word);
      // The next space may lie beyond this paragraph's newline, so the word is cut at `end`.
      if (stop == std::string::npos || stop > end) stop = end;
      const std::string next = text.substr(word, stop - word);
      // The whole candidate line is measured, not the sum of its words, so spaces and kerning
      // count. An empty line takes any word, which is how an overlong one gets a line to itself.
      if (!line.empty() && measure(line + " " + next) > width) {
        out += line + "\n";
        line = next;
      } else {
        line += line.empty() ? next : " " + next;
      }
      word = stop + 1;
    }
    out += line;
    // The last paragraph ends the loop here. Text ending in a newline goes round once more with an
    // empty paragraph, so that newline is kept.
    if (end >= text.size()) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

const TextTexture* TextCache::Get(const std::string& text, const TextStyle& style) {
  if (text.empty()) return nullptr;
  std::string key = text;
  // The separator keeps the text apart from the style: without it "A1" at size 28 and "A" at size
  // 128 would both start with "A128".
  key += '\x1f';
  key += std::to_string(style.pixelSize) + (style.bold ? "b" : "r") +
         std::to_string(static_cast<int>(style.align)) + ":" + std::to_string(style.wrapWidth) +
         ":" + std::to_string(style.rgb);
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUsed = frame_;
    // An entry without a texture is a remembered failure: it returns null without rendering again
    // for as long as it stays cached.
    return it->second.text.texture ? &it->second.text : nullptr;
  }
  Entry entry;
  entry.lastUsed = frame_;
  if (TTF_Font* font = Font(style.pixelSize, style.bold)) {
    const int align = style.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                      : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                        : TTF_WRAPPED_ALIGN_CENTER;
    // Fonts are shared by all styles of one size and weight, so the alignment left by the previous
    // text must be replaced before each render.
    TTF_SetFontWrappedAlign(font, align);
    // Each cast keeps the low byte after the shift: 0xFF8000 becomes 255, 128, 0.
    const SDL_Color ink{static_cast<Uint8>(style.rgb >> 16), static_cast<Uint8>(style.rgb >> 8),
                        static_cast<Uint8>(style.rgb), 255};
    // The wrapped renderer also breaks lines at newlines; 0 means no width.
    const std::string lines = BreakLines(text, style.wrapWidth, [font](const std::string& s) {
      int w = 0, h = 0;
      return TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0 ? w : 0;
    });
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended_Wrapped(font, lines.c_str(), ink, std::max(0, style.wrapWidth));
    if (surface) {
      entry.text.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      entry.text.width = surface->w;
      entry.text.height = surface->h;
      SDL_FreeSurface(surface);
      if (entry.text.texture) {
        SDL_SetTextureBlendMode(entry.text.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.text.texture, SDL_ScaleModeLinear);
      }
    } else {
      log_.Warning(std::string("Text not rendered: ") + TTF_GetError());
    }
  }
  // The pointer handed out is to the map's copy, not the local entry. It survives later
  // insertions, but only until EndFrame drops this text, so callers should ask again each frame.
  auto& stored = texts_[key] = entry;
  return stored.text.texture ? &stored.text : nullptr;
}

int TextCache::MeasureWidth(const std::string& text, int pixel_size, bool bold) {
  TTF_Font* font = Font(pixel_size, bold);
  int w = 0, h = 0;
  if (!font || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

int TextCache::LineHeight(int pixel_size, bool bold) {
  TTF_Font* font = Font(pixel_size, bold);
  // Without a font the pixel size stands in, so layout still gets a usable height.
  return font ? TTF_FontLineSkip(font) : pixel_size;
}

void TextCache::EndFrame() {
  ++frame_;
  // Sweeping only every 30th frame keeps the cost down, so a text goes 151 to 180 frames after its
  // last use: one last drawn at frame 29 goes at 180, as does one from frame 0.
  if (frame_ % 30 != 0) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      if (it->second.text.texture) Destroy(it->second.text.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zelmora::engine::sdl
