// readpgn on compressed files and on file-name patterns. The compressed
// copies are made here with the compression libraries.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/CommandAbort.h"
#include "results/CPGNFile.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"
#include "support/ReadpgnSession.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::string;

// About 2.5 MB of engine games (several of the reader's blocks), some with
// CR LF line ends and unknown results.
Bytes GeneratedPGN() {
  static const char* const engines[] = {"Alpha", "Beta 2.1", "Gamma 64-bit",
                                        "Delta", "Epsilon",  "Zeta"};
  static const char* const results[] = {"1-0", "0-1", "1/2-1/2", "1/2-1/2",
                                        "*"};
  Bytes text;
  for (int g = 0; g < 1500; g++) {
    const char* eol = g % 7 == 3 ? "\r\n" : "\n";
    const char* result = results[g % 5];
    text += std::string("[Event \"Test ") + std::to_string(g / 100) + "\"]" +
            eol + "[White \"" + engines[g % 6] + "\"]" + eol + "[Black \"" +
            engines[(g / 6 + g + 1) % 6] + "\"]" + eol + "[Result \"" + result +
            "\"]" + eol + "[PlyCount \"80\"]" + eol + eol;
    for (int m = 1; m <= 40; m++)
      text += std::to_string(m) + ". e4 { d=" + std::to_string(g * m % 37) +
              ", pv=Nf3 Nc6 Bb5 a6 } e5 { wv=0." + std::to_string(m) + " }" +
              eol;
    text += std::string(result) + eol + eol;
  }
  return text;
}

Bytes Xz(const Bytes& text) {
  Bytes out(lzma_stream_buffer_bound(text.size()), '\0');
  std::size_t size = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(
                1, LZMA_CHECK_CRC64, nullptr,
                reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                reinterpret_cast<uint8_t*>(&out[0]), &size, out.size()),
            LZMA_OK);
  out.resize(size);
  return out;
}

Bytes Zstd(const Bytes& text) {
  Bytes out(ZSTD_compressBound(text.size()), '\0');
  std::size_t size =
      ZSTD_compress(&out[0], out.size(), text.data(), text.size(), 3);
  EXPECT_FALSE(ZSTD_isError(size));
  out.resize(size);
  return out;
}

struct Format {
  const char* extension;
  Bytes (*compress)(const Bytes&);
};
const Format formats[] = {
    {".gz", Gzip}, {".bz2", Bzip2}, {".xz", Xz}, {".zst", Zstd}};

// The text in three members (streams, frames) cut at arbitrary bytes, as
// parallel compressors write it; zstd's with a skippable frame in front.
Bytes InMembers(const Format& format, const Bytes& text) {
  Bytes out;
  if (format.compress == Zstd)
    out = Bytes("\x50\x2a\x4d\x18\x04\0\0\0skip", 12);
  std::size_t cut1 = text.size() / 3 + 17, cut2 = 2 * text.size() / 3 + 5;
  out += format.compress(text.substr(0, cut1));
  out += format.compress(text.substr(cut1, cut2 - cut1));
  out += format.compress(text.substr(cut2));
  return out;
}

TEST(PGNFilesTest, CompressedCopiesLoadAsThePlainFile) {
  TempDir dir;
  const Bytes text = GeneratedPGN();
  Session plain;
  EXPECT_EQ(plain.Run("readpgn", dir.Write("games.pgn", text)), "");
  const std::string summary = plain.summary, listing = plain.Listing();
  EXPECT_EQ(plain.rs.GetGames(), 1200u);
  for (const Format& format : formats) {
    const Bytes whole = format.compress(text),
                members = InMembers(format, text);
    for (const auto& file :
         {std::make_pair("games.pgn" + std::string(format.extension), whole),
          std::make_pair(std::string("renamed.pgn"), whole),
          std::make_pair(std::string("members"), members)}) {
      SCOPED_TRACE(std::string(format.extension) + " as " + file.first);
      Session s;
      EXPECT_EQ(s.Run("readpgn", dir.Write(file.first, file.second)), "");
      EXPECT_EQ(s.summary, summary);
      EXPECT_EQ(s.Listing(), listing);
    }
  }
}

// The number in "... is damaged after N bytes", or -1 if the line is not
// that message for the file.
long long DamagedAfter(const std::string& output, const std::string& file) {
  const std::string head = "Error: PGN file " + file + " is damaged after ";
  if (output.compare(0, head.size(), head) != 0) return -1;
  std::size_t end = output.find(" bytes\n", head.size());
  if (end == std::string::npos || end + 7 != output.size()) return -1;
  return std::stoll(output.substr(head.size(), end - head.size()));
}

TEST(PGNFilesTest, DamagedDataKeepsTheGamesBeforeIt) {
  TempDir dir;
  const Bytes text = GeneratedPGN();
  Session plain;
  plain.Run("readpgn", dir.Write("games.pgn", text));
  for (const Format& format : formats) {
    SCOPED_TRACE(format.extension);
    const Bytes whole = format.compress(text);
    // Cut short: the games decoded before the cut are those of the plain
    // file, in order, and the summary line still comes.
    {
      const std::string file =
          dir.Write("cut", whole.substr(0, whole.size() * 6 / 10));
      Session s;
      const std::string output = s.Run("readpgn", file);
      long long after = DamagedAfter(output, file);
      EXPECT_GT(after, 0) << output;
      EXPECT_LT(after, (long long)text.size());
      ASSERT_GT(s.rs.GetGames(), 100u);
      ASSERT_LT(s.rs.GetGames(), plain.rs.GetGames());
      for (unsigned i = 0; i < s.rs.GetGames(); i++) {
        ASSERT_EQ(s.names[s.rs.GetWhite(i)], plain.names[plain.rs.GetWhite(i)])
            << i;
        ASSERT_EQ(s.names[s.rs.GetBlack(i)], plain.names[plain.rs.GetBlack(i)])
            << i;
        ASSERT_EQ(s.rs.GetResult(i), plain.rs.GetResult(i)) << i;
      }
      const std::string last = s.summary.substr(s.summary.rfind('\r') + 1);
      EXPECT_EQ(last.substr(0, last.find(',')),
                std::to_string(s.rs.GetGames()) + " game(s) loaded");
    }
    // Bytes overwritten inside, bytes after the last member, a member cut
    // right after its first bytes.
    Bytes overwritten = whole;
    for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 64; i++)
      overwritten[i] = 'x';
    for (const Bytes& bad :
         {overwritten, whole + "trailing text", whole + whole.substr(0, 5)}) {
      const std::string file = dir.Write("bad", bad);
      Session s;
      EXPECT_GE(DamagedAfter(s.Run("readpgn", file), file), 0);
      EXPECT_NE(s.summary.find(" game(s) with unknown result ignored.\n"),
                std::string::npos);
    }
  }
}

TEST(PGNFilesTest, ArchivesAreRefusedByName) {
  TempDir dir;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* format;
  };
  for (const Case& c : std::vector<Case>{
           {"games.zip", Bytes("PK\x03\x04\x14\0\0\0", 8), "zip archive"},
           {"games.pgn", Bytes("PK\x05\x06\0\0\0\0", 8), "zip archive"},
           {"games.7z", Bytes("7z\xbc\xaf\x27\x1c\0\x04", 8), "7z archive"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write(c.name, c.bytes);
    Session s;
    EXPECT_EQ(s.Run("readpgn", file),
              "Error: PGN file " + file + " is a " + c.format +
                  ", which cannot be read: unpack it first\n");
    EXPECT_EQ(s.summary,
              "0 game(s) loaded, 0 game(s) with unknown result ignored.\n");
  }
  // Text that merely starts like a magic number is read as text.
  Session s;
  s.Run("readpgn", dir.Write("short", "PK"));
  EXPECT_EQ(s.summary,
            "0 game(s) loaded, 0 game(s) with unknown result ignored.\n");
}

std::string Game(const std::string& white, const std::string& black) {
  return "[White \"" + white + "\"][Black \"" + black +
         "\"][Result \"1-0\"] 1-0\n";
}

// A zstd frame whose window is 2^windowLog bytes, with one empty block.
Bytes ZstdAskingFor(int windowLog) {
  return Bytes("\x28\xb5\x2f\xfd\0", 5) + char((windowLog - 10) << 3) +
         Bytes("\x01\0\0", 3);
}

// A decoder that would need more memory than its limit is out of memory,
// not damaged, whether the header comes first or after other members; the
// readpgn fails and loads nothing, the games of its earlier files
// included, while the games of earlier commands stay.
TEST(PGNFilesTest, AHeaderAskingTooMuchMemoryAbortsTheReadpgn) {
  TempDir dir;
  const Bytes text = GeneratedPGN();
  const std::string before = dir.Write("before.pgn", Game("Old", "Older"));
  dir.Write("a.pgn", Game("New", "Old"));
  struct Case {
    const char* name;
    Bytes bytes;
    const char* detail;
  };
  for (const Case& c : std::vector<Case>{
           {"b.xz", XzAskingFor(1536u << 20),
            "its xz dictionary of 1536 MiB is above the limit of 128 MiB"},
           {"b.xz", Xz(text) + XzAskingFor(256u << 20),
            "its xz dictionary of 256 MiB is above the limit of 128 MiB"},
           {"b.zst", ZstdAskingFor(31),
            "its zstd window of 2048 MiB is above the limit of 128 MiB"},
           {"b.zst", Zstd(text) + ZstdAskingFor(28),
            "its zstd window of 256 MiB is above the limit of 128 MiB"},
       }) {
    SCOPED_TRACE(c.detail);
    const std::string file = dir.Write(c.name, c.bytes);
    Session s;
    s.Run("readpgn", before);
    const std::string listing = s.Listing();
    EXPECT_EQ(s.Run("readpgn", (dir.path / "[ab].*").string()), "");
    EXPECT_EQ(s.aborted,
              "out of memory reading " + file + " (" + c.detail + ")");
    EXPECT_EQ(s.names, (std::vector<std::string>{"Old", "Older"}));
    EXPECT_EQ(s.rs.GetPlayers(), 2u);
    EXPECT_EQ(s.Listing(), listing);
    fs::remove(file);
  }
  // Within the limits the same headers are read.
  for (const Bytes& bytes :
       {Xz(text) + XzAskingFor(64u << 20), Zstd(text) + ZstdAskingFor(27)}) {
    Session s;
    const std::string output = s.Run("readpgn", dir.Write("within", bytes));
    EXPECT_EQ(s.aborted, "");
    EXPECT_EQ(output.find("out of memory"), std::string::npos) << output;
    EXPECT_EQ(s.rs.GetGames(), 1200u);
  }
}

TEST(PGNFilesTest, AnAbandonedCompressedFileStopsItsReader) {
  TempDir dir;
  const std::string file = dir.Write("games.zst", Zstd(GeneratedPGN()));
  for (int i = 0; i < 20; i++) {
    CPGNFile input;
    ASSERT_TRUE(input.Open(file));
    char buffer[100];
    ASSERT_EQ(input.Read(buffer, sizeof buffer), sizeof buffer);
    EXPECT_EQ(std::string(buffer, 7), "[Event ");
  }  // the reader thread, blocked on full blocks, is stopped and joined
}

TEST(PGNFilesTest, APatternReadsEachMatchInOrder) {
  TempDir dir;
  dir.Write("b.pgn", Game("B", "C"));
  dir.Write("a.pgn", Game("A", "B") + Game("A", "C"));
  dir.Write("c.pgn.gz", Gzip(Game("C", "D")));
  dir.Write("notes.txt", Game("X", "Y"));
  fs::create_directory(dir.path / "d.pgn");
  const std::string folder = dir.path.string() + "/";

  // The same as one readpgn per file, in byte order of the names.
  Session one;
  std::string outputs, summaries;
  for (const char* name : {"a.pgn", "b.pgn", "c.pgn.gz", "d.pgn"}) {
    outputs += one.Run("readpgn", folder + name);
    summaries += one.summary;
  }
  Session s;
  EXPECT_EQ(s.Run("readpgn", folder + "*.pgn*"), outputs);
  EXPECT_EQ(s.summary, summaries);
  EXPECT_EQ(s.Listing(), one.Listing());
  EXPECT_EQ(outputs, "Error: could not open PGN file: " + folder + "d.pgn\n");

  // "?" and "[...]" are wildcards too, and blanks before a redirection go.
  Session q;
  q.Run("readpgn", folder + "[ab].pg? \t");
  EXPECT_EQ(q.rs.GetGames(), 3u);

  // Nothing matches: the name is not found.
  Session none;
  EXPECT_EQ(none.Run("readpgn", folder + "*.cbv"),
            "Error: could not open PGN file: " + folder + "*.cbv\n");
  EXPECT_EQ(none.summary,
            "0 game(s) loaded, 0 game(s) with unknown result ignored.\n");

  // A file whose name holds wildcards is read as it is.
  dir.Write("*.pgn", Game("Star", "Z"));
  Session literal;
  EXPECT_EQ(literal.Run("readpgn", folder + "*.pgn"), "");
  EXPECT_EQ(literal.names, (std::vector<std::string>{"Star", "Z"}));
}

}  // namespace
