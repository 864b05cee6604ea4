#pragma once
// What a player could not read or reach on the screen as it is drawn now:
// text wider or taller than its box (measured with the real fonts, wrapped as
// the renderer wraps it), text or a tappable widget lying off the screen, two
// tappable widgets on top of each other, text whose contrast against what
// is drawn behind it is below 4.5:1; and what looks unfinished: a button
// that does nothing, texts, tappables, dots and panels nearly touching, a
// picture cut by a panel drawn over it, a card whose middle is empty, and
// the same large amount shown twice.

#include <memory>
#include <string>
#include <vector>

namespace zelmora::engine {
class AppContext;
}

namespace zelmora::uicheck {

class TextMeasure;

class LayoutCheck {
 public:
  LayoutCheck();
  ~LayoutCheck();
  LayoutCheck(const LayoutCheck&) = delete;
  LayoutCheck& operator=(const LayoutCheck&) = delete;

  // Whether the fonts were found (the check measures nothing without them).
  bool ready() const;
  // One line per fault on the device's screen now; text below `minContrast`
  // against its background is a fault.
  std::vector<std::string> Faults(engine::AppContext& app, float minContrast = kMinContrast);

  // The readable contrast (WCAG AA for body text).
  static constexpr float kMinContrast = 4.5f;

 private:
  std::unique_ptr<TextMeasure> measure_;
};

// WCAG contrast ratio of two opaque colours given as 0xRRGGBB.
float ContrastRatio(float r1, float g1, float b1, float r2, float g2, float b2);

}  // namespace zelmora::uicheck
