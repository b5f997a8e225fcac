// The four decoders. Each reads every member (gzip), stream (bzip2, xz) or
// frame (zstd) up to the end of the file: parallel compressors write many.
// The input is finished only when it ends exactly after a complete member;
// data that ends inside one, or bytes after the last one that do not start
// another, are damage.
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include "results/CDecodingInput.h"

namespace {
using Status = CDecoder::Status;

class CGzipDecoder : public CDecoder {
 public:
  CGzipDecoder() : Stream() {
    Ready = inflateInit2(&Stream, 16 + MAX_WBITS) == Z_OK;
  }
  ~CGzipDecoder() override { inflateEnd(&Stream); }

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override {
    if (!Ready) return Status::Damaged;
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
  bool fInMember = false;
};

class CBzip2Decoder : public CDecoder {
 public:
  CBzip2Decoder() : Stream() {
    Ready = BZ2_bzDecompressInit(&Stream, 0, 0) == BZ_OK;
  }
  ~CBzip2Decoder() override { BZ2_bzDecompressEnd(&Stream); }

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override {
    if (!Ready) return Status::Damaged;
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
          status = Status::Damaged;
          break;
        }
        fInStream = false;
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
  bool Ready;
  bool fInStream = false;

  // A new stream may follow: start afresh, keeping the buffers.
  bool Restart() {
    bz_stream next = bz_stream();
    next.next_in = Stream.next_in;
    next.avail_in = Stream.avail_in;
    next.next_out = Stream.next_out;
    next.avail_out = Stream.avail_out;
    BZ2_bzDecompressEnd(&Stream);
    Stream = next;
    Ready = BZ2_bzDecompressInit(&Stream, 0, 0) == BZ_OK;
    return Ready;
  }
};

class CXzDecoder : public CDecoder {
 public:
  CXzDecoder() : Stream(LZMA_STREAM_INIT) {
    Ready =
        lzma_stream_decoder(&Stream, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
  }
  ~CXzDecoder() override { lzma_end(&Stream); }

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override {
    if (!Ready) return Status::Damaged;
    Stream.next_in = in;
    Stream.avail_in = inSize;
    Stream.next_out = out;
    Stream.avail_out = outSize;
    Status status = Status::Going;
    while (Stream.avail_out > 0) {
      if (Stream.avail_in == 0 && !inputEnded) break;
      lzma_ret result = lzma_code(&Stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
      if (result == LZMA_STREAM_END) {
        status = Status::Finished;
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

 private:
  lzma_stream Stream;
  bool Ready;
};

class CZstdDecoder : public CDecoder {
 public:
  CZstdDecoder() : Stream(ZSTD_createDStream()) {
    if (Stream != nullptr) ZSTD_initDStream(Stream);
  }
  ~CZstdDecoder() override { ZSTD_freeDStream(Stream); }

  Status Decode(const unsigned char* in, std::size_t inSize, std::size_t& used,
                unsigned char* out, std::size_t outSize, std::size_t& made,
                bool inputEnded) override {
    if (Stream == nullptr) return Status::Damaged;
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
        status = Status::Damaged;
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

 private:
  ZSTD_DStream* Stream;
  bool fInFrame = false;
};
}  // namespace

std::unique_ptr<CDecoder> CDecoder::Gzip() {
  return std::make_unique<CGzipDecoder>();
}
std::unique_ptr<CDecoder> CDecoder::Bzip2() {
  return std::make_unique<CBzip2Decoder>();
}
std::unique_ptr<CDecoder> CDecoder::Xz() {
  return std::make_unique<CXzDecoder>();
}
std::unique_ptr<CDecoder> CDecoder::Zstd() {
  return std::make_unique<CZstdDecoder>();
}
