#include "match/online/seat_layout.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "core/config/game_config.h"

namespace zelmora {

int LayoutSeatOf(int seat, int mySeat, int seats) {
  if (seats < 1 || seats > kLayoutSeats || seat < 0 || seat >= seats || mySeat < 0 ||
      mySeat >= seats)
    return -1;
  const int after = (seat - mySeat + seats) % seats;
  if (seats == 2) return after * 2;
  // Three seats keep the four-seat geometry: seat order runs a quarter turn
  // per seat, and the corner of the missing fourth seat stays empty.
  return (seat - mySeat + kLayoutSeats) % kLayoutSeats;
}

ColorLayout ColorLayoutFor(MyGameColor local) {
  int turns = static_cast<int>(local);
  if (turns < 0 || turns >= kLayoutSeats) turns = 0;  // a foreign value plays as Blue
  const MyGameColor chosen = static_cast<MyGameColor>(turns);
  ColorLayout layout;
  layout.rotation = -90.f * static_cast<float>(turns);
  for (int k = 0; k < kLayoutSeats; ++k) {
    layout.pawnColors[k] = GameConfig::LayoutSeatColor(chosen, k);
    layout.homeBackgrounds[k] = (k - turns + kLayoutSeats) % kLayoutSeats;
  }
  return layout;
}

int AddCapped(int value, long long amount) {
  const long long sum = static_cast<long long>(value) + amount;
  return static_cast<int>(
      std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string FirstWordOf(const std::string& name) {
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(name.begin(), name.end(), blank);
  auto end = std::find_if(begin, name.end(), [](char c) { return c == ' '; });
  std::string word(begin, end);
  while (!word.empty() && blank(static_cast<unsigned char>(word.back()))) word.pop_back();
  return word;
}

}  // namespace zelmora
