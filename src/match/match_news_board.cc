/*
 * Turns accepted match events into a passing banner over the board and a line of recent rolls
 * under the rolling seat's die. Heard is the way in: it notes the event in the history, then shows
 * or schedules the text through Show, which builds the banner on first need and sets its hide
 * timer. Text that follows a roll waits kRollSeconds, so it does not give the value away while the
 * die still turns.
 */
#include "match/match_news_board.h"

#include "core/game_manager.h"
#include "screens/screen_style.h"

namespace zelmora {

namespace {
// Just above the board's top edge, below the title, where no seat panel is.
constexpr engine::Vec2 kBannerPosition{0, -500};
constexpr engine::Vec2 kBannerSize{600, 56};
// Under the seat's die, clear of the board.
constexpr engine::Vec2 kRollsOffset{0, 52};

std::string SeatName(int seat) {
  const auto& seats = GameManager::Instance().playerObjects;
  if (seat < 0 || seat >= static_cast<int>(seats.size()) || !seats[seat]) return "A player";
  return seats[seat]->name;
}
}  // namespace

MatchNewsBoard& MatchNewsBoard::Of(engine::SceneObject& board) {
  if (auto* news = board.GetComponent<MatchNewsBoard>()) return *news;
  return board.AddComponent<MatchNewsBoard>();
}

void MatchNewsBoard::Heard(const MatchEvent& event, const ApplyResult& result,
                           const MatchState& after) {
  if (!result.accepted()) return;
  history_.Note(event, result);
  if (const auto* roll = std::get_if<RollEvent>(&event)) {
    // The die shows the value when its roll ends.
    const int seat = roll->seat;
    // The seat is part of the timer's name, which keeps two seats' pending updates apart. The
    // history is read when the timer fires, not now.
    Invoke("ShowRolls" + std::to_string(seat), kRollSeconds, [this, seat] { ShowRolls(seat); });
  }
  const std::optional<MatchNews> news = NewsOf(event, result, after);
  if (!news) return;
  const std::string text = NewsText(*news, SeatName(news->seat));
  const bool waitsForDie = std::holds_alternative<RollEvent>(event);
  if (!waitsForDie) return Show(text);
  Invoke("ShowNews", kRollSeconds, [this, text] { Show(text); });
}

// The label keeps its last text after the banner is hidden, so the banner's active state decides
// whether a message counts as shown.
std::string MatchNewsBoard::Shown() const {
  return banner_ && banner_->activeSelf() && text_ ? text_->text : std::string();
}

engine::Label& MatchNewsBoard::Banner() {
  if (!text_) {
    engine::SceneObject& box = style::AddBox(sceneObject(), "MatchNews", kBannerPosition,
                                             kBannerSize, style::kNight, 28, 0.92f);
    text_ =
        &style::AddText(box, "Text", {}, kBannerSize, "", style::kSmallSize, style::kWhite, true);
    banner_ = &box;
  }
  return *text_;
}

void MatchNewsBoard::Show(const std::string& text) {
  Banner().text = text;
  banner_->SetActive(true);
  // A message shown 1.5 s after another would be hidden 0.5 s later by the first one's timer; with
  // that cancelled it stays its full 2 s.
  CancelInvoke("HideNews");
  Invoke("HideNews", kShowSeconds, [this] {
    if (banner_) banner_->SetActive(false);
  });
}

void MatchNewsBoard::ShowRolls(int seat) {
  const auto& seats = GameManager::Instance().playerObjects;
  if (seat < 0 || seat >= static_cast<int>(seats.size()) || !seats[seat] || !seats[seat]->dice)
    return;
  engine::SceneObject& die = *seats[seat]->dice;
  engine::SceneObject* line = die.Find("RollHistory");
  if (!line) {
    line = &style::AddText(die, "RollHistory", kRollsOffset, {200, 28}, "", 20, style::kWhite)
                .sceneObject();
  }
  if (auto* label = line->GetComponent<engine::Label>())
    label->text = "Rolls: " + RollHistoryText(history_.Of(seat));
}

}  // namespace zelmora
