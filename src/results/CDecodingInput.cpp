#include "results/CDecodingInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

CDecodingInput::CDecodingInput(int descriptor, std::vector<unsigned char> head,
                               std::unique_ptr<CDecoder> decoder)
    : Descriptor(descriptor),
      Head(std::move(head)),
      pDecoder(std::move(decoder)) {
  for (int i = 0; i < Blocks; i++) {
    Block block;
    block.data.reset(new unsigned char[BlockSize]);
    Free.push_back(std::move(block));
  }
  // Under an address-space limit a thread's stack may not be had.
  try {
    Reader = std::thread(&CDecodingInput::Decode, this);
  } catch (const std::system_error&) {
    throw std::bad_alloc();
  }
}

CDecodingInput::~CDecodingInput() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    fStopping = true;
  }
  Changed.notify_all();
  Reader.join();
}

std::size_t CDecodingInput::Read(char* buffer, std::size_t room) {
  std::size_t copied = 0;
  while (copied < room) {
    if (CurrentRead == Current.size) {
      // Hand the block read back to the reader thread and wait for the next.
      std::unique_lock<std::mutex> guard(Lock);
      if (Current.data) Free.push_back(std::move(Current));
      Changed.notify_all();
      Changed.wait(guard, [this] { return !Filled.empty() || fFinished; });
      Current = Block();
      CurrentRead = 0;
      if (Filled.empty()) {  // the input has ended
        if (Failure) std::rethrow_exception(Failure);
        break;
      }
      Current = std::move(Filled.front());
      Filled.pop_front();
      continue;
    }
    std::size_t count = std::min(room - copied, Current.size - CurrentRead);
    std::memcpy(buffer + copied, Current.data.get() + CurrentRead, count);
    copied += count;
    CurrentRead += count;
  }
  return copied;
}

bool CDecodingInput::TakeFreeBlock(Block& block) {
  std::unique_lock<std::mutex> guard(Lock);
  Changed.wait(guard, [this] { return !Free.empty() || fStopping; });
  if (fStopping) return false;
  block = std::move(Free.front());
  Free.pop_front();
  block.size = 0;
  return true;
}

void CDecodingInput::Deliver(Block& block, bool last) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Filled.push_back(std::move(block));
    if (last) fFinished = true;
  }
  Changed.notify_all();
}

// The reader thread. Whatever it throws (out of memory) ends the input and
// is thrown again on the reading side, once the blocks before are read.
void CDecodingInput::Decode() {
  try {
    DecodeBlocks();
  } catch (...) {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Failure = std::current_exception();
      fFinished = true;
    }
    Changed.notify_all();
  }
}

// Fills free blocks with decoded text until the data ends, is found
// damaged, or cannot be read, or the decoder runs out of memory.
void CDecodingInput::DecodeBlocks() {
  std::vector<unsigned char> input(
      std::max(std::size_t(InputSize), Head.size()));
  std::copy(Head.begin(), Head.end(), input.begin());
  std::size_t inStart = 0, inEnd = Head.size();
  bool inputEnded = false;
  CDecoder::Status status = CDecoder::Status::Going;
  while (status == CDecoder::Status::Going) {
    Block block;
    if (!TakeFreeBlock(block)) return;
    while (status == CDecoder::Status::Going && block.size < BlockSize) {
      if (inStart == inEnd && !inputEnded) {
        ssize_t got;
        do got = ::read(Descriptor, input.data(), InputSize);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
          fReadFailed = true;
          status = CDecoder::Status::Finished;
          break;
        }
        inStart = 0;
        inEnd = std::size_t(got);
        inputEnded = got == 0;
      }
      std::size_t used = 0, made = 0;
      status = pDecoder->Decode(input.data() + inStart, inEnd - inStart, used,
                                block.data.get() + block.size,
                                BlockSize - block.size, made, inputEnded);
      inStart += used;
      block.size += made;
      Decoded += made;
      // A decoder that can make no progress at the end of the input has
      // been given data cut short.
      if (status == CDecoder::Status::Going && used == 0 && made == 0 &&
          inputEnded)
        status = CDecoder::Status::Damaged;
    }
    if (status == CDecoder::Status::Damaged) fDamaged = true;
    if (status == CDecoder::Status::OutOfMemory) {
      CDecoderOutOfMemory failure(pDecoder->MemoryDetail());
      std::lock_guard<std::mutex> guard(Lock);
      Failure = std::make_exception_ptr(failure);
    }
    Deliver(block, status != CDecoder::Status::Going);
  }
}
