// The header of an output made from a source frame: fixed groups of
// keywords copied from the source as whole cards (value and comment), with
// the writer's own cards inserted after chosen groups, CD elements the
// source lacks filled from the run's matrix, and the source's COMMENT cards.
// Each writer supplies only its tables (a HeaderCopyPlan).
#pragma once

#include <fitsio.h>

#include <string>
#include <vector>

#include "support/module/module_kit.h"

// A card the writer makes itself (update-or-append).
struct HeaderCard {
  enum class Type { kString, kDouble, kInt };
  std::string key;
  Type type = Type::kString;
  std::string text;    // kString
  double number = 0;   // kDouble
  int integer = 0;     // kInt
  std::string comment;
};

HeaderCard string_card(const std::string& key, const std::string& value,
                       const std::string& comment);
HeaderCard double_card(const std::string& key, double value, const std::string& comment);

// One group: its keywords in order, copied when the source has them, and
// the cards written right after the group.
struct HeaderGroup {
  std::vector<const char*> keys;
  bool required = false;      // a keyword the source lacks is a write failure
  bool report_read = false;   // failures print "stat %d for kwd [%s]\n"
  bool report_write = false;
  std::vector<HeaderCard> then;
};

struct HeaderCopyPlan {
  std::vector<HeaderGroup> groups;
  // CD1_1, CD1_2, CD2_1, CD2_2 [deg/px] written (comment "CD matrix element
  // with Pointing Recon") where the source lacks them; null: not filled.
  const double* cd = nullptr;
  // Every COMMENT card of the source, in its order, but for those the new
  // header already holds word for word.
  bool comments = true;
  int function = 0;      // function code of the copy's failures
};

// A group of these keywords, with no further settings.
HeaderGroup header_group(std::vector<const char*> keys);

// The groups every co-addition writer starts from: standard, programme,
// time, pointing, photometric, data flow (keys only, nothing inserted).
HeaderGroup standard_group();
HeaderGroup programme_group();
HeaderGroup time_group();
HeaderGroup pointing_group();
HeaderGroup photometric_group();
HeaderGroup data_flow_group();

// copy_header_groups: writes the plan's cards into dst, whose primary image
// already exists. A copied keyword replaces a card of the same name or is
// appended; a structural keyword (SIMPLE, BITPIX, NAXIS, NAXISn) only
// replaces one that dst holds, so the copy never changes dst's layout.
//   Result: true; false with status->code = (plan.function << 16) |
//     0x16  a source card cannot be read (other than "not there")
//     0x07  a card cannot be written, or a required one is missing
//     0x1A  the source's cards cannot be counted or read for COMMENTs
//   With verbose on prints " Copying  header keywords\n" and "key [%s]\n"
//   for every keyword handled.
bool copy_header_groups(fitsfile* src, fitsfile* dst, const HeaderCopyPlan& plan,
                        ModuleStatus* status);
