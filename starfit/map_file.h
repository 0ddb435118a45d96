// The maps that tell starfit which frames hold a detection: the tile map
// (the frames that touch each tile of the grid) and the detection map (the
// frames that contain each detection). Both are text files of
// comma-separated lines after a column-header line; frame numbers in them
// are 1-based positions in the image list.
#pragma once

#include <vector>

#include "pixcore/file.h"

namespace starfit {

class MapFile : public pixcore::File {
 public:
  static constexpr int kUnknown = 0;
  static constexpr int kTileMap = 1;       // column header "Tile#..."
  static constexpr int kDetectionMap = 2;  // column header "Detection#..."

  // Longest map line read: a tile touched by thousands of frames.
  static constexpr int kMaxMapLine = 81920;

  int map_kind = kUnknown;
  int header_lines = 0;  // lines up to and including the column-header line
  // Frame numbers above this are refused (the image list's line count);
  // 0 until the caller sets it, then only numbers below 1 are refused.
  int image_count = 0;

  MapFile();
  MapFile(char const** descriptor, short level);
  MapFile(char const** descriptor, int ignored, short level);
  ~MapFile() override;

  // Opening or closing forgets the data line last read.
  int Open(char const* mode) override;
  void Close() override;

  // Finds the column-header line of the open map: the first line whose
  // text before its first "#" is exactly "Tile" or "Detection". The lines
  // before it (titles, dates, parameters) are skipped whatever they hold.
  // A map with no such line is reported ("unknown format of the map file")
  // and keeps kind 0; a map that is not named or not open reads nothing.
  void Read();

  // Data lines (file lines after the column-header line).
  int NumberUsefulLines();
  // The largest frame count over the data lines (0 for none); -1 after an
  // error of the map.
  int FindMaxNImages(int* max_images);
  // The leading fields of data line `line` (0-based); a tile map's
  // detection id is 0. 0, or the error code after its report.
  int GetNumbers(int line, int* tile, int* detection, int* count);
  // The frame numbers of data line `line`, 0-based, at most `count`, each
  // once in first-appearance order: how many were stored, or -1 after the
  // report of an error of the line.
  int GetImageNumbers(int line, int* frames, int count);
  // Appends to frames[*filled ...] the line's frame numbers (at most
  // `count`) not already among them and adds their number to *filled.
  // 0, or the error code after its report.
  int GetImageNumbers(int line, int* frames, int count, int* filled);
  // The data line to use for detection `id` (detection map) or tile `id`
  // (tile map): `line` when it holds that id, else the first data line
  // that does; -1 after "cannot match ..." when none does.
  int LocateLine(int line, int id);
  // Reads every data line's numbers and frame numbers: false at the first
  // line that cannot be used, after its report.
  bool CheckAllLines();

 private:
  // Reads data line `line` whole into text_: false after its report. The
  // line last read is kept, so the checks and reads of one line that
  // follow each other (count, then frames) read and seek once.
  bool ReadDataLine(int line);
  // The integer fields of text_, at most `max` of them.
  // Parses text_'s integer fields into fields_, as far as the first `max`
  // of them: how many of those the line holds.
  size_t Fields(size_t max);
  void ForgetFields();
  // GetNumbers and GetImageNumbers on the line in text_.
  int ParseNumbers(int* tile, int* detection, int* count);
  int ParseImageNumbers(int declared, int* frames, int count, int* filled);
  // Reads the line after text_'s into text_ (the stream stands at its
  // start): false after its report.
  bool NextDataLine();
  int LeadingFields() const { return map_kind == kTileMap ? 2 : 3; }
  int Error(char const* message);

  std::vector<char> text_;  // the last data line read
  std::vector<long> fields_;  // the numbers of text_, as far as parsed
  size_t fields_at_ = 0;      // where in text_ the parse stopped
  bool fields_ended_ = false;  // the line holds no further number
  char* next_line_ = nullptr;  // getline's buffer for the pass over every line
  size_t next_capacity_ = 0;
  int text_length_ = 0;
  int text_file_line_ = 0;  // the file line (1 = first) text_ holds, 0 for none
};

}  // namespace starfit
