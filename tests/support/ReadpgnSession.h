// What the tests of readpgn share: a scratch folder for their files, a
// result-set interface whose readpgn messages are caught, gzip and bzip2
// copies of a text, and the start of an xz stream that asks for a
// dictionary too large to allocate.
#ifndef ELORATE_TESTS_READPGNSESSION_H
#define ELORATE_TESTS_READPGNSESSION_H

#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/CommandAbort.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"

// A fresh folder for one test's files, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "elorate_files_")
      : path(std::filesystem::temp_directory_path() /
             (prefix + std::to_string(std::random_device()()))) {
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = (path / name).string();
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  const std::filesystem::path path;
};

// A result-set interface with its thread setting, whose readpgn summary
// lines (standard error) and aborts are caught.
struct Session {
  CResultSet rs;
  std::vector<std::string> names;
  CResultSetCUI cui{rs, names};
  std::string summary;  // what readpgn wrote on standard error
  std::string aborted;  // why the command aborted, if it did

  explicit Session(unsigned threads = 1) { cui.SetThreads(threads); }
  std::string Run(const std::string& command,
                  const std::string& parameters = "") {
    std::istringstream in;
    std::ostringstream out;
    aborted.clear();
    testing::internal::CaptureStderr();
    try {
      cui.ProcessCommand(command.c_str(), parameters.c_str(), in, out);
    } catch (const CCommandAbort& abort) {
      aborted = abort.what();
    }
    summary = testing::internal::GetCapturedStderr();
    return out.str();
  }
  // The players and results listings: what a user sees of the loaded games.
  std::string Listing() { return Run("players") + Run("results"); }
};

inline std::string Gzip(const std::string& text) {
  z_stream s{};
  deflateInit2(&s, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, uLong(text.size())), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = uInt(text.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// One bzip2 stream.
inline std::string Bzip2(const std::string& text) {
  std::string out(text.size() + text.size() / 100 + 600, '\0');
  unsigned size = unsigned(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(&out[0], &size,
                                     const_cast<char*>(text.data()),
                                     unsigned(text.size()), 1, 0, 0),
            BZ_OK);
  out.resize(size);
  return out;
}

// The start of an xz stream whose block needs a dictionary of that size:
// the decoder has to allocate it before any data.
inline std::string XzAskingFor(uint32_t dictionary) {
  lzma_stream_flags flags{};
  flags.check = LZMA_CHECK_CRC32;
  uint8_t streamHeader[LZMA_STREAM_HEADER_SIZE];
  EXPECT_EQ(lzma_stream_header_encode(&flags, streamHeader), LZMA_OK);
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 0);
  options.dict_size = dictionary;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options},
                           {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_block block{};
  block.check = LZMA_CHECK_CRC32;
  block.filters = filters;
  block.compressed_size = LZMA_VLI_UNKNOWN;
  block.uncompressed_size = LZMA_VLI_UNKNOWN;
  EXPECT_EQ(lzma_block_header_size(&block), LZMA_OK);
  std::string blockHeader(block.header_size, '\0');
  EXPECT_EQ(lzma_block_header_encode(&block, reinterpret_cast<uint8_t*>(
                                                 &blockHeader[0])),
            LZMA_OK);
  return std::string(reinterpret_cast<char*>(streamHeader),
                     sizeof streamHeader) +
         blockHeader + std::string(64, '\0');
}

#endif
