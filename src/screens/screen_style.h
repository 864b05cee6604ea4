#pragma once
// The look of the game's screens, shared by every view builder: one palette,
// the DejaVu type sizes, full-screen backdrops, rounded cards, raised pill
// buttons, the top bar with its back button, and the coin badge that shows
// the balance. Popups use the same pieces on the popup panel (popup_style.h).
//
// Views are laid out for the 720 x 1280 portrait screen; bars and badges are
// anchored to the edge they belong to, so a resized window keeps them there.

#include <string>

#include "engine/math.h"
#include "engine/picture.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora::style {

// Palette. The button colours are deep enough that white text on them
// reads at 4.5:1 or better; gold is for text and coins on the dark screens.
inline constexpr uint32_t kNight = 0x172642;     // screen backdrop
inline constexpr uint32_t kDusk = 0x22395F;      // upper band of the backdrop
inline constexpr uint32_t kBar = 0x0F1A30;       // top bar
inline constexpr uint32_t kCard = 0xF6F0E4;      // cream cards
inline constexpr uint32_t kCardEdge = 0x7A3E12;  // outline of cream cards
inline constexpr uint32_t kInk = 0x4A3728;       // text on cream
inline constexpr uint32_t kMuted = 0x6E5E4E;     // secondary text on cream
inline constexpr uint32_t kGold = 0xFFC83D;
inline constexpr uint32_t kGreen = 0x208637;
inline constexpr uint32_t kOrange = 0xB9560B;
inline constexpr uint32_t kCoral = 0xC24A2C;
inline constexpr uint32_t kSky = 0x2D6CC0;
inline constexpr uint32_t kPlum = 0x7B2FBE;
inline constexpr uint32_t kWhite = 0xFFFFFF;
// Coloured text on the cream cards and panels.
inline constexpr uint32_t kGreenInk = 0x1B7A30;
inline constexpr uint32_t kCoralInk = 0x9C3A22;
inline constexpr uint32_t kAmberInk = 0xA8560C;
// The four seat colours, indexed like MyGameColor (Blue, Yellow, Green, Red).
inline constexpr uint32_t kSeatColors[4] = {0x1E88E5, 0xFDD835, 0x43A047, 0xE53935};
// The same four, deep enough for white text (the yellow keeps its brightness
// and takes dark text instead).
inline constexpr uint32_t kSeatDeepColors[4] = {0x1565C0, 0xE0A800, 0x2E7D32, 0xC62828};

// Type sizes (DejaVu Sans; bold where a label says so).
inline constexpr float kTitleSize = 50;
inline constexpr float kHeadingSize = 38;
inline constexpr float kButtonSize = 32;
inline constexpr float kBodySize = 28;
inline constexpr float kSmallSize = 22;

inline constexpr float kScreenWidth = 720;
inline constexpr float kScreenHeight = 1280;
inline constexpr float kBarHeight = 120;

engine::Color Rgb(uint32_t rgb, float alpha = 1);
// `rgb` darkened by `factor` (shadows under raised pieces), opaque.
engine::Color Shade(uint32_t rgb, float factor);
// The ink that reads on a surface of colour `rgb`: white, or near-black on
// the bright ones.
engine::Color InkOn(uint32_t rgb);

// A plain child: position relative to the parent's `anchor` point.
engine::SceneObject& AddObject(engine::SceneObject& parent, const std::string& name,
                               engine::Vec2 position, engine::Vec2 size,
                               engine::Vec2 anchor = {0.5f, 0.5f});

// A child with a rounded (radius > 0), circular (radius < 0) or square
// (radius 0) image of colour `rgb`.
engine::SceneObject& AddBox(engine::SceneObject& parent, const std::string& name,
                            engine::Vec2 position, engine::Vec2 size, uint32_t rgb, float radius,
                            float alpha = 1);

// A label on its own object; its colour is the ink.
engine::Label& AddText(engine::SceneObject& parent, const std::string& name, engine::Vec2 position,
                       engine::Vec2 size, const std::string& text, float fontSize, uint32_t rgb,
                       bool bold = false, engine::TextAlign align = engine::TextAlign::Center);

// A raised pill button: the Button on the object named `name` (the one
// tests tap), with the children "Shadow", "Face" and the caption "Text".
engine::Button& AddPillButton(engine::SceneObject& parent, const std::string& name,
                              engine::Vec2 position, engine::Vec2 size, const std::string& text,
                              uint32_t rgb, float fontSize = kButtonSize);
// The caption label of a button from AddPillButton (a screen that writes it later).
engine::Label& PillCaption(engine::Button& pill);

// A round icon button built the same way, with a glyph in it and an
// optional "Caption" below it.
engine::Button& AddRoundButton(engine::SceneObject& parent, const std::string& name,
                               engine::Vec2 position, float diameter, const std::string& glyph,
                               uint32_t rgb, const std::string& caption = "");

// A full-screen view root under `parent`: the night backdrop with a lighter
// band at the top. Input does not pass through it.
engine::SceneObject& AddScreen(engine::SceneObject& parent, const std::string& name);

// The bar along the top of a screen with a centred title; with `backButton`
// a round back button named "BtnBack" at its left. Returns the bar.
engine::SceneObject& AddTopBar(engine::SceneObject& screen, const std::string& title,
                               bool backButton);

// Makes the top bar's back button hide `view`, with the click sound.
void HideOnBack(engine::SceneObject& bar, engine::View& view);

// A cream card with a dark outline; returns the face (children go there).
engine::SceneObject& AddCard(engine::SceneObject& parent, const std::string& name,
                             engine::Vec2 position, engine::Vec2 size);

// The balance as every screen shows it: a dark capsule with a coin and the
// coin label, and optionally a green "+" button named "BtnAddCoins" at its
// right end.
struct CoinBadge {
  engine::SceneObject* root = nullptr;
  engine::SceneObject* capsule = nullptr;  // the backdrop, to recolour
  engine::Label* lblCoin = nullptr;
  engine::Button* addButton = nullptr;
};
CoinBadge AddCoinBadge(engine::SceneObject& parent, const std::string& name, engine::Vec2 position,
                       bool withAddButton, engine::Vec2 anchor = {0.5f, 0.5f});

// A small coin picture beside text.
engine::SceneObject& AddCoinIcon(engine::SceneObject& parent, engine::Vec2 position, float size);

// The mark of a selected choice: a white disc with a green tick, centred at
// `position` on the choice (usually its top-right corner).
engine::SceneObject& AddCheckMark(engine::SceneObject& parent, const std::string& name,
                                  engine::Vec2 position);

// A one-colour picture of `width` x `height` pixels (tab and state art drawn
// in code); give it the aspect of the object it fills, so rounded corners
// stay round.
engine::Picture SolidPicture(const std::string& name, uint32_t rgb, int width = 64,
                             int height = 64);

}  // namespace zelmora::style
