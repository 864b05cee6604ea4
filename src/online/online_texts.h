#pragma once
// The texts the online code makes up: a guest's device id, a guest's name,
// a private room's code and the random-room filter. Each draws from the
// device's seeded generator, so tests replay; a guest's secret does not.

#include <string>

#include "core/config/game_enums.h"
#include "engine/random.h"

namespace zelmora {

// A random version-4 GUID in its 36-character form (8-4-4-4-12 lower-case
// hexadecimal digits with hyphens).
std::string MakeDeviceId(engine::Random& random);

// A guest's secret: 64 lower-case hexadecimal digits from the system's
// random source, never the seeded generator (whoever could replay that
// could log in as the guest).
std::string MakeGuestSecret();

// "Guest" followed by six digits, each drawn from [0, 9): a guest name never
// holds the digit 9.
std::string MakeGuestName(engine::Random& random);

// Exactly eight decimal digits, each drawn from [0, 10); leading zeros stay.
std::string MakePrivateRoomCode(engine::Random& random);

// The random-room property "m": mode name, type name and stake in decimal,
// joined without separators ("MiniOnlineRandom500").
std::string RandomRoomFilter(MyGameMode mode, MyGameType type, int stake);

// A computer player's display name from a catalogue name: surrounding white
// space removed, then only the first word when it holds a space.
std::string FirstWordOfName(const std::string& name);

}  // namespace zelmora
