/*
 * Fills parameters from one section of a comma-separated text file. read_namelist loads the whole
 * file, finds the section name and cuts the text after it into items at commas, until an item
 * holds another "&" or the text ends. Each item is split into key and value, and apply_item passes
 * the value to the code for that key, which may refuse it. Refusals go through warn, which marks
 * the shared NamelistState, so they lower the final result to -1 without stopping the read.
 */
#include "frames/refgrid/refgrid_namelist.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/header/namelist_item.h"

namespace {

// find_section takes the length from this array's size, so it must stay an array and not become a
// pointer.
const char kSection[] = "&REFGRIDIN";
const std::string kWarn = "\n* * * W A R N I N G:  ";
const std::string kR = " value specified multiple times\n                      in namelist file and/or"
                       " on command line (ignored).\n";
const std::string kF1 = " name specified multiple times in\n                      namelist file (ignored).\n";
const std::string kF2 = " name specified both on command line\n                      and in"
                        " namelist file (ignored).\n";

// Which file names the namelist itself has set, for the wording of the
// already-set warning.
struct NamelistState {
  bool input_from_namelist = false;
  bool output_from_namelist = false;
  int result = 1;
};

void warn(NamelistState* s, const std::string& text) {
  std::printf("%s", text.c_str());
  s->result = -1;
}

// Unquoted values keep the rest of the item, line end included; a text
// parameter must not carry that into file names or the GRF table.
std::string trimmed_text(const std::string& value) {
  // Only the end is trimmed: "TAN \r\n" becomes "TAN", leading blanks stay, and a value of nothing
  // but white space becomes empty.
  const std::size_t end = value.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

void set_file_name(const std::string& value, const char* what, bool* from_namelist,
                   std::string* name, NamelistState* s) {
  // A name that is present but not flagged as the namelist's own came from the command line, which
  // selects the wording kF2.
  if (!refgrid_name_unset(*name)) {
    warn(s, kWarn + what + (*from_namelist ? kF1 : kF2));
    return;
  }
  *name = trimmed_text(value);
  *from_namelist = true;
}

void set_text(const std::string& value, const char* what, std::string* text, NamelistState* s) {
  if (*text != kRefgridUnsetText) {
    warn(s, kWarn + what + kR);
    return;
  }
  *text = trimmed_text(value);
}

// A threshold (> 0) or the padding (>= 0), given as a decimal number.
void set_real(const std::string& value, const char* key, const std::string& already_set,
              bool zero_ok, double* out, NamelistState* s) {
  if (*out != kRefgridUnsetReal) {
    warn(s, already_set);
    return;
  }
  // Text that is not a number reads as 0.0, which a threshold refuses and the padding accepts.
  const double v = std::atof(value.c_str());
  if (zero_ok ? v >= 0.0 : v > 0.0) {
    *out = v;
    return;
  }
  char line[160];
  // The parameter keeps its unset marker here, so a later item with a valid value can still set
  // it.
  std::snprintf(line, sizeof line, "\n                      %f (should be %s; ignored).\n", v,
                zero_ok ? ">= 0.0" : "> 0.0");
  warn(s, kWarn + "Unexpected " + key + (zero_ok ? " value" : " threshold value") +
              " specified:" + line);
}

void set_iterations(const std::string& value, RefgridParams* p, NamelistState* s) {
  if (p->max_iterations != kRefgridUnsetInt) {
    warn(s, kWarn + "Max_Num_Iterations threshold" + kR);
    return;
  }
  const int n = std::atoi(value.c_str());
  if (n > 0) {
    p->max_iterations = n;
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, "\n                      %d (should be > 0; ignored).\n", n);
  warn(s, kWarn + "Unexpected Max_Num_Iterations threshold value specified:" + line);
}

void set_rotation(const std::string& value, RefgridParams* p, NamelistState* s) {
  if (p->crota2.given) {
    warn(s, kWarn + "input_crota2" + kR);
    return;
  }
  // Set for both forms, so that a second CROTA2 is ignored and refine_refgrid leaves the rotation
  // alone. A value beginning with a capital A asks for the mean of the frames' rotations, any
  // other is read as a number.
  p->crota2.given = 1;
  if (!value.empty() && value[0] == 'A') {
    p->crota2.mean = 1;
  } else {
    p->crota2.value = std::atof(value.c_str());
  }
}

// There is no already-set test here: a later NL_print replaces an earlier one, and a number other
// than 0 or 1 turns printing off with a warning.
void set_nl_print(const std::string& value, RefgridParams* p, NamelistState* s) {
  const int v = std::atoi(value.c_str());
  if (v == 0 || v == 1) {
    p->nl_print = v;
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, " value: %d (should be 1 or 0; ignored).\n", v);
  warn(s, kWarn + "Undefined NL_print" + line);
  p->nl_print = 0;
}

// Applies one item; keys are case-sensitive and unknown keys are skipped.
void apply_item(const std::string& key, const std::string& value, RefgridParams* p,
                NamelistState* s) {
  if (key == "Input_TBL_Filename") {
    set_file_name(value, "Input file", &s->input_from_namelist, &p->input_table, s);
  } else if (key == "Output_GRF_Filename") {
    set_file_name(value, "Output file", &s->output_from_namelist, &p->output_grf, s);
  } else if (key == "CROTA2") {
    set_rotation(value, p, s);
  } else if (key == "Delta_Max_CRPIX") {
    // The false refuses zero: the loop in refgrid_derive_frame ends once its changes fall below
    // the thresholds, which absolute values can never do with a threshold of 0.
    set_real(value, "Delta_Max_CRPIX", kWarn + "Delta_Max_CRPIX threshold" + kR, false,
             &p->delta_max_crpix, s);
  } else if (key == "Delta_Theta_Min") {
    set_real(value, "Delta_Theta_Min", kWarn + "Delta_Theta_Min threshold" + kR, false,
             &p->delta_theta_min, s);
  } else if (key == "Edge_Padding") {
    set_real(value, "Edge_Padding",
             kWarn + "Edge_Padding value specified multiple times in\n"
                     "                      namelist file and/or on command line (ignored).\n",
             true, &p->edge_padding, s);
  } else if (key == "Max_Num_Iterations") {
    set_iterations(value, p, s);
  } else if (key == "Projection_Type") {
    set_text(value, "Fiducial projection type", &p->projection, s);
  } else if (key == "Coordinate_System") {
    set_text(value, "Fiducial coordinate system", &p->coord_system, s);
  } else if (key == "Equinox") {
    if (p->equinox != kRefgridUnsetInt) {
      warn(s, kWarn + "Fiducial equinox" + kR);
    } else {
      p->equinox = std::atoi(value.c_str());
    }
  } else if (key == "NL_print") {
    set_nl_print(value, p, s);
  }
  // "Comment" and unknown keys: nothing to do.
}

// Reads the whole file; false (message printed) when it cannot be opened or
// holds nothing.
bool load_file(const std::string& fname, std::string* text) {
  std::ifstream in(fname, std::ios::binary);
  if (!in) {
    std::printf("\n* * * E R R O R:  Opening of namelist file %s failed.\n", fname.c_str());
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  if (text->empty()) {
    std::printf("\n* * * E R R O R:  Reading of namelist file %s failed.\n", fname.c_str());
    return false;
  }
  return true;
}

// Position just after the section name, or npos when no "&" is followed by
// the whole name.
std::size_t find_section(const std::string& text) {
  const std::size_t len = sizeof kSection - 1;
  for (std::size_t pos = text.find('&'); pos != std::string::npos; pos = text.find('&', pos + 1)) {
    // Too little text is left here, and a later "&" would have even less, so the search can end.
    if (text.size() - pos < len) return std::string::npos;
    if (text.compare(pos, len, kSection) == 0) return pos + len;
  }
  return std::string::npos;
}

}  // namespace

int read_namelist(const std::string& fname, RefgridParams* p) {
  if (p->verbose >= 1) std::printf("\nRead namelist information.\n");
  std::string text;
  if (!load_file(fname, &text)) return 0;
  std::size_t pos = find_section(text);
  if (pos == std::string::npos) {
    std::printf("\n* * * E R R O R:  Failed to find desired section of namelist %s\n", fname.c_str());
    return 0;
  }
  NamelistState state;
  for (;;) {
    const std::size_t comma = text.find(',', pos);
    // A value cannot contain a comma, since the cut comes before the parser sees the item.
    const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // The item with the "&" is dropped whole, so a setting just before a closing "&END" takes
    // effect only if a comma follows it.
    if (item.find('&') != std::string::npos) break;
    std::string key, value;
    if (tess_parse_namelist_str(item, key, value) > 0) {
      std::printf("\n* * * E R R O R:  Reading of namelist file %s failed.\n", fname.c_str());
      return 0;
    }
    apply_item(key, value, p, &state);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  // Tested after the loop because NL_print may stand anywhere in the section; the whole file is
  // printed, not just the section.
  if (p->nl_print == 1) std::printf("\n%s\n", text.c_str());
  return state.result;
}
