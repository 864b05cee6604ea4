// The turn flow of online matches in the cases that decide whether the
// devices stay together: computer seats, leavers, finishing, repeated and
// spoofed events, the readiness wait, colours and the board layout.

#include "board/dice_controller.h"
#include "board/ludo_path_object_controller.h"
#include "match/online/chat_window_controller.h"
#include "match/online/emoji_animator.h"
#include "match/online/quick_chat.h"
#include "online_match_fixture.h"
#include "platform/review_prompt.h"
#include "progress/rewards/utc_clock.h"
#include "rules/match_events.h"
#include "screens/coin_label.h"
#include "screens/game_finish_window_controller.h"
#include "screens/rating_prompt.h"
#include "screens/ui_manager.h"

namespace zelmora::testing {
namespace {

using platform::EventPayload;

// Shared by the tests below, which run in a fixed order: Make gathers the room and fills the
// seats, the test then sets the first seat, the computer script or the colours in `match`, and
// Open passes `match` to the devices and waits for the boards. Device numbers and seat numbers are
// different things: `rec` and Game go by device, while `ids`, turns and playerObjects go by seat.
struct MatchFlowTest : ::testing::Test {
  OnlineMatchHarness world{0.1};
  HarnessMatch match;
  std::vector<Recorders> rec;
  // Player ids in seat order. Seat and BotSeat search it, so it is filled by Make and must not be
  // used before.
  std::vector<std::string> ids;

  // `devices` humans and `bots` computer seats in one room; nothing opens yet.
  void Make(int devices, int bots, MyGameType type = MyGameType::OnlineRandom) {
    for (int d = 0; d < devices; ++d) world.AddDevice("d" + std::to_string(d), 21 + d);
    // A failed ASSERT leaves this helper and not the test that called it, so the test body still
    // runs on after a failure here.
    ASSERT_TRUE(world.Gather(devices + bots));
    rec = Record(world);
    match.type = type;
    match.mode = MyGameMode::Mini;
    match.stake = 500;
    for (int d = 0; d < devices; ++d) match.seats.push_back({d, 0, "Player " + std::to_string(d)});
    for (int b = 0; b < bots; ++b)
      match.seats.push_back({-1, devices - 1 + b, "Computer " + std::to_string(b + 1)});
    // Taken after the loops above, because the ids are worked out from the finished seat list.
    ids = SeatIds(world, match);
  }
  int Seat(int device) { return SeatOf(ids, world.device(device).playerId()); }
  // Counts computer seats back from the end of the seat list. With two humans and one computer,
  // index 0 reads ids[2], the last seat; a larger index than there are computer seats would name a
  // human.
  int BotSeat(int index) { return SeatOf(ids, ids[match.seats.size() - 1 - index]); }
  // Opens every board and waits until every device has started its turns.
  void Open() {
    world.SetUpMatch(match);
    world.OpenMatches();
    ASSERT_TRUE(world.RunUntil(
        [&] {
          // The board may not exist yet while the room is opening, so the null check has to come
          // before AllPlayersReady is read.
          for (size_t d = 0; d < world.deviceCount(); ++d)
            if (!world.device(d).game() || !world.device(d).game()->AllPlayersReady) return false;
          return true;
        },
        5));
  }
  OnlineTurnController& Game(int d) { return *world.device(d).game(); }
  // Raises the event directly on the device's room connection, past its own match code. The others
  // see a real sender, but the payload can be one that the sender's game would not produce, and
  // the sender's own board is not moved along with it.
  void Inject(int from, uint8_t code, const EventPayload& payload) {
    world.device(from).rooms->RaiseEvent(code, payload, {});
  }
  // Callers pass fragments as well as whole messages, for example "Ignoring", so choose a text
  // that no unrelated log line contains.
  int Said(int d, const char* text) { return world.device(d).app().log().capture().Count(text); }
  int Errors(int d) {
    int errors = 0;
    for (const auto& line : world.device(d).app().log().capture().Lines())
      errors += line.level == engine::LogLevel::Error;
    return errors;
  }
  // The lookup runs in the device's scope because each device has its own GameManager. The result
  // refers to the live record, so copy a figure out if it must be compared with a later one.
  const MyPlayerData& RecordOf(int d) {
    return *InScope(world.device(d), [] { return GameManager::Instance().myPlayerData; });
  }
};

// Times at which a device saw turns start and rolls begin.
class Timeline : public MatchObserver {
 public:
  // Keeps a reference, so the device must outlive the observer.
  explicit Timeline(OnlineMatchHarness::Device& device) : device_(device) {}
  struct Entry {
    std::string what;
    // What `value` holds depends on `what`: 0 for a turn, the die for a roll, and pawn and square
    // packed together for a move.
    int seat, value;
    double at;
    int counter;
  };
  void OnTurn(int seat) override { Add("turn", seat, 0); }
  void OnRoll(int seat, int value) override { Add("roll", seat, value); }
  // Packs the pawn and its starting square into one number. Pawn 3 leaving its base, which is
  // square -1, gives 3 * 100 - 1 = 299.
  void OnMove(int seat, int pawn, int from, int) override { Add("move", seat, pawn * 100 + from); }
  std::vector<Entry> entries;

 private:
  void Add(const char* what, int seat, int value) {
    // The time comes from the device's own clock and the boards start their turns at different
    // moments, so compare gaps between entries and not the times themselves. The counter is -1
    // while the device has no move controller.
    entries.push_back({what, seat, value, device_.app().clock().time(),
                       device_.moves() ? device_.moves()->botCounter : -1});
  }
  OnlineMatchHarness::Device& device_;
};

TEST_F(MatchFlowTest, AComputerTurnIsPlayedAlikeOnEveryDeviceWithoutEvents) {
  Make(2, 1);
  // Think times a frame apart, and a six third so the first roll leaves the base.
  for (int i = 0; i < 100; ++i) {
    match.botDelays.push_back(0.5f + 0.1f * static_cast<float>(i % 7));
    // Runs through 1, 6, 5, 4, 3, 2 and starts again, so the computer gets varied rolls that are
    // the same in each run. Entries 2 and 3, which come out as 5 and 4, are replaced below.
    match.botDiceValues.push_back(1 + (i * 5) % 6);
  }
  match.botDiceValues[2] = 6;
  // Not a second six, so the extra roll does not earn another one and the turn can come to its
  // end.
  match.botDiceValues[3] = 3;
  match.first = BotSeat(0);
  std::vector<std::shared_ptr<Timeline>> lines;
  for (size_t d = 0; d < 2; ++d) {
    lines.push_back(std::make_shared<Timeline>(world.device(d)));
    // Set before Open so that the very first turn is caught; the waits checked below are measured
    // from that entry.
    world.device(d).app().Set<MatchObserver>(lines.back());
  }
  Open();
  // Until the computer seat's turn is over.
  ASSERT_TRUE(world.RunUntil([&] { return Game(0).currentPlayerIndex() != match.first; }, 30));
  // The loop above watches device 0 alone. The extra half second lets device 1 reach the end of
  // the same turn before the two lists are compared.
  world.Advance(0.5);

  for (auto& line : lines) {
    const auto& e = line->entries;
    ASSERT_GE(e.size(), 5u);
    EXPECT_EQ(e[0].what, "turn");
    EXPECT_EQ(e[0].seat, match.first);
    // The first roll waits botDelays[1] and shows botDiceValues[2]; the
    // script position is then 1.
    EXPECT_EQ(e[1].what, "roll");
    // The margin is just over one frame of 0.1, since a wait can end up to a frame late. The
    // planned wait here is botDelays[1] = 0.6.
    EXPECT_NEAR(e[1].at - e[0].at, match.botDelays[1], 0.11);
    EXPECT_EQ(e[1].value, 6);
    EXPECT_EQ(e[1].counter, 1);
    // The six leaves the base with the last pawn, then the extra roll waits
    // botDelays[2] and shows botDiceValues[3].
    EXPECT_EQ(e[2].what, "move");
    EXPECT_EQ(e[2].value, 3 * 100 - 1);
    EXPECT_EQ(e[3].what, "roll");
    EXPECT_EQ(e[3].value, 3);
    EXPECT_EQ(e[3].counter, 2);
  }
  // Same values, same pawns, same waits on both devices.
  const auto& a = lines[0]->entries;
  const auto& b = lines[1]->entries;
  ASSERT_EQ(a.size(), b.size());
  // Starts at 1 because entry 0 is the origin from which both devices' times are measured.
  for (size_t i = 1; i < a.size(); ++i) {
    EXPECT_EQ(a[i].what, b[i].what) << i;
    EXPECT_EQ(a[i].value, b[i].value) << i;
    EXPECT_NEAR(a[i].at - a[0].at, b[i].at - b[0].at, 0.11) << i;
  }
  for (auto& r : rec) {
    // Both devices play the computer seat from the shared script, so neither the roll, the move
    // nor the end of its turn travels through the room.
    EXPECT_EQ(r.events->Count(Code(EnumGame::DiceRoll)), 0);
    EXPECT_EQ(r.events->Count(Code(EnumGame::PawnMove)), 0);
    EXPECT_EQ(r.events->Count(Code(EnumRoomEvent::NextPlayerTurn)), 0);
  }
}

TEST_F(MatchFlowTest, ARemoteRollAndMoveAreReplayedWithoutPassingTheTurn) {
  Make(2, 1);
  match.first = Seat(1);
  Open();
  const int b = Seat(1);
  // A roll is sent as "value;seat". It comes from device 1 because a roll counts only when its
  // sender owns the seat.
  Inject(1, Code(EnumGame::DiceRoll), "6;" + std::to_string(b));
  world.Advance(1);
  auto* die = Game(0).playerObjects[b]->dice->GetComponent<GameDiceController>();
  EXPECT_EQ(die->steps, 6);
  for (const auto& seat : Game(0).playerObjects)
    for (const auto& pawn : seat->pawns)
      EXPECT_FALSE(pawn->GetComponentInChildren<engine::Button>()->interactable);

  // A move is sent as "pawn;seat;roll": pawn 2 of the seat, on a six, which takes it from the base
  // at -1 to square 0.
  Inject(1, Code(EnumGame::PawnMove), "2;" + std::to_string(b) + ";6");
  world.Advance(3);
  auto* moved = Game(0).playerObjects[b]->pawns[2]->GetComponent<PawnController>();
  // Position is where the pawn stands and ShownAt is where the board draws it. The three seconds
  // above let the walk finish so that the two agree.
  EXPECT_EQ(moved->Position(), 0);
  EXPECT_EQ(moved->ShownAt(), 0);
  EXPECT_EQ(Game(0).currentPlayerIndex(), b);  // the walk's end passes nothing

  // The number is the seat whose turn has ended, not the seat that plays next. The receiver works
  // out the next one itself.
  Inject(1, Code(EnumRoomEvent::NextPlayerTurn), int32_t{b});
  world.Advance(0.3);
  EXPECT_NE(Game(0).currentPlayerIndex(), b);
  EXPECT_EQ(Errors(0), 0);
}

TEST_F(MatchFlowTest, ALocalRollLandsOnTheServersAnswerOnEveryDevice) {
  Make(2, 0);
  match.first = Seat(0);
  Open();
  const int a = Seat(0);
  auto* die = Game(0).playerObjects[a]->dice->GetComponent<GameDiceController>();
  // Runs in device 0's scope, as a tap on that device would. The die starts to spin at once, but
  // its value is not known until the answer arrives.
  InScope(world.device(0), [&] { die->RollDice(); });
  EXPECT_TRUE(die->Spinning()) << "the die spins from the tap";
  world.Advance(1);
  // One DiceRoll, the server's, reaches both devices as the roller's event.
  for (auto& r : rec) {
    ASSERT_EQ(r.events->Count(Code(EnumGame::DiceRoll)), 1);
    EXPECT_EQ(r.events->Count(kRollRequestCode), 0) << "the request itself is not relayed";
  }
  const auto& events = rec[1].events->events;
  // The count of exactly one DiceRoll was asserted above for both recorders, so the search finds
  // an entry and `answer` can be read without an end check.
  const auto answer = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return e.code == Code(EnumGame::DiceRoll);
  });
  const auto roll = DecodeDiceRoll(answer->payload);
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->seat, a);
  EXPECT_FALSE(die->Spinning());
  // The value is picked outside the devices, so the test takes it from the recorded event and
  // holds both dice to it instead of expecting a fixed number.
  EXPECT_EQ(die->steps, roll->value);
  EXPECT_EQ(Game(1).playerObjects[a]->dice->GetComponent<GameDiceController>()->steps, roll->value);
  EXPECT_EQ(rec[0].turns->rolls, rec[1].turns->rolls);
  EXPECT_EQ(Errors(0) + Errors(1), 0);
}

TEST_F(MatchFlowTest, AnUnansweredRollRequestNeverHoldsTheTurn) {
  Make(2, 0);
  match.first = Seat(0);
  Open();
  const int a = Seat(0);
  // No referee: the request reaches the other device as an event it does
  // not act on, and no answer ever comes.
  world.host().rooms().SetReferee(nullptr);
  auto* die = Game(0).playerObjects[a]->dice->GetComponent<GameDiceController>();
  const double tapped = world.now();
  InScope(world.device(0), [&] { die->RollDice(); });
  ASSERT_TRUE(world.RunUntil([&] { return Game(0).currentPlayerIndex() != a; }, 60));
  EXPECT_EQ(Said(0, "No answer to the roll request yet: the turn clock runs again"), 1);
  // The clock ran again after the wait for the answer and passed the turn.
  const double playerTime =
      InScope(world.device(0), [] { return GameManager::Instance().playerTime; });
  // Two waits follow one another: first the time allowed for an answer, then a full turn time once
  // the clock runs again. The limit of 60 above has to cover their sum.
  EXPECT_NEAR(world.now() - tapped, OnlineMoveController::kRollAnswerSeconds + playerTime, 1.0);
  EXPECT_FALSE(die->Spinning());
  ASSERT_TRUE(world.RunUntil([&] { return Game(1).currentPlayerIndex() != a; }, 2));
  // No roll is made up in place of the missing answer: the turn passes without one.
  for (auto& r : rec) EXPECT_EQ(r.events->Count(Code(EnumGame::DiceRoll)), 0);
}

TEST_F(MatchFlowTest, MalformedOrForeignEventsChangeNothing) {
  Make(2, 1);
  // Device 1 sends the events and also holds the turn. A bad roll or move is therefore turned down
  // for what it says and not merely for coming out of turn.
  match.first = Seat(1);
  Open();
  GiveEmojis(world);
  const std::string a = std::to_string(Seat(0)), b = std::to_string(Seat(1));
  const std::string bot = std::to_string(BotSeat(0));
  const std::string idA = world.device(0).playerId();
  // isGame tells which of the two codes counts; the other one is left at its zero value and is not
  // sent.
  struct Case {
    EnumRoomEvent room;
    EnumGame game;
    bool isGame;
    EventPayload payload;
  };
  auto G = [](EnumGame code, EventPayload p) { return Case{{}, code, true, std::move(p)}; };
  auto R = [](EnumRoomEvent code, EventPayload p) { return Case{code, {}, false, std::move(p)}; };
  const std::vector<Case> cases = {
      G(EnumGame::DiceRoll, EventPayload()),
      G(EnumGame::DiceRoll, int32_t{6}),
      G(EnumGame::DiceRoll, "7;" + b),
      G(EnumGame::DiceRoll, "6;3"),       // a seat the match does not have
      G(EnumGame::DiceRoll, "6;" + a),    // another player's seat
      G(EnumGame::DiceRoll, "6;" + bot),  // a computer seat: every device plays it
      G(EnumGame::PawnMove, "4;" + b + ";6"),
      G(EnumGame::PawnMove, "0;" + b + ";3"),  // a pawn in its base moves only on a six
      G(EnumGame::PawnMove, "0;" + a + ";6"),
      G(EnumGame::PawnMove, "0;" + bot + ";6"),
      G(EnumGame::PawnMove, "0;" + b),
      G(EnumGame::PawnRemove, "x;0"),
      R(EnumRoomEvent::NextPlayerTurn, EventPayload(b)),  // text, not an integer
      R(EnumRoomEvent::NextPlayerTurn, int32_t{7}),
      R(EnumRoomEvent::NextPlayerTurn, int32_t{std::stoi(a)}),  // not the current turn
      R(EnumRoomEvent::FinishedGame, "nobody"),
      R(EnumRoomEvent::FinishedGame, EventPayload(idA)),  // only the finisher says so
      R(EnumRoomEvent::FinishedGame, int32_t{1}),
      R(EnumRoomEvent::SendChatEmojiMessage, "x;" + world.device(1).playerId()),
      R(EnumRoomEvent::SendChatEmojiMessage, "99;" + world.device(1).playerId()),
      R(EnumRoomEvent::SendChatEmojiMessage, "1;" + idA),
  };
  // Taken once, before the first case, so a change left behind by one case also fails the cases
  // after it.
  const BoardState before = ReadBoard(Game(0));
  const int active = Game(0).ActivePlayersInRoom;
  const int turns = Said(0, "SET TURN CALLED");
  for (const Case& c : cases) {
    // Counted afresh for each case. An event that is dropped without a log line fails the test
    // just as one that changes the board does.
    const int warnings = world.device(0).app().log().capture().Count("Ignoring");
    Inject(1, c.isGame ? Code(c.game) : Code(c.room), c.payload);
    world.Advance(0.3);
    const std::string what =
        (c.payload.IsText() ? c.payload.AsText() : std::to_string(c.payload.AsInt()));
    EXPECT_EQ(ReadBoard(Game(0)), before) << what;
    EXPECT_GT(world.device(0).app().log().capture().Count("Ignoring"), warnings) << what;
  }
  EXPECT_EQ(Game(0).ActivePlayersInRoom, active);
  EXPECT_EQ(Said(0, "SET TURN CALLED"), turns);
  for (const auto& bubble : Game(0).PlayersChatBubblesImage) EXPECT_FALSE(bubble->activeSelf());
}

TEST_F(MatchFlowTest, ThousandsOfRandomEventsNeverCrashTheReceivers) {
  Make(2, 1);
  match.first = Seat(1);
  Open();
  GiveEmojis(world);
  // A fixed seed, so a failing run can be repeated with the same events.
  engine::Random random(5);
  const uint8_t codes[] = {50, 51, 52, 171, 172, 173, 174, 175, 176, 177, 178, 179, 198, 7};
  const std::string idB = world.device(1).playerId();
  // Makes one field of a text payload: a number near the valid range, any 32-bit number, a real
  // player id, an empty text, a number too large for 32 bits, or a single odd byte.
  auto field = [&]() -> std::string {
    switch (random.Range(0, 6)) {
      case 0:
        return std::to_string(random.Range(-2, 8));
      case 1:
        return std::to_string(random.Range(-2147483647, 2147483647));
      case 2:
        // The sender's real id lets some of the events get past the sender check, so the code
        // behind that check is reached too.
        return idB;
      case 3:
        return "";
      case 4:
        return "9999999999999";
      default:
        return std::string(1, static_cast<char>(random.Range(1, 256)));
    }
  };
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 100; ++i) {
      // Range leaves out its upper bound, which is what an index needs: the 14 codes give 0 to 13.
      const uint8_t code = codes[random.Range(0, std::size(codes))];
      EventPayload payload;
      switch (random.Range(0, 3)) {
        case 0:
          break;
        case 1:
          payload = EventPayload(int32_t{random.Range(-3, 6)});
          break;
        default: {
          std::string text = field();
          // Adds none to four more fields, so a text has between one and five of them, often too
          // few or too many for its code.
          for (int f = random.Range(0, 5); f > 0; --f) text += ";" + field();
          payload = EventPayload(text);
        }
      }
      Inject(1, code, payload);
    }
    // Lets the hundred events arrive before the limits are checked. The room has three seats, so
    // more than three active or finished players would mean that someone was counted twice.
    world.Advance(0.2);
    const OnlineTurnController& game = Game(0);
    ASSERT_GE(game.ActivePlayersInRoom, 0);
    ASSERT_LE(game.ActivePlayersInRoom, 3);
    ASSERT_LE(game.playersFinished.size(), 3u);
  }
}

TEST_F(MatchFlowTest, APlayerWhoLeavesHoldingTheTurnPassesItOnEveryDevice) {
  Make(3, 0);
  match.first = Seat(1);
  Open();
  world.device(1).rooms->LeaveRoom();
  // Leaving the room and freezing go together: the others get the leave from the room, and the
  // device itself does nothing more that could affect the test.
  world.device(1).frozen = true;
  world.Advance(0.5);
  // The turn goes round the three seats: after seat 2 comes (2 + 1) % 3 = 0.
  const int next = (Seat(1) + 1) % 3;
  for (int d : {0, 2}) {
    EXPECT_EQ(Game(d).currentPlayerIndex(), next) << d;
    EXPECT_EQ(Game(d).ActivePlayersInRoom, 2) << d;
    EXPECT_FALSE(Game(d).playerObjects[Seat(1)]->dice->activeSelf());
    // Both remaining devices pass the turn on by themselves when they hear of the leave, so no
    // event announces it. One that also sent NextPlayerTurn would show up here.
    EXPECT_EQ(rec[d].events->Count(Code(EnumRoomEvent::NextPlayerTurn)), 0) << d;
    EXPECT_EQ(Said(d, "Player disconnected: "), 1) << d;
  }
}

TEST_F(MatchFlowTest, WhenOnlyTheLocalPlayerRemainsHeWins) {
  Make(2, 0);
  match.first = Seat(1);
  Open();
  world.device(1).rooms->LeaveRoom();
  world.device(1).frozen = true;
  world.Advance(0.5);
  OnlineTurnController& game = Game(0);
  EXPECT_TRUE(game.FinishWindowActive);
  ASSERT_EQ(game.playersFinished.size(), 1u);
  EXPECT_EQ(game.playersFinished[0]->id, world.device(0).playerId());
  // With two seats the winner takes both stakes: 500 is paid in and 1000 comes back, a gain of
  // 500.
  EXPECT_EQ(RecordOf(0).GetCoins(), match.startCoins - 500 + 1000);
  EXPECT_EQ(RecordOf(0).GetTwoPlayerWins(), 1);
  EXPECT_FALSE(world.device(0).rooms->InRoom());
  // The one who left is listed after the winner, marked.
  auto* window = InScope(world.device(0), [] { return UIManager::Instance().viewGameOver.get(); })
                     ->sceneObject()
                     .GetComponent<GameFinishWindowController>();
  EXPECT_EQ(window->shownRows(), 2);
  EXPECT_FALSE(window->rowMarkedLeft(0));
  EXPECT_TRUE(window->rowMarkedLeft(1));
  EXPECT_EQ(window->lblNames[1]->text, game.playerObjects[Seat(1)]->name);

  // Closing the match returns to the menu and counts the game.
  InScope(world.device(0), [] { UIManager::Instance().viewGame->Hide(); });
  world.Advance(0.5);
  EXPECT_TRUE(world.device(0).headless->IsShown("MainMenu"));
  // The 1 is merely what GetInt returns when nothing is stored. Counting starts from 1, so one
  // finished match leaves 2.
  EXPECT_EQ(world.device(0).app().prefs().GetInt(MyPlayerData::GamesPlayedPrefKey, 1), 2);
  // The board is gone after the menu returns, so the `game` and `window` taken above must not be
  // used from here on.
  EXPECT_EQ(world.device(0).game(), nullptr);
}

struct LocalFinish {
  const char* name;
  MyGameType type;
  int bots;
  // False when the match goes on after the local player is home and he stays to watch; true when
  // the finish window opens in the same moment.
  bool windowAtOnce;
  int finishers;  // in the ranking when the window opens
};

class LocalFinishTest : public MatchFlowTest, public ::testing::WithParamInterface<LocalFinish> {};

// Computer seats that only ever roll 1 never leave their bases, so the local
// player finishes first.
TEST_P(LocalFinishTest, TheLocalPlayerFinishingFirstIsPaidAtOnce) {
  const LocalFinish& param = GetParam();
  Make(1, param.bots, param.type);
  match.botDiceValues.assign(100, 1);
  match.botDelays.assign(100, 0.2f);
  match.first = Seat(0);
  world.Drive(0, 3);
  Open();
  OnlineTurnController& game = Game(0);
  // Stops at the first moment the local player is home. The payment checks that follow therefore
  // show that he is paid then and not when the match ends.
  ASSERT_TRUE(world.RunUntil([&] { return game.iFinished; }, 3600));
  const int seats = 1 + param.bots;
  const Prizes prizes = PrizesFor(seats, 500);
  EXPECT_EQ(game.playersFinished.front()->id, world.device(0).playerId());
  EXPECT_EQ(RecordOf(0).GetCoins(), match.startCoins - 500 + prizes.first);
  EXPECT_EQ(RecordOf(0).GetTotalEarnings(), prizes.first);
  EXPECT_EQ(RecordOf(0).GetFourPlayerWins(), seats == 4 ? 1 : 0);
  EXPECT_EQ(RecordOf(0).GetTwoPlayerWins(), seats == 2 ? 1 : 0);
  EXPECT_EQ(game.FinishWindowActive, param.windowAtOnce);
  EXPECT_EQ(static_cast<int>(game.playersFinished.size()), param.finishers);
  if (!param.windowAtOnce) {
    // He keeps watching the computer seats play on.
    const size_t turns = rec[0].turns->turns.size();
    // The computer seats wait 0.2 before a roll, so ten seconds hold well over three turns.
    world.Advance(10);
    EXPECT_GT(rec[0].turns->turns.size(), turns + 3);
    EXPECT_FALSE(game.FinishWindowActive);
    // Leaving from the match view shows the finish window instead.
    InScope(world.device(0), [&] { game.LeaveGame(false); });
    EXPECT_TRUE(game.FinishWindowActive);
    EXPECT_TRUE(world.device(0).rooms->InRoom());
  }
  auto* window = InScope(world.device(0), [] { return UIManager::Instance().viewGameOver.get(); })
                     ->sceneObject()
                     .GetComponent<GameFinishWindowController>();
  // Seats that have not finished are listed as well, so the rows match the seats and not the
  // ranking.
  EXPECT_EQ(window->shownRows(), seats);
}

// With two seats, the computer is ranked as soon as the player is home, since nobody is left for
// it to play against: two finishers. The private match also ends at once, but its three computer
// seats are still unranked, so it has one.
INSTANTIATE_TEST_SUITE_P(
    Matches, LocalFinishTest,
    ::testing::Values(LocalFinish{"FourSeatsKeepsWatching", MyGameType::OnlineRandom, 3, false, 1},
                      LocalFinish{"PrivateEndsAtOnce", MyGameType::Private, 3, true, 1},
                      LocalFinish{"LastComputerSeatIsRanked", MyGameType::VsComputer, 1, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchFlowTest, ARepeatedTurnEndChangesNothing) {
  Make(2, 1);
  match.first = Seat(1);
  Open();
  // The genuine end of the turn, sent by the player's own game. The injected copy further down is
  // the repeat.
  InScope(world.device(1), [&] { Game(1).SendFinishTurn(); });
  world.Advance(0.3);
  const int after = Game(0).currentPlayerIndex();
  EXPECT_NE(after, Seat(1));
  EXPECT_EQ(after, Game(1).currentPlayerIndex());
  const int turns = Said(0, "SET TURN CALLED");
  const BoardState board = ReadBoard(Game(0));
  // Names a seat that no longer holds the turn, which is how a late copy is told from a new turn
  // end. Acting on it would skip the player who has just started.
  Inject(1, Code(EnumRoomEvent::NextPlayerTurn), int32_t{Seat(1)});
  world.Advance(0.3);
  EXPECT_EQ(Said(0, "SET TURN CALLED"), turns);
  EXPECT_EQ(ReadBoard(Game(0)), board);
}

TEST_F(MatchFlowTest, TheMasterClockPassesAnAbsentPlayersTurn) {
  Make(3, 0);
  match.first = Seat(1);
  Open();
  // The test depends on device 0 being the master, the one that speaks for a player who does not
  // answer.
  ASSERT_TRUE(world.device(0).rooms->IsMasterClient());
  world.device(1).frozen = true;  // his app no longer answers
  // Stops just short of the end of the turn, and the step of 1.5 below carries past it. Together
  // they place the change between 19 and 20.5 seconds.
  world.Advance(19);
  for (int d : {0, 2}) EXPECT_EQ(Game(d).currentPlayerIndex(), Seat(1));
  world.Advance(1.5);
  const int next = (Seat(1) + 1) % 3;
  for (int d : {0, 2}) EXPECT_EQ(Game(d).currentPlayerIndex(), next) << d;
  // Only the master announced it; the third device followed its event.
  EXPECT_EQ(rec[2].events->Count(Code(EnumRoomEvent::NextPlayerTurn)), 1);
  // The master does not get its own event back, so its recorder stays at 0 while the third device
  // has one.
  EXPECT_EQ(rec[0].events->Count(Code(EnumRoomEvent::NextPlayerTurn)), 0);
  // The third device's clock ran out as well, yet it sent nothing: it waited for the master's
  // event.
  EXPECT_GE(Said(2, "TIME 0"), 1);
}

TEST_F(MatchFlowTest, ASeatThatFinishesHoldingTheTurnPassesItOnTheOtherDevices) {
  Make(2, 1);
  match.first = Seat(1);
  Open();
  const std::string idB = world.device(1).playerId();
  // The finisher's device sends FinishedGame, then NextPlayerTurn with his seat.
  Inject(1, Code(EnumRoomEvent::FinishedGame), EventPayload(idB));
  // The finish has already moved the turn on by the time this arrives. It must be ignored, or the
  // turn would move twice and skip a seat.
  Inject(1, Code(EnumRoomEvent::NextPlayerTurn), int32_t{Seat(1)});
  world.Advance(0.3);
  OnlineTurnController& game = Game(0);
  ASSERT_EQ(game.playersFinished.size(), 1u);
  EXPECT_EQ(game.playersFinished[0]->id, idB);
  EXPECT_EQ(game.currentPlayerIndex(), (Seat(1) + 1) % 3);
  EXPECT_EQ(game.ActivePlayersInRoom, 2);
  // Device 0's own player and the computer seat are still in play, so the match goes on.
  EXPECT_FALSE(game.FinishWindowActive);
  EXPECT_EQ(Said(0, "Ignoring NextPlayerTurn"), 1);
}

// Puts three of the seat's pawns on their final square and the fourth one
// square short of it, alike on every device.
void ParkOneShortOfHome(OnlineMatchHarness& world, int seat) {
  for (size_t d = 0; d < world.deviceCount(); ++d) {
    InScope(world.device(d), [&] {
      OnlineTurnController& game = *world.device(d).game();
      const MatchState& match = *game.match();
      // A copy of the whole position, in which only this seat's pawns are changed. A second call
      // for another seat therefore keeps what the first one set up.
      BoardPosition pawns = match.position();
      // The path is numbered from 0, so its final square is the length minus one.
      const int last = match.board().pathLength() - 1;
      for (int p = 0; p < Board::kPawnsPerSeat; ++p)
        pawns.Place(match.BoardPawn(seat, p), p < 3 ? last : last - 1);
      game.PlacePawns(pawns);
      // Reads the match again after PlacePawns, to check the record that the game now uses.
      ASSERT_EQ(game.match()->FinishedPawns(seat), 3);
    });
  }
}

// The seat's own player brings its last pawn home with a roll of 1.
void FinishWithAOne(OnlineMatchHarness::Device& device) {
  // Goes past the die and the server's roll, so the value is certain. It relies on
  // ParkOneShortOfHome: with three pawns home, the fourth is the one pawn that a 1 can move.
  InScope(device, [&] { device.moves()->HighlightPawnsToMove(1); });
}

TEST_F(MatchFlowTest, AFinishHeardWhileItsWalkIsReplayedLeavesTheComputerSeatsAlike) {
  Make(2, 2);
  BotScriptFor(7, 0.3f, match.botDiceValues, match.botDelays);
  // The finisher sits just before the computer seats, which take the turn
  // from him.
  const int finisher = Seat(0) == 1 ? 0 : 1;
  const int other = 1 - finisher;
  ASSERT_EQ(Seat(finisher), 1);
  match.first = 1;
  // Just the other human gets a driver; the finisher's one move is made by hand below.
  world.Drive(other, 5);
  Open();
  ParkOneShortOfHome(world, 1);
  // The other device hears the move, the finish and the turn end in one
  // frame, so its replay of the walk is still under way when the finish
  // hands the turn to the computer seat.
  world.device(other).frozen = true;
  FinishWithAOne(world.device(finisher));
  ASSERT_TRUE(world.RunUntil([&] { return Game(finisher).iFinished; }, 5));
  world.Advance(0.5);
  world.device(other).frozen = false;
  ASSERT_TRUE(world.RunUntil([&] { return world.AllFinished(); }, 3600));

  const auto& reference = rec[finisher].turns->turns;
  const auto& turns = rec[other].turns->turns;
  ASSERT_GT(reference.size(), 10u);
  for (size_t t = 0; t < std::min(turns.size(), reference.size()); ++t)
    ASSERT_EQ(turns[t], reference[t]) << "turn " << t << "\n"
                                      << Describe(turns[t]) << "\n"
                                      << Describe(reference[t]);
  // The loop compares just the turns both devices have; this check catches a device that played
  // more or fewer of them.
  EXPECT_EQ(turns.size(), reference.size());
  // His turn moved on once, to the first computer seat, on both devices.
  EXPECT_EQ(reference[1].current, 2);
  EXPECT_EQ(reference[1].finished, std::vector<std::string>{world.device(finisher).playerId()});
  EXPECT_EQ(rec[other].turns->end, rec[finisher].turns->end);
  EXPECT_EQ(rec[other].turns->end.size(), 4u);
  // The script position must agree too. A device that used up one entry more would roll different
  // values for the computer seats from then on.
  EXPECT_EQ(world.device(other).moves()->botCounter, world.device(finisher).moves()->botCounter);
  EXPECT_EQ(Errors(0) + Errors(1), 0);
}

TEST_F(MatchFlowTest, APlayerStoppedBehindAComputerFinishRanksAfterItEverywhere) {
  Make(2, 1);
  match.botDiceValues.assign(100, 1);
  match.botDelays.assign(100, 0.3f);
  // The device in seat 0. The order of the seats matters here: 0 finishes, 1 passes without
  // moving, and the computer in 2 goes home with its scripted 1.
  const int early = Seat(0) == 0 ? 0 : 1;  // finishes first, then watches
  const int last = 1 - early;              // stopped once the computer seat is home
  match.first = 0;
  Open();
  ParkOneShortOfHome(world, 0);
  ParkOneShortOfHome(world, 2);
  FinishWithAOne(world.device(early));
  ASSERT_TRUE(world.RunUntil([&] { return Game(last).currentPlayerIndex() == 1; }, 5));
  // The watcher hears the turn end, the stop and the leave before it has
  // played the computer seat's last move itself.
  world.device(early).frozen = true;
  // The human in seat 1 ends his turn without a move, so the computer gets home before him and he
  // is the one left over.
  InScope(world.device(last), [&] { Game(last).SendFinishTurn(); });
  ASSERT_TRUE(world.RunUntil([&] { return Game(last).FinishWindowActive; }, 10));
  world.Advance(0.5);
  world.device(early).frozen = false;
  ASSERT_TRUE(world.RunUntil([&] { return Game(early).FinishWindowActive; }, 10));

  // These are seat numbers in order of finish. Seat 1 comes last on the watcher too, even though
  // it heard the leave before it had played the computer's final move.
  const std::vector<int> order{0, 2, 1};
  EXPECT_EQ(rec[last].turns->end, order);
  EXPECT_EQ(rec[early].turns->end, order);
}

TEST_F(MatchFlowTest, APrivateMatchStartedShortWaitsOnlyForItsSeats) {
  Make(2, 0, MyGameType::Private);
  world.SetUpMatch(match);
  // Set after SetUpMatch and before the boards open, which is why this test does not use Open. The
  // room asks for four players while two seats are filled, and waiting for four would never end.
  for (size_t d = 0; d < 2; ++d)
    InScope(world.device(d), [] { GameManager::Instance().requiredPlayers = 4; });
  world.OpenMatches();
  EXPECT_TRUE(world.RunUntil(
      [&] {
        return world.device(0).game() && Game(0).AllPlayersReady && world.device(1).game() &&
               Game(1).AllPlayersReady;
      },
      3));
  EXPECT_EQ(Game(0).requiredToStart, 2);
  EXPECT_EQ(Game(0).firstPlacePrize, 1000);  // two seats staked
}

TEST_F(MatchFlowTest, WithNoSeatLeftToPlayTheTurnStaysWhereItIs) {
  Make(1, 1);
  Open();
  OnlineTurnController& game = Game(0);
  // The test does not set who starts, so it takes whichever seat has the turn.
  const int current = game.currentPlayerIndex();
  const int started = Said(0, "SET TURN CALLED");
  // The seat holding the turn leaves, and only one seat still plays.
  InScope(world.device(0), [&] { game.setPlayerDisconnected(current); });
  EXPECT_EQ(game.currentPlayerIndex(), current);
  EXPECT_EQ(Said(0, "SET TURN CALLED"), started);  // no turn starts
}

TEST_F(MatchFlowTest, GreenTurnsTheBoardAndColoursTheSeatsInSeatOrder) {
  Make(1, 3);
  match.colors = {MyGameColor::Green};
  Open();
  OnlineTurnController& game = Game(0);
  EXPECT_FLOAT_EQ(game.ludoBoard->rotation, 180);  // −180 counter-clockwise
  const char* colours[] = {"PawnGreen", "PawnYellow", "PawnBlue", "PawnRed"};
  for (int k = 0; k < 4; ++k) {
    // Goes round the table from the local player's seat. If he sits in seat 3, k = 1 is seat (3 +
    // 1) % 4 = 0, whose pawns must be yellow.
    const auto& seat = game.playerObjects[(game.myIndex + k) % 4];
    for (const auto& pawn : seat->pawns) {
      EXPECT_EQ(pawn->Find("Pawn")->GetComponent<engine::Image>()->picture->name, colours[k]) << k;
      EXPECT_FLOAT_EQ(pawn->WorldRotation(), 0);  // upright on the turned board
    }
  }
  EXPECT_EQ(game.playerObjects[game.myIndex]->homeBaseObject->name(), "HomeBG2");
  // The local player is shown at place 0 of the board, whatever his seat number is.
  EXPECT_EQ(game.playerObjects[game.myIndex]->AvatarObject, game.Players[0]);
}

TEST_F(MatchFlowTest, TwoSeatsSitDiagonally) {
  Make(1, 1);
  Open();
  OnlineTurnController& game = Game(0);
  const auto& other = game.playerObjects[1 - game.myIndex];
  // Place 2 lies across from place 0, where the local player sits. Places 1 and 3 stay empty and
  // are hidden with their dice and pawns.
  EXPECT_EQ(other->AvatarObject, game.Players[2]);
  EXPECT_EQ(other->dice, game.PlayersDices[2]);
  EXPECT_TRUE(game.PlayersDices[2]->activeSelf());
  for (int hidden : {1, 3}) {
    EXPECT_FALSE(game.Players[hidden]->activeSelf());
    EXPECT_FALSE(game.PlayersDices[hidden]->activeSelf());
    for (const auto& pawn : game.PlayersPawns[hidden].objectsArray)
      EXPECT_FALSE(pawn->activeSelf());
  }
  EXPECT_EQ(game.firstPlacePrize, 1000);
  EXPECT_EQ(game.secondPlacePrize, 0);
}

TEST_F(MatchFlowTest, EmojisShowOverTheSendersSeatForThreeSeconds) {
  Make(2, 0);
  Open();
  GiveEmojis(world);
  const std::string idB = world.device(1).playerId();
  auto& bubble = *Game(0).playerObjects[Seat(1)]->ChatbubbleImage;
  Inject(1, Code(EnumRoomEvent::SendChatEmojiMessage), "2;" + idB);
  world.Advance(0.3);
  EXPECT_TRUE(bubble.activeSelf());
  EXPECT_EQ(bubble.child(0).GetComponent<EmojiAnimator>()->emojiIndex, 2);
  EXPECT_EQ(Said(0, ("Received message 2 from " + idB).c_str()), 1);
  // Together with the 0.3 above this passes the three seconds for which a bubble is shown.
  world.Advance(3);
  EXPECT_FALSE(bubble.activeSelf());

  Inject(1, Code(EnumRoomEvent::SendChatEmojiMessage), "1;" + idB);
  world.Advance(0.3);
  // Sent while the emoji is still within its three seconds, so the bubble has closed because of
  // the message and not because its time was up.
  Inject(1, Code(EnumRoomEvent::SendChatMessage), "hello;" + idB);
  world.Advance(0.3);
  EXPECT_FALSE(bubble.activeSelf());
}

// A phrase goes through the room like an emoji: the sender's picker sends
// it, and both boards show it over the sender's seat for three seconds; an
// emoji after it shows its face again.
TEST_F(MatchFlowTest, QuickChatPhrasesShowOverTheSendersSeatOnEveryBoard) {
  Make(2, 0);
  Open();
  GiveEmojis(world);
  auto& theirs = *Game(0).playerObjects[Seat(1)]->ChatbubbleImage;
  // The same sender's bubble on his own board; `theirs` is the one that the other player sees.
  auto& own = *Game(1).playerObjects[Game(1).myIndex]->ChatbubbleImage;
  ChatWindowController* chat = nullptr;
  InScope(world.device(1), [&] {
    // The picker as the app builds it on the board (the harness has none).
    chat = &BuildChatWindow(Game(1).sceneObject(), {305, -590}, own);
  });
  world.Advance(0.1);
  InScope(world.device(1), [&] {
    chat->ToggleActive();
    engine::SceneObject* button = chat->window->FindDescendant("Phrase1");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->GetComponent<engine::Button>()->Press());
  });
  world.Advance(0.3);
  EXPECT_EQ(PhraseShownIn(theirs), "Well played!");
  EXPECT_EQ(PhraseShownIn(own), "Well played!");
  // Child 0 is the emoji face. It shares the bubble with the phrase and has to be hidden while a
  // phrase is shown.
  EXPECT_FALSE(theirs.child(0).activeSelf());
  world.Advance(3);
  EXPECT_FALSE(theirs.activeSelf());
  EXPECT_FALSE(own.activeSelf());

  // A number past the phrases is neither a phrase nor an emoji.
  const std::string idB = world.device(1).playerId();
  // Phrases and emojis share one event code and are told apart by number: phrases start at
  // kQuickChatFirst, which is itself "Good luck!".
  Inject(1, Code(EnumRoomEvent::SendChatEmojiMessage),
         std::to_string(kQuickChatFirst + 99) + ";" + idB);
  world.Advance(0.3);
  EXPECT_FALSE(theirs.activeSelf());
  Inject(1, Code(EnumRoomEvent::SendChatEmojiMessage), std::to_string(kQuickChatFirst) + ";" + idB);
  world.Advance(0.3);
  EXPECT_EQ(PhraseShownIn(theirs), "Good luck!");
  // Sent while the phrase is still up, so the emoji has to clear the text as well as show its own
  // face.
  Inject(1, Code(EnumRoomEvent::SendChatEmojiMessage), "2;" + idB);
  world.Advance(0.3);
  EXPECT_EQ(PhraseShownIn(theirs), "");
  EXPECT_TRUE(theirs.child(0).activeSelf());
  EXPECT_EQ(theirs.child(0).GetComponent<EmojiAnimator>()->emojiIndex, 2);
}

TEST_F(MatchFlowTest, TheRoomOwnersBoardTellsTheRoomItIsUp) {
  Make(2, 0);
  Open();
  // Device 0 owns the room. Its marker reaches the other device once and does not come back to
  // itself.
  EXPECT_EQ(rec[1].events->Count(kGameStartMarkerCode), 1);
  EXPECT_EQ(rec[0].events->Count(kGameStartMarkerCode), 0);
}

TEST_F(MatchFlowTest, TheLocalCoinsFollowTheBalance) {
  Make(1, 1);
  Open();
  // Changes the balance with no match event involved. The label on the panel and the seat's own
  // coin figure must both follow.
  InScope(world.device(0), [] { GameManager::Instance().myPlayerData->AddCoins(250); });
  const int balance = RecordOf(0).GetCoins();
  auto* panel = Game(0).Players[0]->GetComponent<PlayerAvatarController>();
  EXPECT_EQ(panel->Coins->text, FormatCoinLabel(balance));
  EXPECT_EQ(Game(0).playerObjects[Game(0).myIndex]->coins, balance);
}

// Stands in for the store's review dialog. Requests and launches are held until the test calls
// Answer, so a test can look at the state between the two steps.
class FakeReviewPrompt : public platform::IReviewPrompt {
 public:
  explicit FakeReviewPrompt(bool grant) : grant_(grant) {}
  void RequestReview(std::function<void(bool)> ready) override {
    // Holds the callback back instead of calling it here, because the real answer also comes later
    // than the request.
    pending_ = [this, ready] { ready(grant_); };
  }
  void LaunchReview(std::function<void()> done) override {
    ++launches;
    pending_ = done;
  }
  void Answer() {
    // Taken out before it is called: a granted answer can lead straight to LaunchReview, which
    // stores the next callback in pending_ while this one is still running.
    auto answer = std::move(pending_);
    // Does nothing when no request was made, so a test may call Answer without knowing whether the
    // question was asked.
    if (answer) answer();
  }
  int launches = 0;

 private:
  bool grant_;
  std::function<void()> pending_;
};

TEST_F(MatchFlowTest, TheReviewPromptLaunchesOnlyAGrantedFlow) {
  Make(1, 1);
  Open();
  for (bool grant : {true, false}) {
    auto prompt = std::make_shared<FakeReviewPrompt>(grant);
    world.device(0).app().Set<platform::IReviewPrompt>(prompt);
    InScope(world.device(0), [&] { Game(0).ShowAppReviewDialog(); });
    world.Advance(0.2);
    // The first Answer grants or refuses the request; the one after the check ends the flow that a
    // grant has launched.
    prompt->Answer();
    world.Advance(0.2);
    EXPECT_EQ(prompt->launches, grant ? 1 : 0);
    prompt->Answer();
    world.Advance(0.2);
  }
}

struct RatingCase {
  const char* name;
  int matchesPlayed;  // the local counter before this match
  // Counted back from the clock the test sets, so 8 means that the last question was 8 * 24 hours
  // earlier.
  int askedDaysAgo;   // -1: never asked
  bool never;         // the player answered "Never" once
  bool asks;
};

class RatingAfterAWinTest : public MatchFlowTest,
                            public ::testing::WithParamInterface<RatingCase> {};

// The rating question comes with the finish window of a match the local
// player won, when it is due, and never before the match is over.
TEST_P(RatingAfterAWinTest, TheFinishWindowOfAWonMatchAsksWhenDue) {
  const RatingCase& param = GetParam();
  Make(1, 1, MyGameType::VsComputer);
  match.botDiceValues.assign(100, 1);  // the computer seat never leaves its base
  match.botDelays.assign(100, 0.2f);
  match.first = Seat(0);
  engine::AppContext& app = world.device(0).app();
  auto prompt = std::make_shared<FakeReviewPrompt>(true);
  app.Set<platform::IReviewPrompt>(prompt);
  const TickTime now = FromTicks(638'000'000'000'000'000);
  // Sets the clock by hand so that the days since the last question are exact and the stored time
  // can be compared for equality at the end.
  UtcClock::Of(app).Set(now);
  // The preferences are written before the match opens, as they would be left over from earlier
  // matches.
  app.prefs().SetInt(MyPlayerData::GamesPlayedPrefKey, param.matchesPlayed);
  if (param.askedDaysAgo >= 0)
    RatingPrompt::NoteAsked(app.prefs(), now - std::chrono::hours(24 * param.askedDaysAgo));
  if (param.never) RatingPrompt::NoteNever(app.prefs());
  world.Drive(0, 3);
  Open();
  OnlineTurnController& game = Game(0);
  // The wait ends when the window opens or when a review is launched, whichever is first. A launch
  // during play therefore fails at once and not after the match.
  while (!game.FinishWindowActive) {
    ASSERT_TRUE(
        world.RunUntil([&] { return game.FinishWindowActive || prompt->launches > 0; }, 3600));
    ASSERT_EQ(prompt->launches, 0) << "asked while the match was on";
  }
  ASSERT_EQ(game.playersFinished.front()->id, world.device(0).playerId());
  // The question comes some time after the window, so the test waits out that delay with half a
  // second to spare before it answers.
  world.Advance(OnlineTurnController::kRatingPromptDelay + 0.5);
  prompt->Answer();  // the store grants the flow, if one was asked for
  world.Advance(0.5);
  EXPECT_EQ(prompt->launches, param.asks ? 1 : 0);
  const auto asked = RatingPrompt::Read(app.prefs()).lastAsked;
  if (param.asks) {
    ASSERT_TRUE(asked.has_value());
    // Equal to the time set at the start although a whole match has been played since: this clock
    // stays where the test put it.
    EXPECT_EQ(*asked, now);
  }
}

// The pairs stand on either side of a limit: 2 matches are too few and 3 are enough; 2 days are
// too soon and 8 are not. "Never" wins over a match count that would otherwise be enough.
INSTANTIATE_TEST_SUITE_P(Ratings, RatingAfterAWinTest,
                         ::testing::Values(RatingCase{"ThirdMatchNeverAsked", 3, -1, false, true},
                                           RatingCase{"NewPlayer", 2, -1, false, false},
                                           RatingCase{"AskedTwoDaysAgo", 9, 2, false, false},
                                           RatingCase{"AskedEightDaysAgo", 9, 8, false, true},
                                           RatingCase{"SaidNever", 9, -1, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmora::testing
