#pragma once
// Names of the top-level views the match flow shows and hides. The view
// manager finds every view by its name; the screens register them.

namespace zelmora::views {

inline constexpr const char* kMainMenu = "viewMainMenu";
inline constexpr const char* kPassPlay = "viewPassPlay";
inline constexpr const char* kGame = "viewGame";
inline constexpr const char* kGameOver = "viewGameOver";
inline constexpr const char* kPlayerSearch = "viewPlayerSearch";

}  // namespace zelmora::views
