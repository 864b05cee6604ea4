#!/usr/bin/env bash
# Renders every screen of the desktop client off-screen (720x1280, software
# renderer, in-process services unless a shot says otherwise, a fresh
# profile per screen) into
# docs/screenshots/, the gallery the README links. Usage:
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
build=${1:-build/release}
out=${2:-docs/screenshots}
client="$build/src/app/zelmora"
[ -x "$client" ] || { echo "screenshots: build the client first ($client)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

guest='Views/viewLogin/contentLogin/btnGuest'
menu='Views/viewMainMenu/MenuCanvas'
daily='Views/DailyRewards/viewDailyRewards/Panel/CloseWindow'
# Into the main menu with the daily rewards (shown when one is due) closed.
to_menu="waitfor $guest 30
wait 0.5
tap $guest
waitfor $menu/Modes/BtnPassAndPlay 60
wait 1.5
tap $daily
wait 0.6"
# A computer match from the menu, until its board shows.
computer_match="tap $menu/Modes/BtnVsComputer
wait 1
tap BtnPlay
waitfor Views/viewGame/GameGui 30"
# A four-seat pass-and-play match from the menu, its first die thrown.
pass_play4="tap $menu/Modes/BtnPassAndPlay
wait 1
tap Views/PassPlay/Panel/Players4
tap Views/PassPlay/Panel/BtnStart
wait 2
key Space"

# shoot NAME SCRIPT [SERVICES]: one run of the client (in-process services
# unless SERVICES says otherwise; empty: the embedded game server), its
# screenshot kept.
shoot() {
  local name=$1 body=$2 services=${3---local-services} dir="$work/$1"
  mkdir -p "$dir"
  printf '%s\nscreenshot %s\nquit\n' "$body" "$dir/shot.png" > "$dir/script.txt"
  XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" SDL_VIDEODRIVER=offscreen \
    "$client" --software --no-audio $services --script "$dir/script.txt" \
    --screenshot "$dir/end.png" --after 120 > "$dir/log.txt" 2>&1 || true
  if [ -f "$dir/shot.png" ]; then
    cp "$dir/shot.png" "$out/$name.png"
    echo "screenshots: $out/$name.png"
  else
    echo "screenshots: $name failed, see its log:" >&2
    tail -5 "$dir/log.txt" >&2
  fi
}

shoot 00_login "waitfor $guest 30
wait 1"
shoot 01_menu "$to_menu"
shoot 02_daily "waitfor $guest 30
wait 0.5
tap $guest
waitfor $menu/Modes/BtnPassAndPlay 60
wait 1.5
tap $menu/Rewards/BtnDailyRewards
wait 1"
shoot 03_wheel "$to_menu
tap $menu/Rewards/BtnSpinWheel
wait 1"
shoot 04_settings "$to_menu
tap BtnSettings
wait 1"
shoot 05_store "$to_menu
tap $menu/Rewards/BtnCoinShop
wait 1"
shoot 06_profile "$to_menu
tap BtnProfile
wait 1"
shoot 07_setup_online "$to_menu
tap $menu/Modes/BtnPlayOnline
wait 1"
shoot 08_private_room "$to_menu
tap $menu/Modes/BtnPrivateRoom
wait 1"
shoot 09_waiting_room "$to_menu
tap $menu/Modes/BtnPlayOnline
wait 1
tap BtnPlay
wait 2"
shoot 10_computer_match "$to_menu
$computer_match
wait 4"
shoot 11_pass_play_setup "$to_menu
tap $menu/Modes/BtnPassAndPlay
wait 1"
shoot 12_pass_play_classic "$to_menu
$pass_play4
wait 2"
shoot 13_pass_play_mini "$to_menu
tap $menu/Modes/BtnPassAndPlay
wait 1
tap Views/PassPlay/Panel/Players3
tap Views/PassPlay/Panel/BtnMini
tap Views/PassPlay/Panel/BtnStart
wait 2"
shoot 14_switch_user "$to_menu
tap $menu/BottomDock/BtnSwitchUser
wait 1"
shoot 15_login_google "waitfor $guest 30
wait 0.5
tap Views/viewLogin/contentLogin/btnGoogle
wait 1"
shoot 16_emoji_picker "$to_menu
$computer_match
wait 3
tap BtnEmoji
wait 1"
# A server nothing answers at: the no-internet view, retried by itself.
shoot 17_no_internet "waitfor $guest 30
wait 0.5
tap $guest
wait 3" "--server 127.0.0.1:1"
# The Dice screen from the settings, on the game's embedded server, after a
# computer match has had its dice drawn there (and left again).
shoot 18_dice "$to_menu
$computer_match
wait 3
tap Views/viewGame/GameGui/BtnLeave
wait 1
tap PopupLayer/PopupBtn2/Panel/Face/Button0
wait 6
tap PopupLayer/HouseAd/Close
wait 2
tap $daily
wait 1
tap BtnSettings
wait 1
tap PopupLayer/Settings/Panel/Face/BtnDice
wait 2" ""
# The same screen when no game server answers it (in-process services).
shoot 19_dice_no_server "$to_menu
tap BtnSettings
wait 1
tap PopupLayer/Settings/Panel/Face/BtnDice
wait 1"
# The board themes besides Classic, chosen in the settings (one tap each):
# a four-seat pass-and-play board in Wood, a computer match in Night.
theme='PopupLayer/Settings/Panel/Face/ThemeRow/BtnTheme'
settings_close='PopupLayer/Settings/Panel/Face/Button0'
shoot 20_theme_wood "$to_menu
tap BtnSettings
wait 1
tap $theme
wait 0.5
tap $settings_close
wait 1
$pass_play4
wait 2"
shoot 21_theme_night "$to_menu
tap BtnSettings
wait 1
tap $theme
wait 0.3
tap $theme
wait 0.5
tap $settings_close
wait 1
$computer_match
wait 4"
