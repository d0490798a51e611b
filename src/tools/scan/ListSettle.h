#pragma once

#include <cstdint>

namespace orvdsc {

// When the list of --list has settled: once a few rounds of queries in a row brought no new
// device. A round is judged when the next one goes out, as the answers to a query arrive
// before the next query: at round N the rounds before it are complete. With 3 quiet rounds
// and nothing to find, the list settles at the 4th round; when devices answer the first round,
// at the 5th.
class ListSettle {
  public:
    static constexpr uint32_t QUIET_ROUNDS = 3;

    explicit ListSettle(uint32_t quietRounds = QUIET_ROUNDS) : needed(quietRounds) {}

    // A round went out; `rowsAdded` counts the rows added to the list since the start. True
    // when the list has settled.
    [[nodiscard]] bool OnRound(uint64_t rowsAdded);

  private:
    uint32_t needed;
    uint32_t quiet = 0;
    uint64_t lastAdded = 0;
    bool started = false;
};

} // namespace orvdsc
