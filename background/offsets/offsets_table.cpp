// The offset table: its header (the Offset and Image_id columns, found by
// name in any case) and all its rows, read and checked against the image
// list before any image is touched.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "background/offsets/offsets.h"
#include "support/table/tarn.h"

namespace {

// Overwrites whatever code was there, so the last failure wins. It does not stop the caller, which
// has to return by itself.
void fail(ModuleStatus* s, int function, int message) { s->code = module_code(function, message); }

// Trailing and leading blanks are not part of a column's name.
void trimmed_copy(char* out, std::size_t size, const char* text) {
  while (*text == ' ') ++text;
  // The length is taken after the leading blanks are skipped. A name of blanks alone ends with n
  // at 0 and gives an empty string.
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  // A longer name is cut to leave room for the terminator. size must be at least 1, as size - 1
  // would wrap at 0.
  if (n >= size) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// Row r's offset and Image_id; false at the table's end (*end) or on failure.
bool read_row(OffsetTableRecord* t, int r, double* offset, int* id, bool* end, ModuleStatus* s) {
  // The offset cell is read first, and its TBL_EOF is what marks the end of the table. Any other
  // bad result, from either cell, is a read failure. Both column numbers must have been found
  // beforehand.
  int st = tbl_colval(t->handle, r, t->offset_col, TBL_TYPE_DOUBLE, offset);
  if (st == TBL_EOF) {
    *end = true;
    return false;
  }
  if (st == TBL_OK) st = tbl_colval(t->handle, r, t->id_col, TBL_TYPE_INT, id);
  if (st == TBL_OK) return true;
  std::printf(" read_geom_input table error: Read Data\n");
  fail(s, kOfFnReadTable, kOfMsgDataRead);
  return false;
}

// Mismatches between table and list carry the compute function's code although they are found
// while reading rows; the tests expect that pair.
void unmatched(ModuleStatus* s) { fail(s, kOfFnCompute, kOfMsgUnmatchedList); }

}  // namespace

void tbl_printerr(ModuleStatus* status, const char* message) {
  std::printf("%s\n", message);
  fail(status, kOfFnReadTable, kOfMsgMissingColumn);
}

// Leaves the table open in t->handle for the row reader, and on the failures after opening too;
// offsetpeel_exit closes it.
void offsetpeel_read_tblhdr(const char* name, OffsetTableRecord* t, ModuleStatus* s) {
  TblFileInfo* info = nullptr;
  t->handle = tbl_open(name, &info);
  if (t->handle < 0) {
    std::printf(" read_tbl_input table error: open ifile = %s\n", name);
    fail(s, kOfFnReadTable, kMsgFopenFailed);
    return;
  }
  t->ncols = info->ncols;
  if (s->verbose) std::printf("nparms %d\n", t->ncols);
  t->columns.assign(static_cast<std::size_t>(t->ncols), OffsetColumn{});
  for (int c = 0; c < t->ncols; ++c) {
    TblColInfo col{};
    if (tbl_colinfo(t->handle, c, &col) != TBL_OK) {
      std::printf(" read_geom_input table error: Table col info \n");
      fail(s, kOfFnReadTable, kOfMsgColInfo);
      return;
    }
    OffsetColumn& out = t->columns[static_cast<std::size_t>(c)];
    trimmed_copy(out.name, sizeof out.name, col.name);
    out.number = c;
    // Keeps the first letter of the type, 'i' for "int"; a column with no type is taken as 'r'.
    out.type = (col.type[0] == '\0' || col.type[0] == ' ') ? 'r' : col.type[0];
    // The whole trimmed name has to match, so del_Offset is not taken for Offset. If a name occurs
    // twice, the later column is used.
    if (strcasecmp(out.name, "offset") == 0) t->offset_col = c;
    if (strcasecmp(out.name, "image_id") == 0) t->id_col = c;
    if (s->verbose) {
      std::printf("indx %d name[%s] type [%s]\n", c, col.name, col.type);
      std::printf("pind %d name  [%s] type [%s]\n", c, out.name, col.type);
      std::printf("Tbl col %d %c %s\n", c, out.type, out.name);
    }
  }
  if (s->verbose) std::printf("chks id offset %d %d \n", t->id_col, t->offset_col);
  // Both checks run, so a table lacking both columns gets both messages. They rely on the column
  // numbers being negative until found.
  if (t->id_col < 0) tbl_printerr(s, "Missing Column 'Image_id' in input TABLE file");
  if (t->offset_col < 0) tbl_printerr(s, "Missing Column 'Offset' in input TABLE file");
}

// Accepts exactly count rows with ids from 1 to count and no repeats, so each image gets one
// offset. offsets and images grow together: entry i of both comes from row i.
void offsetpeel_read_offsets(int count, OffsetTableRecord* t, ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  std::vector<char> taken(static_cast<std::size_t>(count), 0);
  for (int r = 0;; ++r) {
    double offset = 0.0;
    int id = 0;
    bool end = false;
    if (!read_row(t, r, &offset, &id, &end, s)) {
      if (!end) return;
      // At the end r is the number of rows read: three rows for five images stop with r at 3.
      if (r < count) {
        std::printf("number of offsets is less than the number of images\n");
        unmatched(s);
      }
      return;
    }
    if (s->verbose) std::printf(" im %d offset %f\n", r, offset);
    // Tested before the id, so a sixth row for five images is reported as one too many even if its
    // id is a repeat.
    if (r >= count) {
      std::printf("number of offsets is greater than the number of images\n");
      unmatched(s);
      return;
    }
    // Ids count from 1. This test also keeps the index id - 1 into taken within bounds.
    if (id < 1 || id > count) {
      std::printf("row %d of the offset table: Image_id %d names no image of the list\n", r + 1,
                  id);
      unmatched(s);
      return;
    }
    if (taken[static_cast<std::size_t>(id - 1)]) {
      std::printf("row %d of the offset table: Image_id %d names an image of an earlier row\n",
                  r + 1, id);
      unmatched(s);
      return;
    }
    taken[static_cast<std::size_t>(id - 1)] = 1;
    t->offsets.push_back(offset);
    // Stored from 0 to index the list directly: ids 1, 3, 5, 2, 4 become 0, 2, 4, 1, 3.
    t->images.push_back(id - 1);
  }
}
