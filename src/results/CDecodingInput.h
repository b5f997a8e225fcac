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
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "results/CPGNInput.h"

// One compressed format's decoder, fed the file's bytes in pieces.
class CDecoder {
 public:
  enum class Status { Going, Finished, Damaged };
  virtual ~CDecoder() = default;
  // Decodes from [in, in + inSize) into [out, out + outSize) and tells how
  // much of each it used. inputEnded: no byte follows the given ones.
  // Finished once the input has ended exactly after a complete member
  // (stream, frame); Damaged when the data is wrong or cut short.
  virtual Status Decode(const unsigned char* in, std::size_t inSize,
                        std::size_t& used, unsigned char* out,
                        std::size_t outSize, std::size_t& made,
                        bool inputEnded) = 0;

  static std::unique_ptr<CDecoder> Gzip();
  static std::unique_ptr<CDecoder> Bzip2();
  static std::unique_ptr<CDecoder> Xz();
  static std::unique_ptr<CDecoder> Zstd();
};

class CDecodingInput : public CPGNInput {
 public:
  enum { BlockSize = 1 << 20, Blocks = 4, InputSize = 1 << 18 };

  // Decodes the open file descriptor (not closed here), whose first bytes
  // were already read into head.
  CDecodingInput(int descriptor, std::vector<unsigned char> head,
                 std::unique_ptr<CDecoder> decoder);
  ~CDecodingInput() override;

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

  std::thread Reader;

  void Decode();
  bool TakeFreeBlock(Block& block);
  void Deliver(Block& block, bool last);
};

#endif
