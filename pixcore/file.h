// A line-oriented text file named by the filename cell of its object base:
// lists of file names read line by line, text lines and the parameter echo
// written.
#pragma once

#include <cstdio>
#include <vector>

#include "pixcore/object.h"
#include "support/output/output_file.h"

namespace pixcore {

class OutputList;

// Test-only I/O counters: tests count work instead of timing it.
struct IoCounters {
  long long file_characters_read = 0;  // characters File has read from its streams
  long long fits_opens = 0;            // FITS files opened by the image classes
};
IoCounters& io_counters();

class File : public virtual object {
 public:
  // Longest line handed to a caller by ReadLine; longer lines are cut and
  // their rest skipped, so a caller's 1025-byte buffer always suffices.
  static constexpr int kMaxLineLength = 1024;

  FILE* stream;    // the open stream, or null
  int line_count;  // lines counted, -1 before counting

  File();
  File(char const** descriptor, short level);
  File(char const* name, short level);
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() override;

  // Opens the named file with `mode` ("r", "w"): 0; 0xB0040 without a file
  // name (no message); 0xB0046 after "couldn't open input file ". A file
  // opened for reading is recorded as an input of the run. A mode beginning
  // with "w" writes a temporary beside the file, which Close renames over
  // it; a name that is one of the run's inputs is refused (0xB0046, "output
  // would replace its input") before anything is written.
  virtual int Open(char const* mode);
  virtual int Opened();
  // Closes the stream. An output is renamed over its name when every write
  // succeeded and the run has not failed; otherwise it is removed, and a
  // failed write or rename is reported (0xB0052).
  virtual void Close();
  virtual void Rewind();
  // Counts the lines from the start to the end (an unterminated last line
  // counts as a line), goes back to the start and stores the count. The
  // same pass records where every line starts, so numbered reads seek
  // instead of rescanning; Open, Close and the writes drop that index.
  virtual void CountLines(int* count);
  // The line count (counted at first use); -1 without a file name;
  // -0xB0053 when the file is not open (at level 0).
  virtual int NumberLines();
  // Line k (1 = first) into `line` (at least kMaxLineLength + 1 bytes).
  virtual void ReadLine(char* line, int k);
  // Line k whole into `line` (at least max + 1 bytes), at most `max`
  // characters kept: the line's full length (above `max` when it was cut),
  // or -1 after the same errors as ReadLine(line, k).
  int ReadNumberedLine(char* line, int k, int max);
  // Line k of a list of file names, whole, into `line` (at least
  // kMaxLineLength + 1 bytes): true when read. A longer line is refused at
  // the file's level ("line k of <name> is longer than 1024 characters",
  // 0x440049) rather than handed on cut, which would name another file.
  bool ReadListLine(char* line, int k);
  // The next line without its newline into `line` (at least
  // kMaxLineLength + 1 bytes); at the end of the file `line` is not touched.
  virtual void ReadLine(char* line);
  virtual void WriteLine(char const* text);
  virtual void WriteParameterList(OutputList* list);
  virtual void WriteParameterList();

 protected:
  // True when the filename cell holds a value (every operation's first test).
  bool HasName() const;
  // True when the stream is open; otherwise reports the not-open error.
  bool RequireOpen(int code);

 private:
  int OpenOutput(char const* mode);
  // Seeks to the start of line k after checking it exists; false after
  // the not-open or beyond-the-last-line report.
  bool SeekLine(int k);
  void DropLineIndex();
  // Renames a closed output over its name, or removes it when `complete`
  // is false or the run has failed.
  void FinishOutput(bool complete);

  std::vector<long> line_starts_;  // byte offset of every line, once counted
  skyweave::OutputFile output_;    // the output after Open("w"), until Close
};

}  // namespace pixcore
