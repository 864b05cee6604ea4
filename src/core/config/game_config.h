#pragma once
// The game's tunable values in one place. Fixed values are compile-time
// constants; values naming outside services (ids, addresses, support mail)
// come from the installation's Settings, held by an instance that the app
// context builds once at start-up and only reads afterwards.

#include <array>
#include <string>
#include <string_view>

#include "core/config/game_enums.h"
#include "core/config/settings.h"

namespace zelmora {

class GameConfig {
 public:
  // Coins and rewards.
  static constexpr int initCoinsCountGuest = 5000;
  static constexpr int initCoinsCountFacebook = 10000;
  static constexpr int initCoinsCountGoogle = 10000;
  static constexpr int CoinsForLinkToFacebook = 5000;
  static constexpr int rewardForVideoAd = 200;
  static constexpr int costPerEmoji = 5;
  // A level reached (a watched video doubles it).
  static constexpr int rewardForLevelUp = 500;

  // Timing (seconds) and switches.
  static constexpr float WaitTimeUntilStartWithBots = 5.0f;
  static constexpr float roomDisconnectTimeout = 0.2f;
  static constexpr float roomDisconnectTimeoutLong = 300.0f;
  static constexpr bool isFourPlayerModeEnabled = true;

  // Stakes of online matches and their display texts, index-aligned.
  static constexpr std::array<int, 8> bidValues{500,    2000,    10000,   50000,
                                                250000, 1000000, 2000000, 5000000};
  static constexpr std::array<std::string_view, 8> bidValuesStrings{"500",  "2000", "10k", "50k",
                                                                    "250k", "1M",   "2M",  "5M"};

  // Support mail.
  static constexpr std::string_view email_mailSubject = "Need support for Zelmora";
  static constexpr std::string_view email_plainMailBody = "Your Message Here";
  static constexpr std::array<std::string_view, 1> email_mailCCRecipients{""};
  static constexpr std::array<std::string_view, 1> email_mailBCCRecipients{""};

  // Keys of the stored sound preferences (1 on, 0 off).
  static constexpr std::string_view MusicKey = "EnableMusic";
  static constexpr std::string_view SoundsKey = "EnableSounds";

  // Colours (MyGameColor numbers) of layout seats 0 to 3 for each chosen
  // colour; the local player always sits at layout seat 0.
  static constexpr std::array<int, 4> seatColorsForBlue{0, 3, 2, 1};
  static constexpr std::array<int, 4> seatColorsForYellow{1, 0, 3, 2};
  static constexpr std::array<int, 4> seatColorsForGreen{2, 1, 0, 3};
  static constexpr std::array<int, 4> seatColorsForRed{3, 2, 1, 0};

  // The row above for the chosen colour. A value outside the enumeration
  // gives Blue's row rather than reading past the table.
  static constexpr const std::array<int, 4>& SeatColorOrder(MyGameColor chosen) {
    switch (chosen) {
      case MyGameColor::Yellow:
        return seatColorsForYellow;
      case MyGameColor::Green:
        return seatColorsForGreen;
      case MyGameColor::Red:
        return seatColorsForRed;
      default:
        return seatColorsForBlue;
    }
  }

  // Colour of layout seat k: (chosen - k) mod 4, for any integer k.
  static constexpr MyGameColor LayoutSeatColor(MyGameColor chosen, int layoutSeat) {
    const int value = (static_cast<int>(chosen) - layoutSeat % 4 + 8) % 4;
    return static_cast<MyGameColor>(value);
  }

  // Takes the installation's settings; the default is the placeholder set.
  explicit GameConfig(Settings settings = {});

  // The current device's instance; hosts set one built from the loaded
  // settings (`app.Set<GameConfig>(...)`), else the defaults.
  static const GameConfig& Instance();

  // Hosted backend's title id (5 hex characters), set before any backend call.
  const std::string& BackendTitleID() const { return settings_.backendTitleId; }
  // Room service application id (GUID), passed when a room token is requested.
  const std::string& RoomServiceAppID() const { return settings_.roomServiceAppId; }

  // Share texts; both end with the app's store-page address.
  const std::string& ShareScreenShotText() const { return shareScreenShotText_; }
  const std::string& shareAppMessage() const { return shareAppMessage_; }

  const std::string& urlRateUs() const { return settings_.storePageUrl; }
  const std::string& urlMoreGames() const { return settings_.moreGamesUrl; }
  const std::string& urlPrivacyPolicy() const { return settings_.privacyPolicyUrl; }
  const std::array<std::string, 1>& email_mailToRecipients() const { return mailTo_; }

  // Game server address; empty means the embedded server.
  const std::string& serverAddress() const { return settings_.server; }

  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
  std::string shareScreenShotText_;
  std::string shareAppMessage_;
  std::array<std::string, 1> mailTo_;
};

}  // namespace zelmora
