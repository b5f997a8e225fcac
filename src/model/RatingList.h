// The tables of a rating list, computed apart from their printing: one row
// per listed player, each player's record against every opponent, and the
// likelihoods of superiority among a range of the rating order. Ratings in
// the rows are displayed ratings (model rating times the scale plus the
// offset); numbers keep their full precision.
#ifndef ELORATE_RATINGLIST_H
#define ELORATE_RATINGLIST_H

#include <set>
#include <string>
#include <vector>

class CCondensedResults;
class CMatrix;
class CResultSet;

// What a list shows: the games, the model's ratings, the half-widths of the
// intervals last computed, and how ratings are displayed.
struct CRatingListSource {
  const CResultSet& ResultSet;         // real games, for the statistics
  const CCondensedResults& Condensed;  // the games the model was fitted on
  const std::vector<double>& velo;     // model ratings
  const std::vector<std::string>& vName;
  const std::vector<double>& vLower;  // model scale, down to the bound
  const std::vector<double>& vUpper;  // model scale, up to the bound
  double EloScale;
  double EloOffset;

  double Displayed(int player) const {
    return velo[size_t(player)] * EloScale + EloOffset;
  }
};

// Sorts player numbers by decreasing rating, starting from the order given
// (players of equal rating keep no defined order). A rating that is not a
// number sorts after every other.
void SortByRating(std::vector<int>& vOrder, const std::vector<double>& velo);

// The count highest rated of the players, strongest first; equal ratings
// by increasing player number, a rating that is not a number last.
std::vector<int> StrongestPlayers(std::vector<int> vPlayer,
                                  const std::vector<double>& velo,
                                  size_t count);

// One group of players connected by games, as the groups command lists it.
struct CGroupRow {
  int Group;  // its number, 1 for the largest
  int Players;
  int Games;  // real games
  int Anchors;
  std::vector<std::string> vStrongest;  // names, the strongest first
};

// Which players the rating list shows, and how it ranks them.
struct CRatingFilter {
  int MinGames = 1;             // fewer real games: left out
  std::set<std::string> Names;  // when not empty, only these players
  bool fFullRank = false;       // rank by position among all players
};

// One line of the rating list. Games, points and counts are of real games.
struct CRatingRow {
  int Rank;  // position in the full order, or line number
  int Player;
  std::string Name;
  double Elo;    // displayed rating
  double Diff;   // Elo minus the previous line's; 0 on the first
  double Plus;   // displayed distance up to the interval's bound
  double Minus;  // displayed distance down to it
  float Games;
  double Points;     // a draw counts half
  double Opponents;  // displayed mean rating of the opponents
  float Drawn;
  double Won;
  double Lost;

  // Fractions of the games, between 0 and 1.
  double Score() const { return Points / Games; }
  double DrawRate() const { return Drawn / double(Games); }
  double WinRate() const { return Won / Games; }
};

// The players of vOrder that pass the filter, in that order.
std::vector<CRatingRow> RatingRows(const CRatingListSource& source,
                                   const std::vector<int>& vOrder,
                                   const CRatingFilter& filter);

// A player's real games against one opponent.
struct COpponentRecord {
  int Opponent;
  std::string Name;
  double Elo;  // the opponent's displayed rating
  float Games;
  double Points;  // the player's points against him
};

// One player of the detailed list, his opponents by decreasing rating.
struct CPlayerRecord {
  int Rank;  // position in the order, from 1
  int Player;
  std::string Name;
  double Elo;  // displayed rating
  float Games;
  double Points;
  std::vector<COpponentRecord> vOpponent;
};

// Every player of vOrder, in that order.
std::vector<CPlayerRecord> PlayerRecords(const CRatingListSource& source,
                                         const std::vector<int>& vOrder);

// Likelihoods of superiority among the players at positions First to
// First + Count - 1 of a rating order, both as rows and as columns. The
// values are read from the model's matrix, which must outlive the table.
struct CSuperiorityTable {
  const CMatrix& mLOS;
  int First;
  std::vector<int> vPlayer;  // rows and columns, in rating order

  int GetSize() const { return int(vPlayer.size()); }
  // Probability that the player of row r is stronger than the player of
  // column c; 0 on the diagonal.
  double At(int r, int c) const;
};

// The range of a likelihood matrix: a first position below 0 starts at 0,
// a range beyond the last player ends there, and an empty range covers
// every player.
CSuperiorityTable SuperiorityTable(const CMatrix& mLOS,
                                   const std::vector<int>& vOrder, int first,
                                   int count);

#endif
