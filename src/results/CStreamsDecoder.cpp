#include "results/CStreamsDecoder.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {
// A stream's header and its first block's header, byte-aligned: "BZh",
// the block size digit, then the block magic. (An empty stream has no
// block and is left inside the piece before it.)
bool StartsStream(const unsigned char* p) {
  return p[0] == 'B' && p[1] == 'Z' && p[2] == 'h' && p[3] >= '1' &&
         p[3] <= '9' && std::memcmp(p + 4, "1AY&SY", 6) == 0;
}
constexpr std::size_t HeaderSize = 10;
// Input taken at a time, so that pieces are cut as the input comes.
constexpr std::size_t InputStep = 1 << 16;
}  // namespace

// A piece in flight holds its compressed bytes (at most MaxPiece) and its
// text (a few MiB at most for the streams of 900 kB): with at most
// MaxThreads threads, twice as many pieces stay well within a GiB.
CStreamsDecoder::CStreamsDecoder(unsigned threads)
    : MaxPieces(2 * std::size_t(std::min(threads, unsigned(MaxThreads)))) {
  // A thread the system refuses leaves its share to those started; with
  // none, one decoder decodes the whole file.
  try {
    for (std::size_t i = 0; i < MaxPieces / 2; i++)
      vWorker.emplace_back(&CStreamsDecoder::Work, this);
  } catch (const std::system_error&) {
  }
  if (vWorker.empty()) pRest = CDecoder::Bzip2();
}

CStreamsDecoder::~CStreamsDecoder() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    fStopping = true;
  }
  Changed.notify_all();
  for (std::thread& worker : vWorker) worker.join();
}

void CStreamsDecoder::Work() {
  for (;;) {
    std::shared_ptr<Piece> piece;
    {
      std::unique_lock<std::mutex> guard(Lock);
      Changed.wait(guard, [&] { return fStopping || !vWaiting.empty(); });
      if (fStopping) return;
      piece = vWaiting.front();
      vWaiting.pop_front();
    }
    DecodePiece(*piece);
    Changed.notify_all();
  }
}

// The piece's text, and whether it ends exactly after a complete stream.
// Running out of memory here only makes the piece fail: the decoder of the
// rest then meets whatever one decoder meets there.
void CStreamsDecoder::DecodePiece(Piece& piece) {
  Status status = Status::OutOfMemory;
  std::vector<unsigned char> output;
  try {
    std::unique_ptr<CDecoder> decoder = CDecoder::Bzip2();
    output.resize(std::max<std::size_t>(4 * piece.Input.size(), 1 << 16));
    std::size_t inputUsed = 0, size = 0;
    status = Status::Going;
    while (status == Status::Going) {
      if (size == output.size()) output.resize(2 * output.size());
      std::size_t used = 0, made = 0;
      status = decoder->Decode(piece.Input.data() + inputUsed,
                               piece.Input.size() - inputUsed, used,
                               output.data() + size, output.size() - size, made,
                               true);
      inputUsed += used;
      size += made;
      if (status == Status::Going && used == 0 && made == 0)
        status = Status::Damaged;
    }
    output.resize(size);
  } catch (const std::bad_alloc&) {
    status = Status::OutOfMemory;
  }
  std::lock_guard<std::mutex> guard(Lock);
  piece.Output.swap(output);
  piece.Result = status;
}

void CStreamsDecoder::Dispatch(std::vector<unsigned char> input) {
  auto piece = std::make_shared<Piece>();
  piece->Input.swap(input);
  {
    std::lock_guard<std::mutex> guard(Lock);
    vPiece.push_back(piece);
    vWaiting.push_back(piece);
  }
  Changed.notify_all();
}

// Takes input into pieces while few enough are in flight; returns how
// many bytes it took.
std::size_t CStreamsDecoder::TakeInput(const unsigned char* in,
                                       std::size_t inSize, bool inputEnded) {
  std::size_t taken = 0;
  for (;;) {
    bool full, none;
    {
      std::lock_guard<std::mutex> guard(Lock);
      full = vPiece.size() >= MaxPieces;
      none = vPiece.empty();
    }
    if (Pending.size() > MaxPiece) {
      // A stream too long for a piece: decoded by one decoder once the
      // pieces before it are given out.
      if (none) DecodeRestFromHere();
      return taken;
    }
    if (taken == inSize) {
      if (inputEnded && !Pending.empty()) {
        Dispatch(std::move(Pending));
        Pending.clear();
        Scanned = 0;
      }
      return taken;
    }
    if (full) return taken;
    const std::size_t step = std::min(InputStep, inSize - taken);
    Pending.insert(Pending.end(), in + taken, in + taken + step);
    taken += step;
    // Cut before every stream that starts after the piece's first byte.
    for (std::size_t i = std::max<std::size_t>(Scanned, 1);
         i + HeaderSize <= Pending.size(); i++) {
      if (!StartsStream(Pending.data() + i)) continue;
      Dispatch(std::vector<unsigned char>(Pending.begin(),
                                          Pending.begin() + long(i)));
      Pending.erase(Pending.begin(), Pending.begin() + long(i));
      i = 0;
    }
    Scanned =
        Pending.size() >= HeaderSize ? Pending.size() - HeaderSize + 1 : 0;
  }
}

// Gives out the text of the decoded pieces in order, up to the first one
// that did not end with a stream: the rest is decoded from its start.
std::size_t CStreamsDecoder::CopyOutput(unsigned char* out,
                                        std::size_t outSize) {
  std::size_t copied = 0;
  std::unique_lock<std::mutex> guard(Lock);
  while (!vPiece.empty() && copied < outSize) {
    Piece& head = *vPiece.front();
    if (head.Result == Status::Going) break;
    if (head.Result != Status::Finished) {
      guard.unlock();
      DecodeRestFromHere();
      return copied;
    }
    const std::size_t count =
        std::min(outSize - copied, head.Output.size() - head.OutputRead);
    std::memcpy(out + copied, head.Output.data() + head.OutputRead, count);
    copied += count;
    head.OutputRead += count;
    if (head.OutputRead == head.Output.size()) vPiece.pop_front();
  }
  return copied;
}

// From the first piece not given out: its bytes, those after it and the
// rest of the input go to one decoder.
void CStreamsDecoder::DecodeRestFromHere() {
  std::deque<std::shared_ptr<Piece>> pieces;
  {
    std::lock_guard<std::mutex> guard(Lock);
    pieces.swap(vPiece);
    vWaiting.clear();
  }
  std::vector<unsigned char> backlog;
  for (const std::shared_ptr<Piece>& piece : pieces)
    backlog.insert(backlog.end(), piece->Input.begin(), piece->Input.end());
  backlog.insert(backlog.end(), Pending.begin(), Pending.end());
  Pending.clear();
  pRest = CDecoder::Bzip2();
  Backlog.swap(backlog);
  BacklogUsed = 0;
}

CDecoder::Status CStreamsDecoder::DecodeRest(
    const unsigned char* in, std::size_t inSize, std::size_t& used,
    unsigned char* out, std::size_t outSize, std::size_t& made,
    bool inputEnded) {
  if (BacklogUsed == Backlog.size())
    return pRest->Decode(in, inSize, used, out, outSize, made, inputEnded);
  std::size_t backlogUsed = 0;
  const Status status =
      pRest->Decode(Backlog.data() + BacklogUsed, Backlog.size() - BacklogUsed,
                    backlogUsed, out, outSize, made, inputEnded && inSize == 0);
  BacklogUsed += backlogUsed;
  used = 0;
  if (BacklogUsed == Backlog.size()) {
    std::vector<unsigned char>().swap(Backlog);
    BacklogUsed = 0;
  }
  return status;
}

CDecoder::Status CStreamsDecoder::Decode(const unsigned char* in,
                                         std::size_t inSize, std::size_t& used,
                                         unsigned char* out,
                                         std::size_t outSize, std::size_t& made,
                                         bool inputEnded) {
  used = 0;
  made = 0;
  for (;;) {
    if (pRest) {
      std::size_t restUsed = 0, restMade = 0;
      const Status status =
          DecodeRest(in + used, inSize - used, restUsed, out + made,
                     outSize - made, restMade, inputEnded);
      used += restUsed;
      made += restMade;
      return status;
    }
    made += CopyOutput(out + made, outSize - made);
    if (pRest) continue;
    used += TakeInput(in + used, inSize - used, inputEnded);
    if (pRest) continue;
    {
      std::unique_lock<std::mutex> guard(Lock);
      const bool allTaken = used == inSize && Pending.empty();
      if (vPiece.empty() && allTaken && inputEnded) return Status::Finished;
      if (made > 0 || used > 0 || made == outSize) return Status::Going;
      if (used == inSize && !inputEnded) return Status::Going;
      // Nothing could move: the first piece is still being decoded.
      Changed.wait(guard, [&] {
        return vPiece.empty() || vPiece.front()->Result != Status::Going;
      });
    }
  }
}

std::string CStreamsDecoder::MemoryDetail() const { return ""; }
