/*
 * Start launches a routine that waits and then fills `names`, from which GetRandomName draws a
 * row.
 */
#include "progress/random_name_generator.h"

#include "engine/app_context.h"
#include "engine/log.h"

namespace zelmora {

void RandomNameGenerator::Start() {
  StartRoutine(LoadNames());
}

engine::Routine RandomNameGenerator::LoadNames() {
  co_await engine::WaitSeconds{1.0};
  // The texts are read only now, so they may still be assigned during the wait.
  names = ReadNamesTable(JoinNameLists(csvIndianMale, csvIndianFemale));
}

std::string RandomNameGenerator::GetRandomName() {
  if (names.empty()) {
    engine::LogError("No names loaded for a computer player");
    return {};
  }
  return names[app().random().Range(0, static_cast<int>(names.size()))].name;
}

}  // namespace zelmora
