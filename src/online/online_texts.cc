/*
 * Builds short strings from random draws or given values; the functions are independent and keep
 * no state beyond advancing the generator passed in.
 */
#include "online/online_texts.h"

#include <fmt/format.h>

#include <random>

namespace zelmora {

std::string MakeDeviceId(engine::Random& random) {
  auto& bits = random.engine();
  // Two separate statements fix the order of the draws, so the same seed gives the same ID: high
  // fills the first three groups, low the last two.
  const uint64_t high = bits();
  const uint64_t low = bits();
  // Version 4 in the third group, variant 10xx in the fourth.
  return fmt::format("{:08x}-{:04x}-4{:03x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xffff,
                     high & 0xfff, 0x8000 | ((low >> 48) & 0x3fff), low & 0xffffffffffffULL);
}

std::string MakeGuestSecret() {
  std::random_device source;
  std::string secret;
  // Padding keeps the length fixed: a draw of 0xab adds "000000ab".
  for (int i = 0; i < 8; ++i) secret += fmt::format("{:08x}", source());
  return secret;
}

std::string MakeGuestName(engine::Random& random) {
  std::string name = "Guest";
  for (int i = 0; i < 6; ++i) name += static_cast<char>('0' + random.Range(0, 9));
  return name;
}

std::string MakePrivateRoomCode(engine::Random& random) {
  std::string code;
  for (int i = 0; i < 8; ++i) code += static_cast<char>('0' + random.Range(0, 10));
  return code;
}

std::string RandomRoomFilter(MyGameMode mode, MyGameType type, int stake) {
  return fmt::format("{}{}{}", ToString(mode), ToString(type), stake);
}

std::string FirstWordOfName(const std::string& name) {
  const char* space = " \t\r\n\f\v";
  const size_t first = name.find_first_not_of(space);
  if (first == std::string::npos) return {};
  const size_t last = name.find_last_not_of(space);
  const std::string trimmed = name.substr(first, last - first + 1);
  // Without a space, find returns npos and substr keeps the whole text; " Anna Lee " gives "Anna".
  return trimmed.substr(0, trimmed.find(' '));
}

}  // namespace zelmora
