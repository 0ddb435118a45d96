// A text file that collects its lines in memory and writes them at the end
// of the run, after a column-header line: starfit's side files and
// tilelink's detection map. Nothing reaches the file before WriteBuffer, so
// a run that fails on the way leaves at most the header lines written
// before the loop.
#pragma once

#include <cstddef>

#include "pixcore/file.h"

namespace starfit {

class BufferFile : public pixcore::File {
 public:
  static constexpr int kDefaultCapacity = 3000;
  // The column line WriteBuffer() writes (tilelink's detection map).
  static constexpr const char* kDetectionColumns = "Detection#,Tile#,#Images,Image_indices\n";

  // The file named by `descriptor` with room for `capacity` characters
  // (starfit gives kDefaultCapacity, tilelink its row count).
  BufferFile(char const** descriptor, int capacity, short level);
  BufferFile(const BufferFile&) = delete;
  BufferFile& operator=(const BufferFile&) = delete;
  ~BufferFile() override;

  // Collects `text`. The buffer grows at least to double, so n appends
  // copy O(n) characters. After a failed growth the file drops every line
  // it collected and collects nothing more.
  void Append(char const* text);
  // Grows the buffer to at least `capacity` characters, keeping the text.
  void ReAllocate(std::size_t capacity);
  // Lines 1 and 2 of tilelink's map: the program and version, the time.
  virtual void WriteGeneral();
  // When open: `header` unchanged, then the collected text; empties the
  // buffer. A null header writes none.
  void WriteBuffer(char const* header);
  // When open: the detection-map column line, then the collected text.
  void WriteBuffer();

  std::size_t capacity() const { return capacity_; }
  std::size_t used() const { return used_; }
  bool failed() const { return failed_; }
  int reallocations() const { return reallocations_; }
  // Test hook: a growth beyond `limit` characters fails as if memory ran
  // out (0 = no limit).
  static void set_capacity_limit(std::size_t limit);

 private:
  void Fail();

  char* text_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;    // every appended length plus one since the last write
  std::size_t length_ = 0;  // characters of text_ in use
  bool failed_ = false;
  int reallocations_ = 0;
};

}  // namespace starfit
