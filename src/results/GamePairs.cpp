#include "results/GamePairs.h"

#include <unordered_map>
#include <unordered_set>

#include "results/CResultSet.h"

namespace {

// The two players of a game, whatever their colours.
uint64_t PlayersKey(uint32_t white, uint32_t black) {
  const uint64_t low = white < black ? white : black;
  const uint64_t high = white < black ? black : white;
  return low << 32 | high;
}

struct SPairingKey {
  uint64_t players;
  uint32_t round;  // NoRound when pairing in order
  bool operator==(const SPairingKey& other) const {
    return players == other.players && round == other.round;
  }
};

struct SPairingKeyHash {
  size_t operator()(const SPairingKey& key) const {
    return std::hash<uint64_t>()(key.players * 0x9E3779B97F4A7C15ull ^
                                 key.round);
  }
};

// Pairs games in order among those of one key: a game takes the earliest
// unpaired game of the other colours waiting under its key. The games
// waiting under a key all have the same colours (two of opposite colours
// would have been paired), so taking the earliest waiting game is the same
// as each game taking the first later one.
class CPairMaker {
 public:
  explicit CPairMaker(std::vector<uint32_t>& partner) : vPartner(partner) {}

  // True when the game was paired with an earlier one.
  bool Offer(const SPairingKey& key, uint32_t game, bool fLowerIsWhite) {
    SWaiting& waiting = mapWaiting[key];
    if (waiting.next == waiting.games.size()) {
      waiting.games.clear();
      waiting.next = 0;
    }
    if (waiting.next < waiting.games.size() &&
        waiting.fLowerIsWhite != fLowerIsWhite) {
      const uint32_t earlier = waiting.games[waiting.next++];
      vPartner[earlier] = game;
      vPartner[game] = earlier;
      return true;
    }
    waiting.fLowerIsWhite = fLowerIsWhite;
    waiting.games.push_back(game);
    return false;
  }

 private:
  struct SWaiting {
    std::vector<uint32_t> games;
    size_t next = 0;  // the games before it are paired
    bool fLowerIsWhite = false;
  };
  std::unordered_map<SPairingKey, SWaiting, SPairingKeyHash> mapWaiting;
  std::vector<uint32_t>& vPartner;
};

}  // namespace

std::vector<CGameUnit> FormGameUnits(const CResultSet& rs) {
  const uint32_t games = rs.GetGames();
  std::vector<uint32_t> partner(games, CGameUnit::NoGame);

  // By round first; the pairs of players who got a pair this way keep
  // those pairs only.
  std::unordered_set<uint64_t> pairedByRound;
  {
    CPairMaker maker(partner);
    for (uint32_t g = 0; g < games; g++) {
      const uint32_t round = rs.GetRound(g);
      if (round == CResultSet::NoRound) continue;
      const uint32_t w = rs.GetWhite(g), b = rs.GetBlack(g);
      if (w == b) continue;
      if (maker.Offer({PlayersKey(w, b), round}, g, w < b))
        pairedByRound.insert(PlayersKey(w, b));
    }
  }
  // The others in the set's order.
  {
    CPairMaker maker(partner);
    for (uint32_t g = 0; g < games; g++) {
      const uint32_t w = rs.GetWhite(g), b = rs.GetBlack(g);
      const uint64_t players = PlayersKey(w, b);
      if (w == b || pairedByRound.count(players)) continue;
      maker.Offer({players, CResultSet::NoRound}, g, w < b);
    }
  }

  std::vector<CGameUnit> units;
  for (uint32_t g = 0; g < games; g++) {
    if (partner[g] == CGameUnit::NoGame)
      units.push_back({g, CGameUnit::NoGame});
    else if (partner[g] > g)
      units.push_back({g, partner[g]});
  }
  return units;
}
