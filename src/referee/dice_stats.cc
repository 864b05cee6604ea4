/*
 * Counts dice rolls and measures how far they stray from the rule's chances. Record adds each roll
 * to a tally under the mutex; Report copies the tallies, merges them into wider groups and writes
 * the results as JSON. A test runs as a chain: DeviationOf turns a tally into differences and
 * their covariance, Quadratic reduces those to one statistic with its degrees of freedom, and
 * ChiSquarePValue turns that into a probability. Merging adds up the counts, so the same tests
 * serve groups of any width.
 */
#include "referee/dice_stats.h"

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zelmora::referee {
namespace {

// All six counts add up to the number of rolls, so a six-face covariance matrix would be singular
// and could not be inverted.
constexpr int kFaces = 5;  // the sixth face is fixed by the others
using Vector = std::array<double, kFaces>;
using Matrix = std::array<Vector, kFaces>;

// Below this many rolls per group the normal approximation is not trusted.
constexpr int64_t kFewestRolls = 60;

struct Deviation {
  Vector d{};  // observed less expected counts, faces 1 … 5
  Matrix c{};  // their covariance under the rule
};

// Sums expectation and covariance over the regimes, each weighted by the rolls made in it. For 60
// rolls in a regime where each face has chance 1/6, every face expects 10, with variance 60 * (1/6
// - 1/36) = 8.33 and covariance -60/36 = -1.67 between two faces.
Deviation DeviationOf(const DiceTally& t) {
  Deviation out;
  for (int r = 0; r < kDieRegimes; ++r) {
    const FaceChances& p = RegimeFaces(static_cast<DieRegime>(r));
    const double n = static_cast<double>(t.regimes[r]);
    for (int i = 0; i < kFaces; ++i) {
      out.d[i] -= n * p[i];
      for (int j = 0; j < kFaces; ++j) out.c[i][j] += n * ((i == j ? p[i] : 0) - p[i] * p[j]);
    }
  }
  for (int i = 0; i < kFaces; ++i) out.d[i] += static_cast<double>(t.faces[i]);
  return out;
}

// d' C⁻¹ d over the faces whose count can vary (a face no roll could show
// must not have been shown: then the statistic is infinite). Sets `dof`.
double Quadratic(const Deviation& dev, int& dof) {
  std::vector<int> free;
  for (int i = 0; i < kFaces; ++i) {
    // The variance is 0 when there are no rolls or when the regimes used leave the face no chance
    // to vary. Such a face is left out, since its row would make the matrix singular.
    if (dev.c[i][i] > 1e-9)
      free.push_back(i);
    else if (std::abs(dev.d[i]) > 1e-9)
      return INFINITY;
  }
  const int n = static_cast<int>(free.size());
  // The infinite return above leaves `dof` untouched, so callers start it at 0. An empty tally
  // gets 0 here and a statistic of 0.
  dof = n;
  // Gaussian elimination with partial pivoting on [C | d].
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a[i][j] = dev.c[free[i]][free[j]];
    a[i][n] = dev.d[free[i]];
  }
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    // The right-hand side is the last column of each row, so it moves with the swap.
    std::swap(a[col], a[pivot]);
    // A pivot this small means the matrix is singular to working precision; the division below
    // would give meaningless numbers.
    if (std::abs(a[col][col]) < 1e-12) return INFINITY;
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int k = col; k <= n; ++k) a[r][k] -= f * a[col][k];
    }
  }
  std::vector<double> x(n);
  // Back substitution from the last unknown upward. The solution x satisfies C x = d, so d' x is
  // the wanted d' C⁻¹ d without ever forming the inverse.
  for (int i = n - 1; i >= 0; --i) {
    double s = a[i][n];
    for (int k = i + 1; k < n; ++k) s -= a[i][k] * x[k];
    x[i] = s / a[i][i];
  }
  double q = 0;
  for (int i = 0; i < n; ++i) q += dev.d[free[i]] * x[i];
  return q;
}

nlohmann::json TallyJson(const DiceTally& t) {
  nlohmann::json j;
  j["rolls"] = t.rolls;
  j["faces"] = t.faces;
  j["longest_run_without_six"] = t.longestRunWithoutSix;
  return j;
}

nlohmann::json TestJson(const ChiSquare& test) {
  nlohmann::json j;
  // JSON has no infinity and the library would write null, which is what p_value uses for "too few
  // rolls"; the text keeps the two apart.
  j["chi_square"] = std::isfinite(test.statistic) ? nlohmann::json(test.statistic) : "infinite";
  j["degrees_of_freedom"] = test.degreesOfFreedom;
  j["p_value"] = test.pValue ? nlohmann::json(*test.pValue) : nlohmann::json();
  return j;
}

const char* SeatKindName(SeatKind kind) {
  return kind == SeatKind::Human ? "human" : "computer";
}

}  // namespace

void DiceTally::Add(const DiceTally& other) {
  for (int f = 0; f < 6; ++f) faces[f] += other.faces[f];
  for (int r = 0; r < kDieRegimes; ++r) regimes[r] += other.regimes[r];
  rolls += other.rolls;
  // A run belongs to a single die, so merged tallies keep the longer one instead of adding them.
  longestRunWithoutSix = std::max(longestRunWithoutSix, other.longestRunWithoutSix);
}

double ChiSquarePValue(double statistic, int degreesOfFreedom) {
  if (!std::isfinite(statistic)) return 0;
  if (degreesOfFreedom <= 0) return 1;
  // The upper chi-square tail is the regularised upper incomplete gamma function at half of each
  // argument: 2 degrees of freedom and a statistic of 4 give Q(1, 2) = e^-2, about 0.135. Clamping
  // at 0 absorbs the slightly negative values that the subtraction in TestBetween can leave
  // through rounding.
  return boost::math::gamma_q(degreesOfFreedom / 2.0, std::max(statistic, 0.0) / 2.0);
}

ChiSquare TestAgainstRule(const DiceTally& tally) {
  ChiSquare test;
  test.statistic = Quadratic(DeviationOf(tally), test.degreesOfFreedom);
  if (tally.rolls >= kFewestRolls)
    test.pValue = ChiSquarePValue(test.statistic, test.degreesOfFreedom);
  return test;
}

ChiSquare TestBetween(const std::vector<DiceTally>& groups) {
  ChiSquare test;
  DiceTally sum;
  bool enough = groups.size() >= 2;
  for (const DiceTally& g : groups) {
    int dof = 0;
    test.statistic += Quadratic(DeviationOf(g), dof);
    test.degreesOfFreedom += dof;
    sum.Add(g);
    enough = enough && g.rolls >= kFewestRolls;
  }
  int pooled = 0;
  // Taking away the pooled test removes the deviation all groups share. Three groups with five
  // varying faces each leave 15 - 5 = 10 degrees of freedom; a single group leaves a statistic of
  // 0 and no p-value.
  test.statistic -= Quadratic(DeviationOf(sum), pooled);
  test.degreesOfFreedom -= pooled;
  // Infinity less infinity is NaN, which arises when a group and the sum both show an impossible
  // face.
  if (std::isnan(test.statistic)) test.statistic = INFINITY;
  if (enough) test.pValue = ChiSquarePValue(test.statistic, test.degreesOfFreedom);
  return test;
}

void DiceStats::Record(services::RoomKind room, SeatKind seatKind, int seat, DieRegime regime,
                       int value, int runWithoutSix) {
  // An ignored value changes no counter, so the face counts and the regime counts both keep adding
  // up to `rolls`.
  if (value < 1 || value > 6) return;
  std::lock_guard lock(mutex_);
  DiceTally& t = tallies_[{room, seatKind, seat}];
  ++t.faces[value - 1];
  ++t.regimes[static_cast<int>(regime)];
  ++t.rolls;
  t.longestRunWithoutSix = std::max(t.longestRunWithoutSix, runWithoutSix);
}

DiceTally DiceStats::Tally(services::RoomKind room, SeatKind seatKind) const {
  std::lock_guard lock(mutex_);
  DiceTally sum;
  for (const auto& [key, tally] : tallies_)
    if (std::get<0>(key) == room && std::get<1>(key) == seatKind) sum.Add(tally);
  return sum;
}

std::string DiceStats::Report() const {
  std::map<Key, DiceTally> tallies;
  {
    std::lock_guard lock(mutex_);
    // Working on a copy keeps the lock short, so the tests and the JSON building do not hold up
    // Record.
    tallies = tallies_;
  }
  nlohmann::json out;
  out["rule"] = DiceRuleText();
  // Computed on the first report and then kept. These are for display; the tests take their
  // chances per regime.
  static const FaceChances human = StationaryFaces(kOnlineDieRule);
  static const FaceChances computer = StationaryFaces(kScriptDieRule);
  out["predicted"] = {{"human", human}, {"computer", computer}};
  // Per room kind and seat kind, against the rule.
  std::map<std::pair<services::RoomKind, SeatKind>, DiceTally> groups;
  std::map<std::pair<SeatKind, int>, DiceTally> seats;
  std::map<std::pair<SeatKind, services::RoomKind>, DiceTally> kinds;
  for (const auto& [key, tally] : tallies) {
    const auto [room, seatKind, seat] = key;
    groups[{room, seatKind}].Add(tally);
    // The computer seats' shared script, seat −1, is no single seat, so it stays out of the seat
    // comparison but counts in the groups and room kinds.
    if (seat >= 0) seats[{seatKind, seat}].Add(tally);
    kinds[{seatKind, room}].Add(tally);
  }
  out["groups"] = nlohmann::json::array();
  DiceTally all;
  for (const auto& [key, tally] : groups) {
    nlohmann::json g = TallyJson(tally);
    g["room_kind"] = services::ToString(key.first);
    g["seat_kind"] = SeatKindName(key.second);
    g["against_rule"] = TestJson(TestAgainstRule(tally));
    out["groups"].push_back(std::move(g));
    // Each tally went into exactly one group, so this total counts no roll twice.
    all.Add(tally);
  }
  nlohmann::json total = TallyJson(all);
  total["against_rule"] = TestJson(TestAgainstRule(all));
  out["all"] = std::move(total);
  // Between the seats of one kind, and between the room kinds.
  for (SeatKind kind : {SeatKind::Human, SeatKind::Computer}) {
    std::vector<DiceTally> bySeat, byRoom;
    nlohmann::json seatList = nlohmann::json::array(), roomList = nlohmann::json::array();
    for (const auto& [key, tally] : seats) {
      if (key.first != kind) continue;
      bySeat.push_back(tally);
      nlohmann::json s = TallyJson(tally);
      s["seat"] = key.second;
      seatList.push_back(std::move(s));
    }
    for (const auto& [key, tally] : kinds) {
      if (key.first != kind) continue;
      byRoom.push_back(tally);
      nlohmann::json r = TallyJson(tally);
      r["room_kind"] = services::ToString(key.second);
      roomList.push_back(std::move(r));
    }
    // With no matching tallies the entry is still written, with a statistic of 0, a null p-value
    // and an empty list.
    nlohmann::json between = TestJson(TestBetween(bySeat));
    between["seats"] = std::move(seatList);
    out["between_seats"][SeatKindName(kind)] = std::move(between);
    nlohmann::json rooms = TestJson(TestBetween(byRoom));
    rooms["room_kinds"] = std::move(roomList);
    out["between_room_kinds"][SeatKindName(kind)] = std::move(rooms);
  }
  return out.dump();
}

}  // namespace zelmora::referee
