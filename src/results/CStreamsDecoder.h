// Decoding a bzip2 file of several streams (as parallel compressors write
// it) on several threads. The file is cut where a stream seems to start,
// each piece is decoded on its own, and the text of the pieces is made in
// order. A piece is taken only when it decodes to the end of a stream
// exactly at its end, which makes its text the one a single decoder makes
// there; from the first piece that does not (damage, or a cut where no
// stream started), and for a stream too long to be a piece, one decoder
// decodes the rest of the file, as with one thread.
#ifndef ELORATE_CSTREAMSDECODER_H
#define ELORATE_CSTREAMSDECODER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "results/CDecodingInput.h"

class CStreamsDecoder : public CDecoder {
 public:
  // Compressed bytes a piece may hold: more than any stream of 900 kB of
  // text takes, which is the most that one bzip2 stream of a parallel
  // compressor holds.
  enum { MaxPiece = 1 << 20, MaxThreads = 64 };

  explicit CStreamsDecoder(unsigned threads);
  ~CStreamsDecoder() override;

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override;
  std::string MemoryDetail() const override;

 private:
  struct Piece {
    std::vector<unsigned char> Input;
    std::vector<unsigned char> Output;
    Status Result = Status::Going;  // Going until decoded
    std::size_t OutputRead = 0;
  };

  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::shared_ptr<Piece>> vPiece;    // in order of the file
  std::deque<std::shared_ptr<Piece>> vWaiting;  // not yet decoding
  bool fStopping = false;
  std::vector<std::thread> vWorker;
  const std::size_t MaxPieces;

  std::vector<unsigned char> Pending;  // the piece being cut
  std::size_t Scanned = 0;             // of Pending, for a stream's start

  // The decoder of the rest of the file, once there is one, and the bytes
  // that it must be given before the input.
  std::unique_ptr<CDecoder> pRest;
  std::vector<unsigned char> Backlog;
  std::size_t BacklogUsed = 0;

  void Work();
  void DecodePiece(Piece& piece);
  void Dispatch(std::vector<unsigned char> input);
  std::size_t TakeInput(const unsigned char* in, std::size_t inSize,
                        bool inputEnded);
  std::size_t CopyOutput(unsigned char* out, std::size_t outSize);
  void DecodeRestFromHere();
  Status DecodeRest(const unsigned char* in, std::size_t inSize,
                    std::size_t& used, unsigned char* out, std::size_t outSize,
                    std::size_t& made, bool inputEnded);
};

#endif
