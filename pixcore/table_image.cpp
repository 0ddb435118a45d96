/*
 * Moves an image between memory and a table whose columns hold its pixels. On reading, the two
 * size keywords, the presence of every column and the row count are checked before the old pixels
 * are released; then the cells are read one by one into a new float buffer. On writing, the image
 * is checked before the first character goes out, and the header and data rows are printed to
 * matching fixed widths. Both directions share the column naming and the index rule row * ny +
 * column. The table or stream has to be opened beforehand through the base classes.
 */
#include "pixcore/table_image.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"

namespace pixcore {

namespace {

// Joins the function part and the message part of a status code by OR: TABLEIN_READ with
// READ_FAILED gives 0x2C0047.
int code_of(uint32_t function, uint32_t message) { return static_cast<int>(function | message); }

// The widest image a table holds (columns Col0 .. Col9999) and the most
// rows whose numbers fit the Row column.
constexpr int kMaxTableColumns = 10000;
// Row numbers start at 0, so the largest is 9999999, which just fills the seven digits WriteImage
// gives it.
constexpr int kMaxTableRows = 10000000;

// A keyword value that is a whole positive int, else 0.
int positive_size(const char* text) {
  // strtol sets errno on overflow but does not reset it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The whole text has to be used up: "512" gives 512, while "512.0", "512 " and an empty text
  // give 0. The INT_MAX test matters where long is wider than int.
  if (end == text || *end != '\0' || errno != 0 || value < 1 || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

std::string column_name(int c) { return "Col" + std::to_string(c); }

}  // namespace

// ----------------------------------------------------------- TableInputImage

TableInputImage::TableInputImage() {}

// object is a virtual base, so the arguments given here are the ones that build it; TableInput()
// then only sets up the closed state.
TableInputImage::TableInputImage(char const** descriptor, short level)
    : object(descriptor, level), TableInput(), Image() {
  data_type = kPixelFloat;
  num_frames = 1;
}

TableInputImage::TableInputImage(char const* name, short level)
    : object(name, level), TableInput(), Image() {
  data_type = kPixelFloat;
  num_frames = 1;
}

TableInputImage::~TableInputImage() {}

// A missing keyword is reported and leaves *x and *y untouched; an unusable value is stored as 0
// before the report. The product is formed in long long because two valid ints can overflow: 65536
// * 32768 is 2147483648, one more than a 32-bit INT_MAX.
bool TableInputImage::ReadSizes(int* x, int* y) {
  const int missing = code_of(fn::TABLEIN_READ, msg::READ_FAILED);
  char x_text[kTblKeyTextSize] = "";
  char y_text[kTblKeyTextSize] = "";
  int k = -1;
  if (tbl_keyval(handle, " X_size", x_text, &k) != 0 || tbl_keyval(handle, " Y_size", y_text, &k) != 0) {
    Stat.PrintErrorMessage(this, "couldn't read keyvalue", missing);
    return false;
  }
  *x = positive_size(x_text);
  *y = positive_size(y_text);
  // Both positive and their product an int pixel count.
  if (*x == 0 || *y == 0 || static_cast<long long>(*x) * *y > INT_MAX) {
    const std::string sizes = std::string("X_size = ") + x_text + ", Y_size = " + y_text;
    Stat.PrintErrorMessage(this, "table image size is not valid:", sizes.c_str(),
                           code_of(fn::TABLEIN_READ, msg::VALUE_OUT_OF_RANGE));
    return false;
  }
  return true;
}

// Failures up to the row count leave the pixels already in memory as they were. From ReleaseData
// on the old image is gone, and a failed allocation or cell read ends without a new one.
void TableInputImage::ReadImage() {
  if (!HasTableName()) return;
  if (handle < 0) {
    Stat.PrintErrorMessage(this, "trying to read file that isn't open",
                           code_of(fn::TABLEIN_READ, msg::FILE_NOT_OPEN_FOR_READ));
    return;
  }
  TblFileInfo* record = nullptr;
  if (tbl_fileinfo(handle, &record) != 0) {
    Stat.PrintErrorMessage(this, "couldn't read keyinfo", code_of(fn::TABLEIN_READ, msg::READ_FAILED));
    return;
  }
  info = record;
  int x = 0;
  int y = 0;
  if (!ReadSizes(&x, &y)) return;
  // Every column and enough rows before anything is allocated, so a wrong
  // size keyword cannot ask for a huge buffer.
  std::vector<int> cols;
  // Table column numbers are collected by name, so the pixel columns may stand in any order in the
  // table and other columns may lie between them.
  for (int c = 0; c < y; ++c) {
    const std::string name = column_name(c);
    const int k = tbl_column(handle, name.c_str());
    if (k < 0) {
      Stat.PrintErrorMessage(this, "couldn't read a column", name.c_str(),
                             code_of(fn::TABLEIN_READ, msg::READ_FAILED));
      return;
    }
    cols.push_back(k);
  }
  const int short_of_data = code_of(fn::TABLEIN_READ, msg::BEYOND_LAST_ITEM);
  int rows = 0;
  tbl_numcheck(handle, &rows);
  // Rows beyond X_size are accepted and ignored; only a shorter table is refused.
  if (rows < x) {
    Stat.PrintErrorMessage(this, "not enough data", column_name(y - 1).c_str(), short_of_data);
    return;
  }
  ReleaseData();  // released as the type it was allocated with
  data_type = kPixelFloat;
  num_frames = 1;
  nx = x;
  ny = y;
  AllocateDataMemory();
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "couldn't allocate memory",
                           code_of(fn::TABLEIN_READ, msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  for (int r = 0; r < x; ++r) {
    for (int c = 0; c < y; ++c) {
      double value = 0.0;
      if (tbl_colval(handle, r, cols[c], TBL_TYPE_DOUBLE, &value) != 0) {
        ReleaseData();  // no half-read image is handed out
        Stat.PrintErrorMessage(this, "not enough data", column_name(c).c_str(), short_of_data);
        return;
      }
      // With y = 2, row 2 and column 1 land at index 2 * 2 + 1 = 5. The size_t cast keeps the
      // product out of int arithmetic.
      fdata[static_cast<size_t>(r) * y + c] = static_cast<float>(value);
    }
  }
}

// ---------------------------------------------------------- TableOutputImage

TableOutputImage::TableOutputImage() {}

TableOutputImage::TableOutputImage(char const** descriptor, int type, short level)
    : object(descriptor, level), TableOutput(), Image() {
  data_type = type;
  num_frames = 1;
}

TableOutputImage::TableOutputImage(char const* name, int type, short level)
    : object(name, level), TableOutput(), Image() {
  data_type = type;
  num_frames = 1;
}

TableOutputImage::~TableOutputImage() {}

// WriteImage relies on these checks: its type switch treats whatever is not double, float or int
// as short, and its field widths hold only within the two size limits.
bool TableOutputImage::CheckWritable() {
  const int code_base = static_cast<int>(fn::TABLEIMAGE_WRITE);
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for image",
                           code_base | static_cast<int>(msg::DATA_NOT_ALLOCATED));
    return false;
  }
  if (data_type != kPixelDouble && data_type != kPixelFloat && data_type != kPixelInt &&
      data_type != kPixelShort) {
    Stat.PrintErrorMessage(this, "unknown data type writing table image",
                           code_base | static_cast<int>(msg::UNKNOWN_DATA_TYPE));
    return false;
  }
  // Exactly 10000 columns are allowed, since numbering from 0 makes Col9999 the last name.
  if (ny > kMaxTableColumns) {
    Stat.PrintErrorMessage(this, "number of columns > 10000 is absurd",
                           code_base | static_cast<int>(msg::VALUE_OUT_OF_RANGE));
    return false;
  }
  if (nx > kMaxTableRows) {
    Stat.PrintErrorMessage(this, "number of rows > 10000000 is absurd",
                           code_base | static_cast<int>(msg::VALUE_OUT_OF_RANGE));
    return false;
  }
  return true;
}

// Runs every check before the first fprintf, so a refused image adds nothing to the stream.
void TableOutputImage::WriteImage() {
  if (!HasName() || !RequireOpen(code_of(fn::TABLEIMAGE_WRITE, msg::VALUE_MISSING))) return;
  if (!CheckWritable()) return;
  Stat.PrintMessage(this, "writing data in an tarn table");
  std::fprintf(stream, "\\int X_size = %d\n", nx);
  std::fprintf(stream, "\\int Y_size = %d\n", ny);
  // Columns 13 characters wide behind a Row column of 7.
  std::fputs("|Row   ", stream);
  for (int c = 0; c < ny; ++c) {
    const std::string name = column_name(c);
    // The bar, two blanks and a name padded to 10 make 13 characters; "Col12" gets 5 blanks of
    // padding. The type row below repeats this width.
    std::fprintf(stream, "|  %s%*s", name.c_str(), static_cast<int>(10 - name.size()), "");
  }
  std::fputs("|\n|  r   ", stream);
  for (int c = 0; c < ny; ++c) std::fputs("|  r         ", stream);
  std::fputs("|\n", stream);
  // A row is its number in 8 characters, then each value right-aligned in
  // 11 characters and two blanks: every value lies inside its column.
  const size_t line = static_cast<size_t>(ny);
  for (int r = 0; r < nx; ++r) {
    // Both forms take 8 characters. Numbers from 10000 on use the full seven places before the
    // blank, so the first value still starts right after the bar position at offset 7.
    if (r < 10000) std::fprintf(stream, " %4d   ", r);
    else std::fprintf(stream, "%7d ", r);
    const size_t first = static_cast<size_t>(r) * line;
    for (size_t i = first; i < first + line; ++i) {
      char text[64];
      // The longest results, such as "-1.234e+100" and "-2147483648", are 11 characters and just
      // fill the field printed below.
      switch (data_type) {
        case kPixelDouble: std::snprintf(text, sizeof text, "%.3e", ddata[i]); break;
        case kPixelFloat: std::snprintf(text, sizeof text, "%.3e", static_cast<double>(fdata[i])); break;
        case kPixelInt: std::snprintf(text, sizeof text, "%d", idata[i]); break;
        default: std::snprintf(text, sizeof text, "%d", static_cast<int>(sdata[i])); break;
      }
      std::fprintf(stream, "%11s  ", text);
    }
    std::fputc('\n', stream);
  }
}

// Tests the stream once up front, so a closed file is reported with the WriteAll code rather than
// by one of the parts. The keyword lines have to come before the column header that WriteImage
// prints.
void TableOutputImage::WriteAll(OutputList* list) {
  if (!HasName() || !RequireOpen(code_of(fn::TABLEOUT_WRITEALL, msg::VALUE_MISSING))) return;
  WriteGeneral();
  WriteParameterList(list);
  WriteImage();
}

// Same order as the other overload, but the parameter list is written by the overload that takes
// no list.
void TableOutputImage::WriteAll() {
  if (!HasName() || !RequireOpen(code_of(fn::TABLEOUT_WRITEALL, msg::VALUE_MISSING))) return;
  WriteGeneral();
  WriteParameterList();
  WriteImage();
}

}  // namespace pixcore
