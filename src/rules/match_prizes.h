#pragma once
// What an online match is worth: the prize table by the seats present at
// its start, and the player figures a place moves. The game server settles
// matches by it and the finish window predicts the server's answer by it,
// so both count alike.

#include <cstdint>

namespace zelmora {

// The player-data keys a settled match moves.
inline constexpr const char* kGamesPlayedKey = "GamesPlayed";
inline constexpr const char* kTotalEarningsKey = "TotalEarnings";
inline constexpr const char* kTwoPlayerWinsKey = "TwoPlayerWins";
inline constexpr const char* kFourPlayerWinsKey = "FourPlayerWins";

struct Prizes {
  int first = 0;
  int second = 0;
};
// First and second prize of a match of `players` seats for `stake`:
// 2 → 2×, 0; 3 → 2×, 1×; 4 → 3×, 1×. Any other count, or a negative stake,
// pays nothing. Prizes that would not fit in 32 bits are capped.
Prizes PrizesFor(int players, int stake);

// The prize of place `place` (1 is first); 0 past second.
int PrizeOfPlace(const Prizes& prizes, int place);

// The win counter a first place of a match of `players` seats moves
// (kTwoPlayerWinsKey, kFourPlayerWinsKey); null for three seats, as before.
const char* WinCounterKey(int players);

}  // namespace zelmora
