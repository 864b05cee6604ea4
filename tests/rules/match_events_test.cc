/*
 * Checks the translation between match event structs and the payloads that carry them, which hold
 * an integer, text with fields split by semicolons, or nothing. Literal payloads fix the encoded
 * form, round trips show that the decoders read it back, and malformed or random payloads show
 * that bad input ends in a refusal, not a crash. A separate test fixes which event codes are
 * cached.
 */
#include <gtest/gtest.h>

#include <random>

#include "rules/match_events.h"

namespace zelmora {
namespace {

using platform::EventPayload;

TEST(MatchEvents, PayloadsHaveTheirWireForm) {
  EXPECT_EQ(EncodeDiceRoll({6, 2}), EventPayload("6;2"));
  EXPECT_EQ(EncodePawnMove({3, 1, 4}), EventPayload("3;1;4"));
  EXPECT_EQ(EncodeNextPlayerTurn(3), EventPayload(int32_t{3}));  // an integer, not "3"
  EXPECT_NE(EncodeNextPlayerTurn(3), EventPayload("3"));
  EXPECT_EQ(EncodeAddBot({1, 7, "Asha", 1000, "_BOT1"}), EventPayload("1;7;Asha;1000;_BOT1"));
  EXPECT_EQ(EncodeEmoji({12, "A1B2"}), EventPayload("12;A1B2"));
  EXPECT_EQ(EncodeFinishedGame("A1B2"), EventPayload("A1B2"));
  EXPECT_EQ(EncodeReadyToPlay(), EventPayload(int32_t{0}));
  // A typed separator cannot add a field.
  EXPECT_EQ(EncodeChat({"hi;there", "me"}), EventPayload("hi,there;me"));
}

TEST(MatchEvents, RoundTrips) {
  auto roll = DecodeDiceRoll(EncodeDiceRoll({6, 2}));
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->value, 6);
  EXPECT_EQ(roll->seat, 2);
  // The three values differ, so a decoder that mixed up two fields would fail here. The pawn comes
  // first in this payload.
  auto move = DecodePawnMove(EncodePawnMove({3, 1, 4}));
  ASSERT_TRUE(move);
  EXPECT_EQ(move->pawn, 3);
  EXPECT_EQ(move->seat, 1);
  EXPECT_EQ(move->value, 4);
  auto bot = DecodeAddBot(EncodeAddBot({1, 7, "Computer 1", 1000, "_BOT1"}));
  ASSERT_TRUE(bot);
  EXPECT_EQ(bot->slot, 1);
  EXPECT_EQ(bot->id, "_BOT1");
  EXPECT_EQ(bot->name, "Computer 1");
  auto emoji = DecodeEmoji(EncodeEmoji({12, "A1B2"}));
  ASSERT_TRUE(emoji);
  EXPECT_EQ(emoji->emoji, 12);
  EXPECT_EQ(emoji->sender, "A1B2");
  EXPECT_EQ(*DecodeNextPlayerTurn(EncodeNextPlayerTurn(3)), 3);
  EXPECT_EQ(*DecodeFinishedGame(EncodeFinishedGame("A1B2")), "A1B2");
  // Here the seat comes before the pawn, the reverse of a pawn move, so the two decoders cannot
  // share a field order.
  auto remove = DecodePawnRemove(EncodePawnRemove({2, 3}));
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->seat, 2);
  EXPECT_EQ(remove->pawn, 3);
}

TEST(MatchEvents, MalformedPayloadsAreRefusedWithAReason) {
  struct Case {
    const char* what;
    EventPayload payload;
  };
  // A roll needs exactly two plain integers, a value from 1 to 6 and a seat from 0 to 3. The cases
  // step just past each limit or bend the number syntax: a trailing separator makes a third, empty
  // field, and 99999999999 does not fit in 32 bits.
  const Case rolls[] = {
      {"no payload", EventPayload()},
      {"integer", EventPayload(int32_t{6})},
      {"one field", EventPayload("6")},
      {"three fields", EventPayload("6;2;1")},
      {"value 0", EventPayload("0;1")},
      {"value 7", EventPayload("7;1")},
      {"seat 4", EventPayload("6;4")},
      {"negative seat", EventPayload("6;-1")},
      {"spaces", EventPayload(" 6;1")},
      {"plus sign", EventPayload("+6;1")},
      {"empty field", EventPayload(";1")},
      {"overflow", EventPayload("99999999999;1")},
      {"trailing separator", EventPayload("6;1;")},
  };
  for (const Case& c : rolls) {
    auto decoded = DecodeDiceRoll(c.payload);
    EXPECT_FALSE(decoded) << c.what;
    // A refusal must also carry a reason, so a bare failure is not enough.
    EXPECT_FALSE(decoded.error.empty()) << c.what;
  }
  EXPECT_FALSE(DecodePawnMove(EventPayload("4;1;3")));  // no pawn 4
  EXPECT_FALSE(DecodePawnMove(EventPayload("1;1")));
  EXPECT_FALSE(DecodeNextPlayerTurn(EventPayload("3")));  // text, not an integer
  EXPECT_FALSE(DecodeNextPlayerTurn(EventPayload(int32_t{9})));
  EXPECT_FALSE(DecodeAddBot(EventPayload("3;1;x;10;_BOT3")));  // no slot 3
  EXPECT_FALSE(DecodeAddBot(EventPayload("1;1;x;-5;_BOT1")));
  EXPECT_FALSE(DecodeFinishedGame(EventPayload("")));
  EXPECT_FALSE(DecodeFinishedGame(EventPayload(int32_t{1})));
  EXPECT_FALSE(DecodeEmoji(EventPayload("x;me")));
}

TEST(MatchEvents, OnlyRollsMovesTurnEndsAndFinishesAreCached) {
  // Covers the whole range of an 8-bit code. The counter is an int because a uint8_t would wrap
  // from 255 to 0 and the loop would never end.
  for (int code = 0; code < 256; ++code) {
    const bool cached = code == 50 || code == 51 || code == 172 || code == 178;
    EXPECT_EQ(IsCachedEvent(static_cast<uint8_t>(code)), cached) << code;
  }
}

TEST(MatchEvents, RandomPayloadsNeverCrashADecoder) {
  // The fixed seed repeats the same payloads on each run, so a crash can be reproduced.
  std::mt19937 rng(5);
  // Mostly characters that real payloads use, so some strings get past the first checks and reach
  // the number and range checks.
  const std::string alphabet = "0123456789;-_BOTab ";
  for (int i = 0; i < 20000; ++i) {
    EventPayload payload;
    switch (rng() % 3) {
      case 0:
        payload = EventPayload(static_cast<int32_t>(rng()));
        break;
      case 1: {
        std::string text(rng() % 12, ' ');
        for (char& ch : text) ch = alphabet[rng() % alphabet.size()];
        payload = EventPayload(text);
        break;
      }
      // Leaves the payload empty, the third form a decoder has to cope with.
      default:
        break;
    }
    (void)DecodeDiceRoll(payload);
    (void)DecodePawnMove(payload);
    (void)DecodePawnRemove(payload);
    (void)DecodeAddBot(payload);
    (void)DecodeChat(payload);
    (void)DecodeEmoji(payload);
    (void)DecodeNextPlayerTurn(payload);
    (void)DecodeFinishedGame(payload);
  }
}

}  // namespace
}  // namespace zelmora
