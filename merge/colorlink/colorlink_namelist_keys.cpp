/*
 * Turns one key and its value text into a field of the namelist record, a file-name count or, for
 * a few keys, a run setting written at once. The key is offered in turn to the numbered keys, the
 * file-name keys and the single-value keys; each group answers 2 to pass it on. Other answers are
 * 1 for accepted, -1 for a printed warning and 0 for a fatal error that stops the reading. A
 * warning is also kept in the shared NamelistRead, so a later good key does not hide it.
 */
#include "merge/colorlink/colorlink_namelist_keys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "merge/colorlink/colorlink_cmdline.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

// A quoted file name: the character before the name is skipped and the
// name ends at the next quote, so names cannot hold blanks.
int read_file_name(const std::string& value, std::string* name) {
  // An empty value is caught first because substr(1) on it would throw; it yields an empty name.
  // 'a.tbl' in quotes yields a.tbl.
  const std::string rest = value.empty() ? "" : value.substr(1);
  const std::string text = rest.substr(0, rest.find('\''));
  if (!colorlink_name_fits(text)) return 0;
  *name = text;
  return 1;
}

// "<prefix><n>" with one digit n in 1..last: n, else 0.
int key_number(const std::string& key, const char* prefix, int last) {
  const std::size_t length = std::strlen(prefix);
  // The length test admits exactly one character after the prefix: SNR_Bin9 gives 9, while
  // SNR_Bin12 and a bare SNR_Bin give 0. Numbers start at 1, so 0 can stand for no match.
  if (key.size() != length + 1 || key.compare(0, length, prefix) != 0) return 0;
  const int n = key[length] - '0';
  return n >= 1 && n <= last ? n : 0;
}

bool quoted_at_end(const std::string& value) { return !value.empty() && value.back() == '\''; }

void missing_leading_quote(const std::string& value) {
  std::printf("\n* * * E R R O R:  Missing leading quote in optional table column: %s\n",
              value.c_str());
}

int read_table_column(const std::string& key, const std::string& value, ColorlinkNamelist* nl) {
  char word[19] = "";
  int n = 0;
  // The width 18 is the length of Input_Table_Column, so the word stops there and %d takes the
  // rest: Input_Table_Column12 gives 12. Without a number n stays 0 and is refused below.
  std::sscanf(key.c_str(), "%18s%d", word, &n);
  if (n < 1 || n > kColorlinkMaxOptCols) {
    std::printf("\n* * * E R R O R:  Unexpected optional table column no.: %d\n", n);
    return 0;
  }
  if (!quoted_at_end(value)) {
    std::printf("\n* * * E R R O R:  Missing trailing quote in optional table column: %s\n",
                value.c_str());
    return 0;
  }
  // front() needs a non-empty value, which the trailing-quote check has already ensured.
  if (value.front() != '\'') {
    missing_leading_quote(value);
    return 0;
  }
  // A lone quote passes both quote checks as first and last character, so its length is tested
  // before both ends are cut off.
  const std::string name = value.size() < 2 ? "" : value.substr(1, value.size() - 2);
  if (name.size() > kColorlinkMaxColumnName) {
    std::printf(
        "\n* * * E R R O R:  Optional table column name too long (more than %zu characters): %s\n",
        kColorlinkMaxColumnName, name.c_str());
    return 0;
  }
  nl->opt_column[n - 1] = name;
  // Counts entries, not distinct columns. check_optional_columns later requires the first
  // opt_column_count names to be set, so columns 1 and 3 alone give count 2 and fail on the
  // missing column 2.
  ++nl->opt_column_count;
  // These flags are run settings, written during reading; they hold the column's index from 0, so
  // Input_Table_Column3 gives 2.
  if (name == "status") status_value_flag = n - 1;
  if (name == "SNR") snr_value_flag = n - 1;
  return 1;
}

// Int_Blank and Real_Blank: a word, optionally quoted.
int read_blank(const std::string& key, const std::string& value, ColorlinkNamelist* nl) {
  // This text is the record's own mark for "not given", so storing it could not be told from
  // leaving the key out.
  if (value == kColorlinkNone) {
    std::printf("\n* * * W A R N I N G:  Unexpected %s value: %s (ignored).\n", key.c_str(),
                value.c_str());
    return -1;
  }
  std::string text = value;
  if (quoted_at_end(value)) {
    // The size test refuses a lone quote, which would otherwise count as both the opening and the
    // closing one.
    if (value.front() != '\'' || value.size() < 2) {
      missing_leading_quote(value);
      return 0;
    }
    text = value.substr(1, value.size() - 2);
  }
  const bool real = key == "Real_Blank";
  const int r = check_blank_value(text, key.c_str(), real ? &nl->real_blank : &nl->int_blank);
  // The width is set only for an accepted text, quotes excluded, plus one: a four-character text
  // gives 5. Index 0 belongs to Real_Blank and 1 to Int_Blank.
  if (r == 1) blank_width[real ? 0 : 1] = static_cast<int>(text.size()) + 1;
  return r;
}

// Dump and Project: 1 or 2; Dump 0 is ignored without a warning.
int read_choice(const std::string& value, const char* warning, bool zero_ignored, char* out) {
  const int v = std::atoi(value.c_str());
  if (v == 1 || v == 2) {
    *out = static_cast<char>(v);
    return 1;
  }
  // atoi gives 0 for text without a leading number too, so such a Dump value is also passed over
  // silently, while Project warns.
  if (v == 0 && zero_ignored) return 1;
  std::printf("\n* * * W A R N I N G:  %s - %d (ignored).\n", warning, v);
  return -1;
}

// Accepts 0 to `last` inclusive. A refused value leaves *out as it was, so an earlier accepted
// entry stays in force.
int read_range(const std::string& value, int last, const char* what, int* out) {
  const int v = std::atoi(value.c_str());
  if (v >= 0 && v <= last) {
    *out = v;
    return 1;
  }
  std::printf("\n* * * W A R N I N G:  Undefined %s value - %d (ignored).\n", what, v);
  return -1;
}

int read_nl_print(const std::string& value, ColorlinkNamelist* nl) {
  const int v = std::atoi(value.c_str());
  if (v == 0 || v == 1) {
    nl->nl_print = v;
    return 1;
  }
  std::printf("\n* * * W A R N I N G:  Undefined NL_print value: %d - ignored.\n", v);
  // Unlike read_range, a refused value resets the field, which cancels an NL_print 1 read earlier.
  nl->nl_print = 0;
  return -1;
}

// The numbered keys; 2 when `key` is none of them.
int read_numbered_key(const std::string& key, const std::string& value, NamelistRead* read) {
  ColorlinkNamelist* nl = read->nl;
  if (const int n = key_number(key, "Input_PS_Filename", kColorlinkMaxBands)) {
    // Counted before the name is read, because check_input_names relies on these counts to find
    // repeated and skipped input numbers.
    ++nl->input_mentions[n - 1];
    return read_file_name(value, &nl->input[n - 1]);
  }
  if (const int n = key_number(key, "Trace_PS", kColorlinkMaxBands)) {
    nl->trace_ps[n - 1] = std::atoi(value.c_str());
    return 1;
  }
  if (const int n = key_number(key, "SNR_Threshold", kColorlinkMaxBands)) {
    nl->snr_threshold[n - 1] = static_cast<float>(std::atof(value.c_str()));
    return 1;
  }
  if (const int n = key_number(key, "SNR_Bin", 9)) {
    nl->snr_bin[n - 1] = static_cast<float>(std::atof(value.c_str()));
    return 1;
  }
  // Only the prefix is compared, so a key with a bad or absent column number ends in
  // read_table_column's fatal error, not in the unknown-keyword warning.
  if (key.compare(0, 18, "Input_Table_Column") == 0) return read_table_column(key, value, nl);
  return 2;
}

// The file-name keys; 2 when `key` is none of them.
int read_file_key(const std::string& key, const std::string& value, NamelistRead* read) {
  ColorlinkNamelist* nl = read->nl;
  ColorlinkFileCounts* c = read->counts;
  if (key == "Output_KX_Filename") {
    // The count rises with each entry, even a repeated one, while the stored name is that of the
    // last accepted entry.
    ++c->nl_output;
    return read_file_name(value, &nl->output);
  }
  if (key == "Output_SPCMB_Filename") {
    ++c->nl_counts;
    return read_file_name(value, &nl->counts);
  }
  if (key == "Output_STAT_Filename") {
    ++c->nl_stat;
    return read_file_name(value, &nl->stat);
  }
  if (key == "Input_BPRU_Filename") return read_file_name(value, &nl->bpru);
  if (key == "Output_DUMP_Filename_Base") return read_file_name(value, &nl->dump_base);
  return 2;
}

float as_float(const std::string& value) { return static_cast<float>(std::atof(value.c_str())); }

// The keys of one value each; 2 when `key` is none of them.
int read_value_key(const std::string& key, const std::string& value, ColorlinkNamelist* nl) {
  const double d = std::atof(value.c_str());
  if (key == "Dump") return read_choice(value, "Unexpected dump level", true, &nl->dump);
  if (key == "Project") return read_choice(value, "Unknown project", false, &nl->project);
  // The comma expression stores the value and then returns 1. Here and below, text that atof
  // cannot read is stored as 0.
  if (key == "ChiSq_Denom_Min") return nl->chisq_denom_min = d, 1;
  if (key == "Epsilon") return nl->epsilon = d, 1;
  if (key == "SigMin") return nl->sig_min = d, 1;
  if (key == "Chi_Sq_Max") return nl->chi_sq_max = as_float(value), 1;
  if (key == "Pseudo_Chi_Sq_Max") return nl->pseudo_chi_sq_max = as_float(value), 1;
  if (key == "LR_Scale_Fact") return nl->lr_scale_fact = as_float(value), 1;
  if (key == "Pseudo_Pos_SF") return nl->pseudo_pos_sf = as_float(value), 1;
  if (key == "Pseudo_Phot_SF") return nl->pseudo_phot_sf = as_float(value), 1;
  if (key == "X_Window") return nl->x_window = as_float(value), 1;
  if (key == "Y_Window") return nl->y_window = as_float(value), 1;
  if (key == "Status_Check_Flag")
    return read_range(value, 2, "Status_Check_Flag", &nl->status_check_flag);
  if (key == "Status_Threshold")
    return read_range(value, 6, "Status_Threshold", &nl->status_threshold);
  if (key == "Int_Blank" || key == "Real_Blank") return read_blank(key, value, nl);
  if (key == "Warning_Max") return nl->warning_max = std::atoi(value.c_str()), 1;
  if (key == "NL_print") return read_nl_print(value, nl);
  // Accepted so that it raises no unknown-keyword warning; its value is dropped.
  if (key == "Comment") return 1;
  return 2;
}

}  // namespace

int check_blank_value(const std::string& value, const char* key, std::string* stored) {
  // The length limit also bounds the later strcpy in apply_orlix_settings to 15 characters and the
  // terminating NUL. An empty text is accepted.
  bool blank = value.size() > kColorlinkMaxColumnName;
  for (char c : value) blank = blank || std::isspace(static_cast<unsigned char>(c));
  if (blank) {
    std::printf("\n* * * W A R N I N G:  Unexpected %s value: \"%s\" (ignored).\n", key,
                value.c_str());
    return -1;
  }
  *stored = value;
  return 1;
}

int colorlink_namelist_key(const std::string& key, const std::string& value, NamelistRead* read) {
  int r = read_numbered_key(key, value, read);
  if (r == 2) r = read_file_key(key, value, read);
  if (r == 2) r = read_value_key(key, value, read->nl);
  if (r == 2) {
    std::printf("\n* * * W A R N I N G:  Unknown namelist keyword: %s - ignored.\n", key.c_str());
    r = -1;
  }
  // Only warnings are recorded here. A 0 travels back through the return value, and the callers
  // stop at once on it.
  if (r == -1) read->result = -1;
  return r;
}
