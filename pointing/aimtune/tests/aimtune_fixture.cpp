/*
 * Builds a small synthetic field on disk for running a program on it, and compares FITS files byte
 * by byte before and after such a run. The RunDir constructor fixes five sky positions, projects
 * them into every frame and writes frames, tables and lists into one temporary folder. The
 * positions stay in stars_, so an absolute list written later describes the same stars. run works
 * inside that folder, and log and exists then look at what is there. added_header_keys needs no
 * folder, only the bytes read before and after.
 */
#include "pointing/aimtune/tests/aimtune_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "synth/fits_frames.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace aimtune_test {

using skyweave::synth::write_text_file;

const std::vector<std::string> kRefinedKeys = {
    "SOFTWARE", "PTGVERSN", "RFNDFLAG", "RARFND",  "DECRFND",  "CT2RFND",  "PA_RFND",  "ERARFND",
    "EDECRFND", "EPA_RFND", "CSRDRFND", "NASTROM", "RARESID",  "DECRESID", "PA_RESID", "XC_RESID",
    "YC_RESID", "EXCRESID", "EYCRESID", "CSDXCYC", "CD11RFND", "CD12RFND", "CD21RFND", "CD22RFND"};

namespace {

// The primary header's cards before END, and the header's length in bytes.
std::vector<std::string> primary_cards(const std::string& bytes, std::size_t* length) {
  std::vector<std::string> cards;
  *length = bytes.size();
  // FITS headers are 80-byte cards without line breaks; a trailing piece shorter than a card is
  // ignored.
  for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
    const std::string card = bytes.substr(at, 80);
    // A header fills whole 2880-byte blocks, so END at byte 2880 gives a length of 5760. Without
    // END the length stays the full file size.
    if (card.compare(0, 8, "END     ") == 0) {
      *length = (at / 2880 + 1) * 2880;
      break;
    }
    cards.push_back(card);
  }
  return cards;
}

}  // namespace

std::vector<std::string> added_header_keys(const std::string& before, const std::string& after,
                                           std::string* why) {
  std::size_t head_before = 0, head_after = 0;
  const auto old_cards = primary_cards(before, &head_before);
  const auto new_cards = primary_cards(after, &head_after);
  std::vector<std::string> added;
  *why = "";
  // The size test must come first: std::equal reads as many new cards as there are old ones. The
  // std::min calls keep substr from throwing when the padded header length exceeds the file size.
  if (new_cards.size() < old_cards.size() ||
      !std::equal(old_cards.begin(), old_cards.end(), new_cards.begin())) {
    *why = "a card of the original header changed";
  } else if (before.substr(std::min(head_before, before.size())) !=
             after.substr(std::min(head_after, after.size()))) {
    *why = "the data unit changed";
  }
  // Runs even when *why reports a change, so callers must check both results.
  for (std::size_t k = old_cards.size(); k < new_cards.size(); ++k) {
    const std::string key = new_cards[k].substr(0, 8);
    // An all-blank keyword gives npos, which wraps to 0 here and yields an empty name.
    added.push_back(key.substr(0, key.find_last_not_of(' ') + 1));
  }
  return added;
}

RunDir::RunDir(const std::string& code_file, int frames, long nx, long ny) {
  if (!code_file.empty()) {
    mkdir(dir_.file("codes").c_str(), 0755);
    write_text_file(dir_.file("codes/aimtune_errcodes.h"), code_file);
  }
  // Two places 10 pixels apart whose frames share five stars.
  skyweave::synth::FrameDescription frame;
  frame.nx = nx;
  frame.ny = ny;
  const double star_x[] = {12, 50, 30, 20, 44};
  // A one-row frame has only y = 1, as FITS pixels count from 1.
  const double star_y[] = {ny == 1 ? 1.0 : 10.0, ny == 1 ? 1.0 : 15.0, ny == 1 ? 1.0 : 32.0,
                           ny == 1 ? 1.0 : 50.0, ny == 1 ? 1.0 : 54.0};
  std::vector<std::pair<double, double>>& sky = stars_;
  for (int k = 0; k < 5; ++k) {
    double ra = 0, dec = 0;
    skyweave::synth::frame_pixel_to_sky(frame, star_x[k] + 5, star_y[k], &ra, &dec);
    sky.emplace_back(ra, dec);
  }
  skyweave::synth::FrameDescription places[2] = {frame, frame};
  // Dividing by cos(dec) turns 10 arcsec on the sky into the larger step in RA.
  places[1].ra += 10.0 / 3600.0 / std::cos(frame.dec * 0.017453292519943295);
  std::string images, tables;
  for (int i = 0; i < frames; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i);
    // Only a count of exactly two gives the names a and b; a single frame is f000.
    const std::string root = frames == 2 ? std::string(i == 0 ? "a" : "b") : std::string(name);
    const skyweave::synth::FrameDescription& place = places[i % 2];
    skyweave::synth::write_frame(dir_.file(root + ".fits"), place);
    skyweave::synth::TarnTableSpec table;
    table.columns = {{"x"}, {"y"}, {"flux"}, {"delta_x"}, {"delta_y"}};
    for (int k = 0; k < 5; ++k) {
      // Each place projects the same sky positions through its own header, so the tables differ in
      // pixels but agree on the sky.
      double x = 0, y = 0;
      skyweave::synth::frame_sky_to_pixel(place, sky[k].first, sky[k].second, &x, &y);
      table.rows.push_back(skyweave::synth::TarnRow{std::to_string(x), std::to_string(y),
                                                    std::to_string(100.0 * (k + 1)), "0.1", "0.1"});
    }
    skyweave::synth::write_tarn_table(dir_, root + ".tbl", table);
    frames_.push_back(root + ".fits");
    images += root + ".fits\n";
    tables += root + ".tbl\n";
  }
  write_text_file(dir_.file("images.lst"), images);
  write_text_file(dir_.file("tables.lst"), tables);
}

skyweave::testing::ProgramResult RunDir::run(std::vector<std::string> args,
                                             const std::string& program) const {
  // args is a by-value copy, so the caller's strings keep their placeholders.
  for (auto& a : args) {
    for (std::size_t at = a.find("{D}"); at != std::string::npos; at = a.find("{D}")) {
      a.replace(at, 3, dir_.path());
    }
  }
  return skyweave::testing::run_program(program, args, dir_.path());
}

std::string RunDir::log(const std::string& name) const {
  std::ifstream in(dir_.file(name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// dra is added to the RA coordinate itself, so the shift on the sky is dra times cos(dec). Star k
// keeps the flux 100 * (k + 1) it has in the source tables.
void RunDir::write_absolute_list(const std::string& name, double dra) const {
  std::string text = "| RA | Dec | UncRA | UncDec | Flux_Density |\n";
  for (std::size_t k = 0; k < stars_.size(); ++k) {
    char line[160];
    std::snprintf(line, sizeof line, "%.10f %.10f 0.0001 0.0001 %.1f\n", stars_[k].first + dra,
                  stars_[k].second, 100.0 * static_cast<double>(k + 1));
    text += line;
  }
  write_text_file(dir_.file(name), text);
}

// True for a directory as well as for a file.
bool RunDir::exists(const std::string& name) const {
  struct stat info;
  return stat(dir_.file(name).c_str(), &info) == 0;
}

}  // namespace aimtune_test
