// tesscarve's multi-frame table: keywords (N_Images and the SIP tables),
// columns matched by the beginning of their names, and every data row as
// text. Numbers keep the table's own digits: each numeric cell and real
// keyword is parsed from its text into a double, so the frames are cut
// with, and described by, the table's full precision.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reproject/tesscarve/tesscarve.h"
#include "support/common/plain_file.h"
#include "support/module/module_numbers.h"
#include "support/table/tarn.h"
#include "support/table/tbl_handle.h"

namespace {

char keyword_letter(int type) {
  switch (type) {
    case TBL_TYPE_DOUBLE:
      return 'r';
    case TBL_TYPE_INT:
      return 'i';
    default:
      return 'c';  // text, and untyped keywords copied as text
  }
}

// A missing N_Images sets the status but does not stop the reading: the caller goes by the code,
// not the result, so missing columns are still reported in the same run. The frame count itself is
// taken from the data rows.
bool read_keywords(int h, const TblFileInfo* info, TesscarveKeywords* keys, ModuleStatus* s) {
  bool n_images = false;
  for (int k = 0; k < info->nkeys; ++k) {
    TblKeyword rec{};
    // A keyword that cannot be read is passed over, so the list may end up shorter than n_keys.
    if (tbl_keystruc(h, k, &rec) != 0) continue;
    TesscarveKeyword key{rec.name, keyword_letter(rec.type), rec.value};
    if (key.name == "N_Images") n_images = true;
    if (s->verbose) std::printf("key index %d name val [%s] [%s]\n", k, rec.name, rec.value);
    keys->push_back(key);
  }
  if (!n_images) grfs_printerr(s, "Missing Keyword N_Grfs in input GRF file");
  return n_images;
}

// Ties one polynomial's key names to its places in the options, so one reader serves all four. The
// pointers lead into the caller's record, and what is read lands there directly.
struct SipTable {
  const char* order_key;  // "A_ORDER"
  const char* coeff;      // "A_%d_%d"
  const char* tag;        // "a" for the verbose lines
  int* order;
  std::vector<double>* values;
};

// One polynomial; false when its order is outside what the tables hold.
bool read_sip_table(int h, const SipTable& t, TesscarveOptions* o, ModuleStatus* s) {
  char value[kTblKeyTextSize];
  int k = 0;
  // A table without this order key has no such polynomial; that is no error, and its order and
  // coefficients stay as they were. One order key of the four is enough to set sip.
  if (tbl_keyval(h, t.order_key, value, &k) != 0) return true;
  o->sip = 1;
  const int order = std::atoi(value);
  if (s->verbose) std::printf("%s_order =  %d\n", t.tag, order);
  // The bound is checked before the size is worked out: the largest order, 9, gives 10 x 10 = 100
  // values.
  if (order < 0 || order > kTcvMaxSipOrder) {
    std::printf("SIP order %s = %d outside 0 to 9 in input GRF file\n", t.order_key, order);
    s->code = module_code(kTcvFnGrfsRead, kTcvMsgParams);
    return false;
  }
  *t.order = order;
  // Order 2 makes 9 slots, and A_1_2 lands at 3 * 1 + 2 = 5.
  t.values->assign(static_cast<std::size_t>((order + 1) * (order + 1)), 0.0);
  for (int i = 0; i <= order; ++i) {
    for (int j = 0; j <= order; ++j) {
      char name[32];
      std::snprintf(name, sizeof name, t.coeff, i, j);
      // A missing coefficient key counts as 0, so the table need list only the terms it uses.
      const double v = tbl_keyval(h, name, value, &k) == 0 ? std::strtod(value, nullptr) : 0.0;
      (*t.values)[static_cast<std::size_t>((order + 1) * i + j)] = v;
      if (s->verbose) std::printf(" %s_order: name  [%s] val %12.6e\n", t.tag, name, v);
    }
  }
  return true;
}

bool read_sip(int h, TesscarveOptions* o, ModuleStatus* s) {
  const SipTable tables[] = {
      {"A_ORDER", "A_%d_%d", "a", &o->a_order, &o->a},
      {"B_ORDER", "B_%d_%d", "b", &o->b_order, &o->b},
      {"AP_ORDER", "AP_%d_%d", "ap", &o->ap_order, &o->ap},
      {"BP_ORDER", "BP_%d_%d", "bp", &o->bp_order, &o->bp},
  };
  for (const SipTable& t : tables) {
    if (!read_sip_table(h, t, o, s)) return false;
  }
  return true;
}

// The column number a name's beginning gives it; null for none.
int* role_of(const std::string& name, TesscarveColumns* c) {
  struct Role {
    const char* start;
    int TesscarveColumns::*field;
  };
  // No start here is the beginning of another, so the order of the entries does not matter.
  static const Role roles[] = {
      {"image_id", &TesscarveColumns::image_id},   {"crval1", &TesscarveColumns::crval1},
      {"crval2", &TesscarveColumns::crval2},       {"crpix1", &TesscarveColumns::crpix1},
      {"crpix2", &TesscarveColumns::crpix2},       {"cdelt1", &TesscarveColumns::cdelt1},
      {"cdelt2", &TesscarveColumns::cdelt2},       {"crota2", &TesscarveColumns::crota2},
      {"naxis1", &TesscarveColumns::naxis1},       {"naxis2", &TesscarveColumns::naxis2},
      {"cd1_1", &TesscarveColumns::cd1_1},         {"cd1_2", &TesscarveColumns::cd1_2},
      {"cd2_1", &TesscarveColumns::cd2_1},         {"cd2_2", &TesscarveColumns::cd2_2},
      {"proj_type", &TesscarveColumns::proj_type},
  };
  for (const Role& r : roles) {
    // Only the beginning is compared, and case counts: "crval1_deg" takes the crval1 role, while
    // "CRVAL1" and "crval" take none.
    if (name.compare(0, std::strlen(r.start), r.start) == 0) return &(c->*r.field);
  }
  return nullptr;
}

bool read_columns(int h, const TblFileInfo* info, int rows, TesscarveColumns* c,
                  TesscarveColumnList* columns, ModuleStatus* s) {
  for (int k = 0; k < info->ncols; ++k) {
    TblColInfo ci{};
    if (tbl_colinfo(h, k, &ci) != 0) {
      std::printf(" read_geom_input table error: Table col info \n");
      s->code = module_code(kTcvFnGrfsRead, kTcvMsgTableRead);
      return false;
    }
    TesscarveColumn col;
    col.name = ci.name;
    col.type = ci.type[0];
    // The cells get their full number now, with empty text and value 0.0, because read_rows fills
    // them by row index.
    col.cells.resize(static_cast<std::size_t>(rows));
    if (s->verbose) std::printf("param index %d name  [%s] %c \n", k, ci.name, col.type);
    // When two columns share a role's beginning, the later one overwrites the number, so the last
    // in the table is used.
    if (int* role = role_of(col.name, c)) *role = k;
    columns->push_back(std::move(col));
  }
  const int cds[] = {c->cd1_1, c->cd1_2, c->cd2_1, c->cd2_2};
  int all = 1;
  for (int k = 0; k < 4; ++k) {
    // One missing column holds this at 0 for the rest of the loop, and the frames then use cdelt
    // and crota2 instead of the cd columns.
    all = all && cds[k] >= 0;
    if (s->verbose) std::printf("cds cntr %d %d %d \n", k, cds[k], all);
  }
  c->all_cd = all;
  return true;
}

// Goes through the whole list instead of stopping at the first gap, so one run names all the
// missing columns.
void check_columns(const TesscarveColumns* c, ModuleStatus* s) {
  struct Need {
    int column;
    bool always;
    const char* message;
  };
  const Need needs[] = {
      {c->image_id, true, "Missing Column  'image_id' in  input GRF file"},
      {c->crval1, true, "Missing Column 'crval1' in input GRF file"},
      {c->crval2, true, "Missing Column 'crval2' in input GRF file"},
      {c->crpix1, true, "Missing Column 'crpix1' in input GRF file"},
      {c->crpix2, true, "Missing Column 'crpix2 in input GRF file"},
      {c->crota2, false, "Missing Column 'crota2' in input GRF file"},
      {c->cdelt1, false, "Missing Column 'cdelt1' in input GRF file"},
      {c->cdelt2, false, "Missing Column 'cdelt2' in input GRF file"},
      {c->naxis1, true, "Missing Column 'naxis1' in input GRF file"},
      {c->naxis2, true, "Missing Column 'naxis2' in input GRF file"},
      {c->proj_type, true, "Missing Column 'proj_type' in input GRF file"},
  };
  for (const Need& n : needs) {
    // crota2, cdelt1 and cdelt2 are needed only when the CD matrix is incomplete; the other
    // columns in the list always are.
    if (n.column < 0 && (n.always || !c->all_cd)) grfs_printerr(s, n.message);
  }
}

// One cell by its column's letter; a number keeps the text it was read from.
TesscarveCell make_cell(char type, const char* text, int i, int verbose) {
  TesscarveCell cell;
  switch (type) {
    case 'r':
    case 'd':
      cell.text = text;
      cell.number = std::strtod(text, nullptr);
      if (verbose) std::printf("i %d real %s\n", i, text);
      break;
    // Integer cells are the exception: their text is rebuilt from the parsed value, so "007" is
    // kept as "7" and "12.9" as "12".
    case 'i': {
      const int v = std::atoi(text);
      cell.number = v;
      cell.text = std::to_string(v);
      if (verbose) std::printf("i %d int  %d\n", i, v);
      break;
    }
    case 'c':
      cell.text = text;
      if (verbose) std::printf("i %d int  %s\n", i, text);
      break;
    default:
      break;
  }
  return cell;
}

// A cell of a number column must hold a leading number; text there would
// read as 0 and make a frame of no pixels or no scale.
bool number_cell_reads(char type, const char* text) {
  // The scanned value is thrown away and only success counts; make_cell parses the text again. The
  // type is tested first, so text columns pass unscanned.
  double unused = 0.0;
  return (type != 'r' && type != 'd' && type != 'i') || module_scan_double(text, &unused);
}

// Result: false when a number cell holds no number (status set).
bool read_rows(int h, int rows, TesscarveColumnList* columns, ModuleStatus* s) {
  const int verbose = s->verbose;
  int cntr = 0;
  for (int row = 0; row < rows; ++row) {
    for (std::size_t k = 0; k < columns->size(); ++k) {
      int st = 0;
      const char* text = tbl_colstr(h, row, static_cast<int>(k), &st);
      if (st == TBL_EOF || st == TBL_READERR) return true;
      TesscarveColumn& col = (*columns)[k];
      if (!number_cell_reads(col.type, text)) {
        std::printf(" read_grf_input table error: row %d column %s holds no number: [%s]\n",
                    row + 1, col.name.c_str(), text);
        s->code = module_code(kTcvFnGrfsRead, kTcvMsgTableRead);
        return false;
      }
      col.cells[static_cast<std::size_t>(row)] =
          make_cell(col.type, text, static_cast<int>(k), verbose);
      if (verbose) {
        std::printf("cntr %d i %d val %s\n", cntr, static_cast<int>(k),
                    col.cells[static_cast<std::size_t>(row)].text.c_str());
      }
      ++cntr;
    }
  }
  return true;
}

}  // namespace

void tesscarve_read_grfs(TesscarveOptions* o, const TesscarveFiles* f, ModuleStatus* s,
                         TesscarveColumns* c, TesscarveKeywords* keys,
                         TesscarveColumnList* columns) {
  if (module_inherits_failure(s)) return;
  if (s->verbose) std::printf(" grf_updat_table: GRF input filename = %s\n", f->grf_in);
  // The table is opened as an ordinary file and closed again before tbl_open sees it, which gives
  // a file that cannot be opened its own code: 0x080011 here, 0x040011 when tbl_open itself fails.
  std::FILE* plain =
      skyweave::opens_as_plain_file(f->grf_in) ? std::fopen(f->grf_in, "r") : nullptr;
  if (plain == nullptr) {
    std::printf(" read_grf_input table error: open ifile = %s\n", f->grf_in);
    s->code = module_code(kTcvFnGrfsRead, kTcvMsgFopen);
    return;
  }
  std::fclose(plain);
  TblFileInfo* info = nullptr;
  TblHandle table(tbl_open(f->grf_in, &info));
  if (table.get() < 0) {
    std::printf(" read_grf_input table error: open ifile = %s\n", f->grf_in);
    s->code = module_code(0x04, kTcvMsgFopen);
    return;
  }
  const int h = table.get();
  o->n_keys = info->nkeys;
  o->n_cols = info->ncols;
  if (s->verbose) {
    std::printf(" Number of keywords = %d\n", o->n_keys);
    std::printf(" Number of parameters %d\n", o->n_cols);
  }
  int rows = 0;
  tbl_numcheck(h, &rows);
  // Roles are gathered in a local record and copied out only after the checks, so a failure there
  // leaves the caller's column numbers untouched. The keyword and column lists are filled directly
  // and may hold entries after a failure.
  TesscarveColumns found;
  found.n_frames = rows;
  read_keywords(h, info, keys, s);
  if (!read_sip(h, o, s)) return;
  if (!read_columns(h, info, rows, &found, columns, s)) return;
  check_columns(&found, s);
  // Missing keywords and missing columns both arrive here through the status, as neither check
  // stops the run itself. Cells are read only past this point, with the needed columns known to
  // exist.
  if (s->code != 0) return;
  *c = found;
  read_rows(h, rows, columns, s);
}

// Only records the miss and returns; stopping is left to the caller. The code is the same for each
// miss, so the printed line alone tells which it was.
void grfs_printerr(ModuleStatus* status, const char* message) {
  std::printf("%s\n", message);
  status->code = module_code(kTcvFnGrfsRead, kTcvMsgMissingColumn);
}
