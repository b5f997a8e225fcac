// readpgn on several threads: files of a wildcard read at once, bzip2
// streams and xz blocks decoded at once, and the index of player names
// kept from one readpgn to the next.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/CommandAbort.h"
#include "results/CPGNFile.h"
#include "results/CPlayerIndex.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"
#include "results/GamePairs.h"
#include "support/ReadpgnSession.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::string;

std::string Game(const std::string& white, const std::string& black,
                 const char* result = "1-0") {
  return "[White \"" + white + "\"][Black \"" + black + "\"][Result \"" +
         result + "\"] " + result + "\n";
}

// count games among `players` engines of the given prefix, one in seven
// without a known result, each with some movetext.
Bytes Games(const std::string& prefix, int count, int players) {
  static const char* const results[] = {"1-0", "0-1",     "1/2-1/2", "1-0",
                                        "0-1", "1/2-1/2", "*"};
  Bytes text;
  for (int g = 0; g < count; g++) {
    const char* result = results[g % 7];
    text += "[Event \"E\"]\n[White \"" + prefix + std::to_string(g % players) +
            "\"]\n[Black \"" + prefix + std::to_string((g * 7 + 3) % players) +
            "\"]\n[Result \"" + result +
            "\"]\n\n1. e4 { d=" + std::to_string(g) + " } e5 2. Nf3 Nc6 " +
            result + "\n\n";
  }
  return text;
}

// One bzip2 stream for every `piece` bytes of text, as pbzip2 writes them.
Bytes Bzip2Streams(const Bytes& text, std::size_t piece) {
  Bytes out;
  for (std::size_t at = 0; at < text.size(); at += piece)
    out += Bzip2(text.substr(at, piece));
  return out;
}

// xz blocks of `block` bytes of text with their sizes in their headers, as
// xz -T writes them.
Bytes XzBlocks(const Bytes& text, uint64_t block) {
  lzma_mt options = lzma_mt();
  options.threads = 2;
  options.block_size = block;
  options.preset = 1;
  options.check = LZMA_CHECK_CRC64;
  lzma_stream s = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_stream_encoder_mt(&s, &options), LZMA_OK);
  Bytes out(lzma_stream_buffer_bound(text.size()), '\0');
  s.next_in = reinterpret_cast<const uint8_t*>(text.data());
  s.avail_in = text.size();
  s.next_out = reinterpret_cast<uint8_t*>(&out[0]);
  s.avail_out = out.size();
  EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(s.total_out);
  lzma_end(&s);
  return out;
}

// The text of a file as CPGNFile decodes it with the threads given, and how
// its input ended.
struct Decoded {
  Bytes text;
  bool damaged;
  uint64_t before;
  bool operator==(const Decoded& o) const {
    return text == o.text && damaged == o.damaged && before == o.before;
  }
};

Decoded Decode(const std::string& path, unsigned threads) {
  CPGNFile file;
  EXPECT_TRUE(file.Open(path, threads));
  Decoded decoded{"", false, 0};
  std::vector<char> buffer(70000);  // not a divisor of any block size
  while (std::size_t got = file.Read(buffer.data(), buffer.size()))
    decoded.text.append(buffer.data(), got);
  decoded.damaged = file.Damaged();
  decoded.before = file.BytesBeforeDamage();
  return decoded;
}

// Pseudo-random letters: text that hardly compresses.
Bytes Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes text;
  for (std::size_t i = 0; i < size; i++) text += char('a' + random() % 26);
  return text;
}

TEST(ThreadedDecoding, StreamsAndBlocksDecodeAsWithOneThread) {
  TempDir dir("elorate_threads_");
  const Bytes text = Games("Engine ", 6000, 40);
  ASSERT_GT(text.size(), 600000u);
  const Bytes bz2 = Bzip2Streams(text, 50000);
  const Bytes xz = XzBlocks(text, 60000);
  // A stream longer than a piece may be, in the middle: its text hardly
  // compresses.
  const Bytes noise = "{" + Noise(2500000, 1) + "}\n";
  const Bytes noisy = Bzip2Streams(text.substr(0, 200000), 40000) +
                      Bzip2(noise) + Bzip2Streams(text.substr(200000), 40000);
  Bytes overwritten = bz2, xzOverwritten = xz;
  for (std::size_t i = 0; i < 40; i++) {
    overwritten[bz2.size() / 2 + i] ^= 0x55;
    xzOverwritten[xz.size() / 2 + i] ^= 0x55;
  }
  // Bytes that look like the start of a stream, inside a stream.
  const std::size_t inside = bz2.size() / 3;
  const Bytes fakeStart =
      bz2.substr(0, inside) + "BZh91AY&SY" + bz2.substr(inside);
  struct Case {
    const char* name;
    Bytes bytes;
    bool damaged;
  };
  for (const Case& c : std::vector<Case>{
           {"streams.bz2", bz2, false},
           {"blocks.xz", xz, false},
           {"noisy.bz2", noisy, false},
           {"cut.bz2", bz2.substr(0, bz2.size() / 2), true},
           {"cut.xz", xz.substr(0, xz.size() / 2), true},
           {"overwritten.bz2", overwritten, true},
           {"overwritten.xz", xzOverwritten, true},
           {"fake-start.bz2", fakeStart, true},
           {"trailing.bz2", bz2 + "trailing", true},
           {"trailing.xz", xz + "trailing", true},
           {"one-stream.bz2", Bzip2(text), false},
       }) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write(c.name, c.bytes);
    const Decoded one = Decode(file, 1);
    EXPECT_EQ(one.damaged, c.damaged);
    if (c.bytes == noisy) {
      EXPECT_EQ(one.text, text.substr(0, 200000) + noise + text.substr(200000));
    } else if (!c.damaged) {
      EXPECT_EQ(one.text, text);
    } else {
      EXPECT_GT(one.before, 0u);
    }
    for (unsigned threads : {2u, 7u}) EXPECT_EQ(Decode(file, threads), one);
  }
}

// Files of every kind, their messages and progress lines among them: a
// directory, an archive, damaged data, a name shared across files, and
// over a thousand games (a progress line) in one file.
TEST(ThreadedWildcard, ReadsAsOneFileAfterTheOther) {
  TempDir dir("elorate_threads_");
  dir.Write("a.pgn", Games("P", 1500, 30));
  dir.Write("b.pgn.gz", Gzip(Games("P", 40, 35) + Game("Q", "P1")));
  const Bytes bz2 = Bzip2Streams(Games("R", 900, 12), 20000);
  dir.Write("c.pgn.bz2", bz2.substr(0, bz2.size() * 2 / 3));
  fs::create_directory(dir.path / "d.pgn");
  dir.Write("e.pgn", Bytes("PK\x03\x04\x14\0\0\0", 8));
  dir.Write("f.pgn.xz", XzBlocks(Games("S", 2600, 50), 30000));
  for (int i = 0; i < 12; i++)
    dir.Write("g" + std::to_string(i) + ".pgn",
              Game("T" + std::to_string(i), "P3", "*") +
                  Game("T" + std::to_string(i), "Q"));
  const std::string pattern = (dir.path / "*.pgn*").string();

  Session one(1);
  const std::string output = one.Run("readpgn", pattern);
  const std::string summary = one.summary, listing = one.Listing();
  EXPECT_NE(output.find("d.pgn\n"), std::string::npos) << output;
  EXPECT_NE(output.find("is damaged after"), std::string::npos) << output;
  EXPECT_NE(output.find("is a zip archive"), std::string::npos) << output;
  EXPECT_NE(summary.find("1000 game(s) loaded"), std::string::npos);
  // The files the games came from, as the report names them: those opened
  // and read, the damaged one included.
  const std::vector<std::string> read = one.rs.GetSourceFiles();
  ASSERT_EQ(16u, read.size());
  EXPECT_EQ("a.pgn", read[0]);
  EXPECT_EQ("c.pgn.bz2", read[2]);
  EXPECT_EQ("f.pgn.xz", read[3]);
  for (unsigned threads : {2u, 7u}) {
    SCOPED_TRACE(threads);
    Session s(threads);
    EXPECT_EQ(s.Run("readpgn", pattern), output);
    EXPECT_EQ(s.summary, summary);
    EXPECT_EQ(s.Listing(), listing);
    EXPECT_EQ(s.rs.GetSourceFiles(), read);
  }
}

// A file that aborts the readpgn (out of memory) in the middle of a
// wildcard: the same abort with any threads, nothing loaded, and the
// names read before it are found again by their numbers.
TEST(ThreadedWildcard, AnAbortInTheMiddleLoadsNothing) {
  TempDir dir("elorate_threads_");
  const std::string before = dir.Write("before.pgn", Game("Old", "Older"));
  dir.Write("a.pgn", Game("New", "Old"));
  const std::string bad = dir.Write("b.xz", XzAskingFor(1536u << 20));
  dir.Write("c.pgn", Games("C", 3000, 20));
  for (unsigned threads : {1u, 2u, 7u}) {
    SCOPED_TRACE(threads);
    Session s(threads);
    s.Run("readpgn", before);
    const std::string listing = s.Listing();
    EXPECT_EQ(s.Run("readpgn", (dir.path / "[abc].*").string()), "");
    EXPECT_EQ(s.aborted, "out of memory reading " + bad +
                             " (its xz dictionary of 1536 MiB is above the "
                             "limit of 128 MiB)");
    EXPECT_EQ(s.Listing(), listing);
    // Alone, the file is decoded with the threads: the same abort.
    s.Run("readpgn", bad);
    EXPECT_EQ(s.aborted, "out of memory reading " + bad +
                             " (its xz dictionary of 1536 MiB is above the "
                             "limit of 128 MiB)");
    // "New" was read before the abort and dropped with it.
    s.Run("readpgn", dir.Write("again.pgn", Game("Older", "New")));
    EXPECT_EQ(s.names, (std::vector<std::string>{"Old", "Older", "New"}));
    ASSERT_EQ(s.rs.GetGames(), 2u);
    EXPECT_EQ(s.rs.GetWhite(1), 1u);
    EXPECT_EQ(s.rs.GetBlack(1), 2u);
  }
}

// The numbers readpgn gives names after the commands that renumber or add
// players: an existing name keeps its current number (the highest when the
// list holds it twice), a new one gets the next.
TEST(PlayerIndex, ReadpgnFindsTheNamesAsTheyAreNow) {
  TempDir dir("elorate_threads_");
  Session s;
  s.Run("readpgn",
        dir.Write("a.pgn", Game("A", "B") + Game("C", "D") + Game("E", "F")));
  s.Run("removeplayer", "0");  // A's game: A and B have none left
  s.Run("pack");
  ASSERT_EQ(s.names, (std::vector<std::string>{"C", "D", "E", "F"}));
  // As many names as before the pack again.
  s.Run("addplayer", "G");
  s.Run("addplayer", "H");
  s.Run("readpgn", dir.Write("b.pgn", Game("F", "A") + Game("D", "C")));
  EXPECT_EQ(s.names,
            (std::vector<std::string>{"C", "D", "E", "F", "G", "H", "A"}));
  EXPECT_EQ(s.rs.GetWhite(2), 3u);
  EXPECT_EQ(s.rs.GetBlack(2), 6u);

  s.Run("connect", "0");  // C and D only
  ASSERT_EQ(s.names, (std::vector<std::string>{"C", "D"}));
  s.Run("addplayer", "C");  // C is now 2 as well
  s.Run("readpgn", dir.Write("c.pgn", Game("A", "C") + Game("D", "E")));
  EXPECT_EQ(s.names, (std::vector<std::string>{"C", "D", "C", "A", "E"}));
  const unsigned g = s.rs.GetGames() - 2;
  EXPECT_EQ(s.rs.GetWhite(g), 3u);
  EXPECT_EQ(s.rs.GetBlack(g), 2u);
  EXPECT_EQ(s.rs.GetWhite(g + 1), 1u);
  EXPECT_EQ(s.rs.GetBlack(g + 1), 4u);

  // An alias's main that no player had is added.
  s.Run("aliases", dir.Write("aliases.csv", "Main,A\n"));
  ASSERT_EQ(s.names.back(), "Main");
  s.Run("readpgn", dir.Write("d.pgn", Game("Main", "A")));
  EXPECT_EQ(s.rs.GetWhite(s.rs.GetGames() - 1), 5u);
  EXPECT_EQ(s.rs.GetBlack(s.rs.GetGames() - 1), 3u);

  s.Run("reset");
  s.Run("readpgn", dir.Write("e.pgn", Game("E", "C")));
  EXPECT_EQ(s.names, (std::vector<std::string>{"E", "C"}));
}

TEST(PlayerIndex, FindsLikeAMapOfNames) {
  std::mt19937 random(7);
  std::vector<std::string> names{"dup", "x", "dup"};
  std::map<std::string, unsigned> expected{{"dup", 2}, {"x", 1}};
  CPlayerIndex index;
  for (int i = 0; i < 200000; i++) {
    // Names of many lengths, most seen again.
    const std::string name = "n" + std::to_string(random() % 60000) +
                             std::string(random() % 20, 'z');
    const auto known = expected.find(name);
    const unsigned want =
        known != expected.end() ? known->second : unsigned(names.size());
    ASSERT_EQ(index.Find(name, names), want) << name;
    expected.emplace(name, want);
    if (i == 100000) {  // renumbered behind its back, then indexed again
      std::swap(names[0], names[1]);
      expected["x"] = 0;
      index.Forget();
    }
  }
  EXPECT_EQ(names.size(), expected.size() + 1);  // "dup" twice
}

}  // namespace

// The games' rounds come through the reading threads: games written as they
// finish are joined by their round, whatever the threads.
TEST(ThreadedWildcard, KeepsTheRoundOfEachGame) {
  TempDir dir("elorate_threads_");
  auto game = [](const char* white, const char* black, const char* round) {
    return std::string("[Round \"") + round + "\"][White \"" + white +
           "\"][Black \"" + black + "\"][Result \"1-0\"] 1-0\n";
  };
  dir.Write("a.pgn", game("A", "B", "1") + game("A", "B", "2") +
                         game("B", "A", "2") + game("B", "A", "1"));
  dir.Write("b.pgn", game("C", "D", "9") + game("D", "C", "9"));
  for (unsigned threads : {1u, 2u}) {
    Session s(threads);
    s.Run("readpgn", (dir.path / "*.pgn").string());
    std::string units;
    for (const CGameUnit& u : FormGameUnits(s.rs))
      units += std::to_string(u.first) + "+" + std::to_string(u.second) + " ";
    EXPECT_EQ(units, "0+3 1+2 4+5 ") << threads << " threads";
  }
}
