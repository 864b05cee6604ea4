#pragma once
// Person names for computer opponents, read from the two name-list assets
// (Indian male and Indian female given names) one second after start-up.

#include <string>
#include <vector>

#include "core/persistent_singleton.h"
#include "engine/routine.h"
#include "progress/catalog/names_table.h"

namespace zelmora {

class RandomNameGenerator : public PersistentSingleton<RandomNameGenerator> {
 public:
  // Scene data: the texts of the two comma-separated name lists.
  std::string csvIndianMale;
  std::string csvIndianFemale;
  // Empty until loaded.
  std::vector<NamesDB> names;

  // Waits 1 second, then reads both lists as one table (the female list's
  // header line becomes a row) into `names`.
  void Start() override;

  // The name of the row at the device's random integer in [0, number of
  // rows). Before the lists are loaded (or when they hold no row) there is
  // no name to give: logged, empty text.
  std::string GetRandomName();

 private:
  engine::Routine LoadNames();
};

}  // namespace zelmora
