#!/usr/bin/env python3
"""The web client in a real browser: headless Chromium on a page served by
zelmora-server, driven over the DevTools protocol with taps as a player's.

  web_test.py computer  BUILD SITE   a guest plays a computer match to the end;
                                     the server's database holds the result
  web_test.py invite    BUILD SITE   a desktop-build simulator device hosts a
                                     private room; the page joins it by invite link
  web_test.py reload    BUILD SITE   a guest's preferences survive a reload
                                     (IndexedDB): the menu opens without a login
  web_test.py share     BUILD SITE   the share sheet reports the browser's answer
                                     (shared, cancelled, copied, failed)

BUILD is the desktop build folder (zelmora-server, zelmora-sim), SITE the web
client's folder (build/web/site). --shots DIR saves screenshots there;
--figures prints the page's load size, time to first frame and frame times.
"""

import argparse
import json
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, build, site, workdir):
        self.port = free_port()
        self.db = os.path.join(workdir, "server.db")
        self.log = open(os.path.join(workdir, "server.log"), "w")
        self.proc = subprocess.Popen(
            [os.path.join(build, "src/server/zelmora-server"), "--listen",
             "127.0.0.1:%d" % self.port, "--db", self.db, "--web-root", site,
             "--log-level", "warning"], stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                urllib.request.urlopen(self.url("/healthz"), timeout=1).read()
                return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("zelmora-server did not answer")

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(20)
        self.log.close()

    def user_values(self, key):
        with sqlite3.connect(self.db) as db:
            return {row[0]: row[1] for row in
                    db.execute("SELECT player_id, value FROM user_data WHERE key = ?", (key,))}


DAILY_CLOSE = "Views/DailyRewards/viewDailyRewards/Panel/CloseWindow"


class Player:
    """Taps on the page as a player would, finding buttons by name."""

    def __init__(self, browser):
        self.b = browser

    def locate(self, path):
        return self.b.evaluate(
            "Module.zelmoraLocate ? JSON.stringify(Module.zelmoraLocate(%s)) : null" %
            json.dumps(path))

    def where(self, path):
        text = self.locate(path)
        return json.loads(text) if text else {"found": False}

    def tappable(self, path):
        return self.where(path).get("tappable", False)

    def wait(self, path, timeout, what="tappable"):
        end = time.time() + timeout
        while time.time() < end:
            if self.where(path).get(what):
                return True
            self.b.pump(0.2)
        return False

    def tap(self, path, timeout=20):
        if not self.wait(path, timeout):
            raise AssertionError("%s was not there to tap" % path)
        spot = self.where(path)
        self.b.tap(spot["x"], spot["y"])
        self.b.pump(0.3)

    def choose(self, path):
        """Taps a choice unless it is the one already chosen (shown, not tappable)."""
        if not self.wait(path, 20, "shown"):
            raise AssertionError("%s is not shown" % path)
        if self.tappable(path):
            self.tap(path)

    def login_as_guest(self):
        self.tap("btnGuest", 60)
        if not self.wait("BtnVsComputer", 60, "shown"):
            raise AssertionError("the guest login did not reach the main menu")
        self.b.pump(1.5)
        # A new account's first daily reward is due: its view opens over the
        # menu and takes the taps until it is closed.
        if self.wait(DAILY_CLOSE, 5):
            self.tap(DAILY_CLOSE)
            self.b.pump(1.0)

    def play_match(self, timeout):
        """Taps the local die and pawns until the finish window's home button."""
        end = time.time() + timeout
        taps = 0
        while time.time() < end:
            if self.tappable("BtnHome"):
                return taps
            target = None
            if self.tappable("Dice0"):
                target = "Dice0"
            else:
                # A pawn takes its taps on its "Touch" child.
                for n in range(4):
                    pawn = "Views/viewGame/GameGui/Pieces/Pawn0%d/Touch" % n
                    if self.tappable(pawn):
                        target = pawn
                        break
            if target:
                spot = self.where(target)
                self.b.tap(spot["x"], spot["y"])
                taps += 1
                self.b.pump(0.4)
            else:
                self.b.pump(0.2)
        raise AssertionError("the match did not end within %d s (%d taps)" % (timeout, taps))


def computer_case(args, server, browser):
    player = Player(browser)
    browser.navigate(server.url("/?verbose=1&speed=%g&frames=600" % args.speed))
    player.login_as_guest()
    if args.shots:
        browser.screenshot(os.path.join(args.shots, "web-menu.png"))
    played_before = server.user_values("GamesPlayed")
    player.tap("BtnVsComputer")
    player.choose("BtnPlayers2" if args.players == 2 else "BtnPlayers4")
    player.choose("BtnMini" if args.mode == "mini" else "BtnClassic")
    player.tap("BtnPlay")
    if not player.wait("Dice0", 60, "found"):
        raise AssertionError("the match did not open")
    if args.shots:
        browser.pump(3)
        browser.screenshot(os.path.join(args.shots, "web-match.png"))
    taps = player.play_match(args.match_timeout)
    browser.pump(2)
    played = server.user_values("GamesPlayed")
    grown = [p for p, v in played.items() if int(v) > int(played_before.get(p, "0"))]
    if not grown:
        raise AssertionError("the server's database has no finished game: %s" % played)
    print("computer match: finished after %d taps; GamesPlayed %s" % (taps, played))
    # Every sound decoded, the theme's Ogg Vorbis files among them.
    loaded = [line for line in browser.console if "Sounds loaded:" in line]
    failed = [line for line in browser.console if "not loaded" in line]
    if not loaded or failed:
        raise AssertionError("sounds: %s %s" % (loaded, failed))
    counts = loaded[-1].split("Sounds loaded: ")[1].split(" of ")
    if counts[0] != counts[1].split()[0]:
        raise AssertionError("sounds: %s" % loaded[-1])
    print("sounds:", loaded[-1].split("Sounds loaded: ")[1])
    if args.figures:
        for line in browser.console:
            if "First frame" in line or "Frame time" in line:
                print("figure:", line)


def invite_case(args, server, browser, workdir):
    code_file = os.path.join(workdir, "code.txt")
    sim_log = open(os.path.join(workdir, "sim.log"), "w")
    host = subprocess.Popen(
        [os.path.join(args.build, "src/tools/zelmora-sim"), "--online", "--server",
         "ws://127.0.0.1:%d" % server.port, "--kind", "private", "--private-role", "host",
         "--code-file", code_file, "--games", "1", "--seed", "5", "--speed", "4"],
        stdout=sim_log, stderr=subprocess.STDOUT)
    try:
        end = time.time() + 60
        code = ""
        while time.time() < end and not code:
            if os.path.exists(code_file):
                code = open(code_file).read().strip()
            time.sleep(0.2)
        if not code:
            raise AssertionError("the simulator's private room has no code")
        player = Player(browser)
        browser.navigate(server.url("/?verbose=1&room=%s" % code))
        player.tap("btnGuest", 60)
        line = browser.wait_console("Invite link: joining private room " + code, 60)
        if not line:
            raise AssertionError("the page did not take the invite link")
        if not player.wait("Dice0", 60, "found"):
            raise AssertionError("the invited page did not reach the room's match")
        print("invite: joined private room %s and its match opened" % code)
    finally:
        host.terminate()
        try:
            host.wait(20)
        except subprocess.TimeoutExpired:
            host.kill()
        sim_log.close()


def reload_case(args, server, browser):
    """The preferences outlive a reload: the stored guest goes straight to the menu."""
    player = Player(browser)
    browser.navigate(server.url("/?verbose=1"))
    player.login_as_guest()
    # The page writes its preferences to IndexedDB every two seconds.
    browser.pump(3)
    browser.navigate(server.url("/?verbose=1"))
    if not player.wait("BtnVsComputer", 60, "shown"):
        raise AssertionError("the reloaded page did not reach the main menu")
    if player.where("btnGuest").get("shown"):
        raise AssertionError("the reloaded page asks for a login again")
    stored = browser.evaluate("FS.readFile('/zelmora/preferences.json', {encoding: 'utf8'})")
    if not stored or "Guest" not in stored:
        raise AssertionError("the reloaded page has no stored guest: %s" % stored)
    print("reload: the stored guest reached the main menu without a login")


# The browser's answers to the share sheet, the page's share and clipboard
# replaced by stubs that give each answer.
SHARE_ANSWERS = [
    ("Shared", "navigator.share = function() { return Promise.resolve(); };"),
    ("Cancelled", "navigator.share = function() {"
                  " return Promise.reject(new DOMException('closed', 'AbortError')); };"),
    ("Copied", "navigator.share = undefined; Object.defineProperty(navigator, 'clipboard',"
               " {configurable: true, value: {writeText: function() {"
               " return Promise.resolve(); }}});"),
    ("Failed", "Object.defineProperty(navigator, 'clipboard', {configurable: true, value:"
               " {writeText: function() {"
               " return Promise.reject(new DOMException('no', 'NotAllowedError')); }}});"),
]


def share_case(args, server, browser):
    """The share sheet reports what the browser answered."""
    player = Player(browser)
    browser.navigate(server.url("/?verbose=1"))
    player.login_as_guest()
    player.tap("BtnSettings")
    for answer, stub in SHARE_ANSWERS:
        browser.evaluate(stub)
        player.tap("BtnShareApp")
        if not browser.wait_console("Share Result = " + answer, 20):
            raise AssertionError("the share sheet did not report %s" % answer)
    print("share: reported", ", ".join(answer for answer, _ in SHARE_ANSWERS))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["computer", "invite", "reload", "share"])
    parser.add_argument("build")
    parser.add_argument("site")
    parser.add_argument("--shots")
    parser.add_argument("--figures", action="store_true")
    parser.add_argument("--players", type=int, default=2, choices=[2, 4])
    parser.add_argument("--mode", default="mini", choices=["mini", "classic"])
    parser.add_argument("--speed", type=float, default=6)
    parser.add_argument("--match-timeout", type=float, default=600)
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="zelmora-web-test-")
    server = Server(args.build, args.site, workdir)
    browser = Browser()
    ok = False
    try:
        if args.case == "computer":
            computer_case(args, server, browser)
        elif args.case == "reload":
            reload_case(args, server, browser)
        elif args.case == "share":
            share_case(args, server, browser)
        else:
            invite_case(args, server, browser, workdir)
        ok = True
    finally:
        if not ok:
            print("\n".join(line[:300] for line in browser.console[-40:]))
            browser.screenshot(os.path.join(workdir, "failure.png"))
            print("work folder:", workdir)
        browser.close()
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
