#pragma once
// How a match controller drives the move controller of online and computer
// matches.

namespace zelmora {

class IMiniGame {
 public:
  virtual ~IMiniGame() = default;
  virtual void setMyTurn() = 0;
  virtual void setOpponentTurn() = 0;
  virtual void CheckShot() = 0;
  virtual void BotTurn(bool first) = 0;
};

}  // namespace zelmora
