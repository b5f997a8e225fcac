// The four decoders. Each reads every member (gzip), stream (bzip2, xz) or
// frame (zstd) up to the end of the file: parallel compressors write many.
// The input is finished only when it ends exactly after a complete member;
// data that ends inside one, or bytes after the last one that do not start
// another, are damage. Memory that a decoder cannot allocate, or that is
// above its limit, is no damage: it is reported as such.
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "results/CDecodingInput.h"
#include "results/CStreamsDecoder.h"

namespace {
using Status = CDecoder::Status;

uint64_t MiB(uint64_t bytes) { return bytes >> 20; }

// "its xz dictionary of 1536 MiB is above the limit of 128 MiB"; the size
// left out when it is not known (0).
std::string AboveLimit(const char* what, uint64_t size) {
  std::string detail = std::string("its ") + what;
  if (size > 0) detail += " of " + std::to_string(MiB(size)) + " MiB";
  return detail + " is above the limit of " +
         std::to_string(MiB(CDecoder::MaxWindow)) + " MiB";
}

class CGzipDecoder : public CDecoder {
 public:
  CGzipDecoder() : Stream() {
    const int result = inflateInit2(&Stream, 16 + MAX_WBITS);
    Ready = result == Z_OK;
    fNoMemory = result == Z_MEM_ERROR;
  }
  ~CGzipDecoder() override { inflateEnd(&Stream); }

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override {
    if (!Ready) return fNoMemory ? Status::OutOfMemory : Status::Damaged;
    Stream.next_in = const_cast<unsigned char*>(in);
    Stream.avail_in = uInt(inSize);
    Stream.next_out = out;
    Stream.avail_out = uInt(outSize);
    Status status = Status::Going;
    while (Stream.avail_out > 0) {
      if (Stream.avail_in == 0) {
        if (!inputEnded) break;
        if (!fInMember) {
          status = Status::Finished;
          break;
        }
      } else {
        fInMember = true;
      }
      int result = inflate(&Stream, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        inflateReset(&Stream);
        fInMember = false;
      } else if (result == Z_BUF_ERROR) {
        if (Stream.avail_in == 0 && inputEnded) status = Status::Damaged;
        break;
      } else if (result == Z_MEM_ERROR) {
        status = Status::OutOfMemory;
        break;
      } else if (result != Z_OK) {
        status = Status::Damaged;
        break;
      }
    }
    used = inSize - Stream.avail_in;
    made = outSize - Stream.avail_out;
    return status;
  }

 private:
  z_stream Stream;
  bool Ready;
  bool fNoMemory;
  bool fInMember = false;
};

class CBzip2Decoder : public CDecoder {
 public:
  CBzip2Decoder() : Stream() { Init(); }
  ~CBzip2Decoder() override { BZ2_bzDecompressEnd(&Stream); }

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override {
    if (!Ready) return fNoMemory ? Status::OutOfMemory : Status::Damaged;
    Stream.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    Stream.avail_in = unsigned(inSize);
    Stream.next_out = reinterpret_cast<char*>(out);
    Stream.avail_out = unsigned(outSize);
    Status status = Status::Going;
    while (Stream.avail_out > 0) {
      if (Stream.avail_in == 0) {
        if (!inputEnded) break;
        if (!fInStream) {
          status = Status::Finished;
          break;
        }
      } else {
        fInStream = true;
      }
      unsigned inBefore = Stream.avail_in, outBefore = Stream.avail_out;
      int result = BZ2_bzDecompress(&Stream);
      if (result == BZ_STREAM_END) {
        if (!Restart()) {
          status = fNoMemory ? Status::OutOfMemory : Status::Damaged;
          break;
        }
        fInStream = false;
      } else if (result == BZ_MEM_ERROR) {
        status = Status::OutOfMemory;
        break;
      } else if (result != BZ_OK) {
        status = Status::Damaged;
        break;
      } else if (Stream.avail_in == inBefore && Stream.avail_out == outBefore) {
        if (inputEnded) status = Status::Damaged;
        break;
      }
    }
    used = inSize - Stream.avail_in;
    made = outSize - Stream.avail_out;
    return status;
  }

 private:
  bz_stream Stream;
  bool Ready = false;
  bool fNoMemory = false;
  bool fInStream = false;

  bool Init() {
    const int result = BZ2_bzDecompressInit(&Stream, 0, 0);
    Ready = result == BZ_OK;
    fNoMemory = result == BZ_MEM_ERROR;
    return Ready;
  }

  // A new stream may follow: start afresh, keeping the buffers.
  bool Restart() {
    bz_stream next = bz_stream();
    next.next_in = Stream.next_in;
    next.avail_in = Stream.avail_in;
    next.next_out = Stream.next_out;
    next.avail_out = Stream.avail_out;
    BZ2_bzDecompressEnd(&Stream);
    Stream = next;
    return Init();
  }
};

class CXzDecoder : public CDecoder {
 public:
  // The limit leaves room for the decoder's own state beside a dictionary
  // of MaxWindow.
  explicit CXzDecoder(unsigned threads)
      : Stream(LZMA_STREAM_INIT), fThreaded(threads > 1) {
    const lzma_ret result =
        fThreaded ? InitThreaded(threads)
                  : lzma_stream_decoder(&Stream, Limit, LZMA_CONCATENATED);
    Ready = result == LZMA_OK;
    fNoMemory = result == LZMA_MEM_ERROR;
  }
  ~CXzDecoder() override { lzma_end(&Stream); }

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override {
    if (!Ready) return fNoMemory ? Status::OutOfMemory : Status::Damaged;
    Stream.next_in = in;
    Stream.avail_in = inSize;
    Stream.next_out = out;
    Stream.avail_out = outSize;
    Status status = Status::Going;
    while (Stream.avail_out > 0) {
      if (Stream.avail_in == 0 && !inputEnded) break;
      const unsigned char* before = Stream.next_in;
      lzma_ret result = lzma_code(&Stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
      if (fThreaded) KeepRecent(before, Stream.next_in);
      if (result == LZMA_STREAM_END) {
        status = Status::Finished;
        break;
      }
      if (result == LZMA_MEM_ERROR || result == LZMA_MEMLIMIT_ERROR) {
        // The memory the next block needs: its dictionary, mostly.
        if (result == LZMA_MEMLIMIT_ERROR)
          Needed = fThreaded ? NeededByLastHeader() : lzma_memusage(&Stream);
        status = Status::OutOfMemory;
        break;
      }
      if (result != LZMA_OK) {
        status = Status::Damaged;
        break;
      }
    }
    used = inSize - Stream.avail_in;
    made = outSize - Stream.avail_out;
    return status;
  }

  std::string MemoryDetail() const override {
    return Needed > 0 ? AboveLimit("xz dictionary", Needed) : "";
  }

 private:
  static constexpr uint64_t Limit = CDecoder::MaxWindow + (1 << 20);
  // The memory that the blocks decoded at once may take together (each
  // holds its text, its compressed data and its dictionary): room for a
  // block of xz -9 -T (192 MiB of text) a thread, and at most a quarter of
  // the machine's memory, as xz takes. Fewer threads decode them when they
  // need more.
  static constexpr uint64_t MemoryPerThread = uint64_t(320) << 20;
  static uint64_t MaxThreadedMemory() {
    const uint64_t memory = lzma_physmem();
    return memory > 0 ? memory / 4 : uint64_t(1) << 30;
  }

  lzma_stream Stream;
  bool fThreaded;
  bool Ready;
  bool fNoMemory;
  uint64_t Needed = 0;  // above the limit
  // With threads: the last bytes of input taken, which end with the header
  // of the block refused for its memory.
  std::vector<unsigned char> Recent;
  static constexpr std::size_t MaxHeader = 1024;

  void KeepRecent(const unsigned char* from, const unsigned char* to) {
    if (std::size_t(to - from) >= MaxHeader) {
      Recent.assign(to - MaxHeader, to);
      return;
    }
    Recent.insert(Recent.end(), from, to);
    if (Recent.size() > MaxHeader)
      Recent.erase(Recent.begin(), Recent.end() - long(MaxHeader));
  }

  // The memory that one thread would need for the block whose header ends
  // the input taken, as the decoder of one thread tells it (the threaded
  // one does not), or 0 when no valid header ends there.
  uint64_t NeededByLastHeader() const {
    for (std::size_t size = 8; size <= std::min(MaxHeader, Recent.size());
         size += 4) {
      const unsigned char* header = Recent.data() + Recent.size() - size;
      if (lzma_block_header_size_decode(header[0]) != size) continue;
      lzma_filter filters[LZMA_FILTERS_MAX + 1];
      lzma_block block = lzma_block();
      block.version = 1;
      block.header_size = uint32_t(size);
      block.check = LZMA_CHECK_NONE;
      block.filters = filters;
      if (lzma_block_header_decode(&block, nullptr, header) != LZMA_OK)
        continue;
      const uint64_t need = lzma_raw_decoder_memusage(filters);
      lzma_filters_free(filters, nullptr);
      if (need != UINT64_MAX) return need;
    }
    return 0;
  }

  // Blocks are decoded on several threads when the file has several with
  // their sizes in their headers (as xz -T writes them), one at a time
  // otherwise. A block that needs more than Limit is refused as with one
  // thread: the limit is set once the threads' memory has been set, which
  // would otherwise have been cut down to it.
  lzma_ret InitThreaded(unsigned threads) {
    lzma_mt options = lzma_mt();
    options.flags = LZMA_CONCATENATED;
    options.threads = threads;
    options.memlimit_threading =
        std::min(MaxThreadedMemory(), MemoryPerThread * threads);
    options.memlimit_stop = options.memlimit_threading;
    const lzma_ret result = lzma_stream_decoder_mt(&Stream, &options);
    if (result != LZMA_OK) return result;
    return lzma_memlimit_set(&Stream, Limit);
  }
};

class CZstdDecoder : public CDecoder {
 public:
  CZstdDecoder() : Stream(ZSTD_createDStream()) {
    if (Stream == nullptr) return;
    ZSTD_initDStream(Stream);
    ZSTD_DCtx_setParameter(Stream, ZSTD_d_windowLogMax, WindowLogMax);
  }
  ~CZstdDecoder() override { ZSTD_freeDStream(Stream); }

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override {
    if (Stream == nullptr) return Status::OutOfMemory;
    ZSTD_inBuffer input = {in, inSize, 0};
    ZSTD_outBuffer output = {out, outSize, 0};
    Status status = Status::Going;
    while (output.pos < output.size) {
      if (input.pos == input.size) {
        if (!inputEnded) break;
        if (!fInFrame) {
          status = Status::Finished;
          break;
        }
      }
      std::size_t inBefore = input.pos, outBefore = output.pos;
      std::size_t result = ZSTD_decompressStream(Stream, &output, &input);
      if (ZSTD_isError(result)) {
        const ZSTD_ErrorCode code = ZSTD_getErrorCode(result);
        if (code == ZSTD_error_frameParameter_windowTooLarge) {
          Window = fInFrame ? 0 : WindowSize(in + inBefore, inSize - inBefore);
          fWindowTooLarge = true;
        }
        status = fWindowTooLarge || code == ZSTD_error_memory_allocation
                     ? Status::OutOfMemory
                     : Status::Damaged;
        break;
      }
      fInFrame = result != 0;  // 0: a frame is complete and flushed
      if (input.pos == inBefore && output.pos == outBefore) {
        if (inputEnded) status = Status::Damaged;
        break;
      }
    }
    used = input.pos;
    made = output.pos;
    return status;
  }

  std::string MemoryDetail() const override {
    return fWindowTooLarge ? AboveLimit("zstd window", Window) : "";
  }

 private:
  static constexpr int WindowLogMax = 27;
  static_assert(uint64_t(1) << WindowLogMax == CDecoder::MaxWindow);

  ZSTD_DStream* Stream;
  bool fInFrame = false;
  bool fWindowTooLarge = false;
  uint64_t Window = 0;  // the window asked for, when known

  // The window size in a frame header at the start of [frame, frame +
  // size), or 0 when the header is not all there.
  static uint64_t WindowSize(const unsigned char* frame, std::size_t size) {
    const unsigned char magic[] = {0x28, 0xb5, 0x2f, 0xfd};
    if (size < 6 || std::memcmp(frame, magic, 4) != 0) return 0;
    const unsigned descriptor = frame[4];
    if ((descriptor & 0x20) == 0) {  // a window descriptor follows
      const unsigned exponent = frame[5] >> 3, mantissa = frame[5] & 7;
      const uint64_t base = uint64_t(1) << (10 + exponent);
      return base + base / 8 * mantissa;
    }
    // A single segment: the window is the content size.
    const std::size_t dictionaryBytes[] = {0, 1, 2, 4};
    const std::size_t sizeBytes[] = {1, 2, 4, 8};
    const std::size_t start = 5 + dictionaryBytes[descriptor & 3];
    const std::size_t length = sizeBytes[descriptor >> 6];
    if (size < start + length) return 0;
    uint64_t content = 0;
    for (std::size_t i = length; i-- > 0;)
      content = content << 8 | frame[start + i];
    return length == 2 ? content + 256 : content;
  }
};
}  // namespace

std::unique_ptr<CDecoder> CDecoder::Gzip() {
  return std::make_unique<CGzipDecoder>();
}
std::unique_ptr<CDecoder> CDecoder::Bzip2(unsigned threads) {
  if (threads > 1) return std::make_unique<CStreamsDecoder>(threads);
  return std::make_unique<CBzip2Decoder>();
}
std::unique_ptr<CDecoder> CDecoder::Xz(unsigned threads) {
  return std::make_unique<CXzDecoder>(threads);
}
std::unique_ptr<CDecoder> CDecoder::Zstd() {
  return std::make_unique<CZstdDecoder>();
}
