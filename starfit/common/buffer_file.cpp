/*
 * Gathers text in one growing heap buffer and hands it to the open stream in a single write.
 * Append calls ReAllocate when room runs out, and WriteBuffer empties the buffer but keeps its
 * capacity for further appends. A failed allocation goes through Fail, which frees the text and
 * sets failed_, after which Append and ReAllocate return at once.
 */
#include "starfit/common/buffer_file.h"

#include <cstring>
#include <ctime>
#include <new>

#include "pixcore/error_codes.h"
#include "pixcore/status.h"
#include "support/common/local_date.h"

namespace starfit {

using pixcore::object;

namespace {

constexpr int kMemoryFailed = static_cast<int>(pixcore::msg::MEMORY_ALLOCATION_FAILED);
constexpr int kNotOpenForWrite =
    static_cast<int>(pixcore::fn::TABLEOUT_GENERAL | pixcore::msg::FILE_NOT_OPEN_FOR_WRITE);
constexpr const char* kMemoryMessage = "memory allocation failed for BufferFile";

std::size_t capacity_limit = 0;

}  // namespace

void BufferFile::set_capacity_limit(std::size_t limit) { capacity_limit = limit; }

BufferFile::BufferFile(char const** descriptor, int capacity, short level)
    : object(descriptor, level), File(descriptor, level) {
  // At least one character, so that the terminator below has a place even for a capacity of 0 or
  // less.
  const std::size_t wanted = capacity > 0 ? static_cast<std::size_t>(capacity) : 1;
  text_ = new (std::nothrow) char[wanted];
  if (text_ == nullptr) {
    Fail();
    return;
  }
  text_[0] = '\0';
  capacity_ = wanted;
}

// Doesn't flush: text not yet passed to WriteBuffer is lost here.
BufferFile::~BufferFile() {
  delete[] text_;
  Close();
}

void BufferFile::Fail() {
  delete[] text_;
  text_ = nullptr;
  capacity_ = used_ = length_ = 0;
  failed_ = true;
  Stat.PrintErrorMessage(this, kMemoryMessage, kMemoryFailed);
}

void BufferFile::ReAllocate(std::size_t capacity) {
  if (failed_ || capacity <= capacity_) return;
  // The limit applies to growth only; the constructor's first allocation ignores it.
  char* grown = capacity_limit != 0 && capacity > capacity_limit
                    ? nullptr
                    : new (std::nothrow) char[capacity];
  if (grown == nullptr) {
    Fail();
    return;
  }
  // The extra character is the terminator, which length_ doesn't count.
  std::memcpy(grown, text_, length_ + 1);
  delete[] text_;
  text_ = grown;
  capacity_ = capacity;
  ++reallocations_;
}

void BufferFile::Append(char const* text) {
  if (failed_ || text == nullptr) return;
  const std::size_t length = std::strlen(text);
  // used_ counts one extra character per append, so it runs ahead of length_: after "ab" and "cd"
  // it is 6 while length_ is 4. Capacity is checked against this larger figure, which guarantees
  // that the text and its terminator fit.
  const std::size_t needed = used_ + length + 1;
  if (needed >= capacity_) {
    const std::size_t doubled = 2 * capacity_;
    // With capacity 10 and used_ 6, a text of 5 needs 12 and doubling to 20 is enough; a text of
    // 30 needs 37, so the buffer grows to 38.
    ReAllocate(doubled > needed ? doubled : needed + 1);
    if (failed_) return;
  }
  if (used_ == 0) length_ = 0;  // the first text after a write replaces the old one
  std::memcpy(text_ + length_, text, length + 1);
  length_ += length;
  used_ = needed;
}

void BufferFile::WriteGeneral() {
  if (!HasName()) return;
  if (stream == nullptr) {
    Stat.PrintErrorMessage(this, "trying to write into file that isn't open", kNotOpenForWrite);
    return;
  }
  std::fprintf(stream, "Output from %s, version %5.2f\n", Stat.program, Stat.version);
  std::fprintf(stream, "Date-Time = %s\n", skyweave::local_date_text().c_str());
}

void BufferFile::WriteBuffer(char const* header) {
  if (stream == nullptr) return;
  if (header != nullptr) std::fputs(header, stream);
  // After a failure text_ is null, so the file still gets its header but no lines. The stored
  // length is used, so no terminator reaches the file.
  if (text_ != nullptr && used_ > 0) std::fwrite(text_, 1, length_, stream);
  used_ = 0;
  length_ = 0;
}

void BufferFile::WriteBuffer() { WriteBuffer(kDetectionColumns); }

}  // namespace starfit
