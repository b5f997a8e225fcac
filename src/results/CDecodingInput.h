// Decoding a compressed file while the tokenizer reads it: a reader thread
// reads the file, decodes it into a few blocks of fixed size and hands the
// full blocks over in order, so that decoding and tokenizing overlap and
// memory stays bounded whatever the file's size.
#ifndef ELORATE_CDECODINGINPUT_H
#define ELORATE_CDECODINGINPUT_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "results/CPGNInput.h"

// Decoding a file ran out of memory: the memory it needs could not be
// allocated, or is more than a decoder may take (a header can ask for
// gigabytes). The detail says which, when known.
class CDecoderOutOfMemory : public std::bad_alloc {
 public:
  explicit CDecoderOutOfMemory(std::string detail)
      : Detail(std::move(detail)) {}
  const char* what() const noexcept override {
    return "out of memory decoding";
  }
  // E.g. "its xz dictionary of 1536 MiB is above the limit of 128 MiB";
  // empty when the memory merely could not be allocated.
  const std::string& GetDetail() const { return Detail; }

 private:
  std::string Detail;
};

// One compressed format's decoder, fed the file's bytes in pieces.
class CDecoder {
 public:
  // The dictionary (xz) or window (zstd) a decoder may allocate, whatever
  // the file's header asks for: the most that zstd accepts by default,
  // twice the largest that xz's presets use.
  static constexpr uint64_t MaxWindow = uint64_t(128) << 20;

  enum class Status { Going, Finished, Damaged, OutOfMemory };
  virtual ~CDecoder() = default;
  // Decodes from [in, in + inSize) into [out, out + outSize) and tells how
  // much of each it used. inputEnded: no byte follows the given ones.
  // Finished once the input has ended exactly after a complete member
  // (stream, frame); Damaged when the data is wrong or cut short;
  // OutOfMemory when the decoder cannot get the memory it needs.
  virtual Status Decode(const unsigned char* in, std::size_t inSize,
                        std::size_t& used, unsigned char* out,
                        std::size_t outSize, std::size_t& made,
                        bool inputEnded) = 0;
  // After OutOfMemory: the detail of CDecoderOutOfMemory.
  virtual std::string MemoryDetail() const { return ""; }

  // The bzip2 streams and xz blocks of a file (as parallel compressors
  // write them) are decoded by up to `threads` threads, the text made in
  // order; one stream or block is decoded as with one thread.
  static std::unique_ptr<CDecoder> Gzip();
  static std::unique_ptr<CDecoder> Bzip2(unsigned threads = 1);
  static std::unique_ptr<CDecoder> Xz(unsigned threads = 1);
  static std::unique_ptr<CDecoder> Zstd();
};

class CDecodingInput : public CPGNInput {
 public:
  enum { BlockSize = 1 << 20, Blocks = 4, InputSize = 1 << 18 };

  // Decodes the open file descriptor (not closed here), whose first bytes
  // were already read into head. Throws std::bad_alloc when the blocks or
  // the reader thread cannot be had.
  CDecodingInput(int descriptor, std::vector<unsigned char> head,
                 std::unique_ptr<CDecoder> decoder);
  ~CDecodingInput() override;

  // Throws what the reader thread ran into: CDecoderOutOfMemory when the
  // decoder ran out of memory, std::bad_alloc and the like as thrown there.
  std::size_t Read(char* buffer, std::size_t room) override;

  // Valid once Read has returned 0.
  bool ReadFailed() const { return fReadFailed; }
  bool Damaged() const { return fDamaged; }
  uint64_t BytesBeforeDamage() const { return Decoded; }

 private:
  struct Block {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
  };

  int Descriptor;
  std::vector<unsigned char> Head;
  std::unique_ptr<CDecoder> pDecoder;

  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<Block> Free;    // blocks for the reader thread to fill
  std::deque<Block> Filled;  // decoded blocks, in order
  bool fFinished = false;    // the reader thread has delivered its last block
  bool fStopping = false;    // the reading side has gone away

  Block Current;  // the block being read
  std::size_t CurrentRead = 0;

  // Written by the reader thread before fFinished, read after it.
  bool fReadFailed = false;
  bool fDamaged = false;
  uint64_t Decoded = 0;
  // What ended the reader thread instead, given to the reading side.
  std::exception_ptr Failure;

  std::thread Reader;

  void Decode();
  void DecodeBlocks();
  bool TakeFreeBlock(Block& block);
  void Deliver(Block& block, bool last);
};

#endif
