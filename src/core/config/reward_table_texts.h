#pragma once
// The reward files' texts, as the build read them from assets/progress/
// (the definitions are generated: reward_table_texts.cc.in).

namespace zelmora {

extern const char* const kFortuneWheelJson;
extern const char* const kDailyRewardsJson;
extern const char* const kCoinStoreJson;

}  // namespace zelmora
