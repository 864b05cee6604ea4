#pragma once
// The game set-up (the view "viewMatchMaking", and the create tab of the
// private room screen): a stake from the fixed stake table, a colour, two or
// four players and the Classic or Mini mode, written straight into the
// shared game state; the start button checks the stake against the coins
// and hands over to matchmaking and the waiting room. The stake is kept
// between openings, and so is the computer level (shown for a computer
// match only, kept in the preferences); the other choices are reset each
// time the view opens.
//
// Put it on the view's own object before the View component.

#include <array>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "platform/view_manager.h"
#include "rules/computer_level.h"

namespace zelmora {

class MatchMakingViewController : public engine::Component, public platform::IViewEvents {
 public:
  static constexpr int kLastBidIndex = 7;

  // Scene references.
  engine::Ref<engine::View> thisView;      // its own view when not set
  engine::Ref<engine::Label> lblWinValue;  // may be absent
  engine::Ref<engine::Label> lblBetValue;
  engine::Ref<engine::Button> btnReduceBet, btnIncreaseBet, btnMaxBet;
  // Selection marks, indexed by MyGameColor.
  std::array<engine::Ref<engine::SceneObject>, 4> gameColorSelected;
  engine::Ref<engine::SceneObject> gameModeClassic, gameModeMini;
  engine::Ref<engine::Button> btnPlayers2, btnPlayers4;
  // Marks of the chosen player count; may be absent.
  engine::Ref<engine::SceneObject> players2Selected, players4Selected;
  // The computer level's card (shown for a computer match only) and its
  // marks, indexed by ComputerLevel; may be absent.
  engine::Ref<engine::SceneObject> levelCard;
  std::array<engine::Ref<engine::SceneObject>, 3> levelSelected;

  // Index into the stake table; kept between openings.
  int currentBidIndex = 0;
  // Selection sounds play only once the view has been reset.
  bool isInitDone = false;

  void Awake() override;
  // The back key hides the view.
  void Update() override;

  // Transition sound; attaches the stake actions; the kept stake again;
  // Blue, two players (and the two-player button's own action) and Mini.
  void OnViewEnable() override;
  // Detaches the stake actions and refreshes the labels.
  void OnViewDisable() override;

  void SetColor(int color);
  void SetGamePlayers(int players);
  void SetGameModeToMini();
  void SetGameModeToClassic();
  // The computer players' level of the next computer match, kept in the
  // preferences ("ComputerLevel") for the next visit.
  void SetComputerLevel(ComputerLevel level);
  // The level kept from the last visit; Normal at first.
  static ComputerLevel KeptComputerLevel();

  // One step up or down the table (click sound even at either end).
  void IncreaseBid();
  void DecreaseBid();
  // The highest of the first seven stakes the coins cover; nothing changes
  // when the lowest stake is already beyond the coins or none of the seven
  // is. No sound.
  void MaxBid();
  // "Win: " and "Entry: " lines and the stake buttons; with `changeBidInGM`
  // the stake becomes GameManager.payoutCoins.
  void UpdateBid(bool changeBidInGM);

  // Checks the stake against the coins (the no-coins popup and stop when
  // they fall short), then opens the waiting room for the game type and
  // hides this view. A private room joined by code keeps that room's stake.
  void startGame();

 private:
  void Click() const;
  void SetMark(const engine::Ref<engine::SceneObject>& mark, bool shown) const;
};

}  // namespace zelmora
