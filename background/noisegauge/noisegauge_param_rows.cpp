/*
 * Holds the table that links namelist keys and option words to the fields they set, with the
 * lookups over it. A reader finds a row by key or by option word, then hands it with the text to
 * noisegauge_store, which writes through the records of the given run. The table is constant; what
 * changes lives in that run.
 */
#include "background/noisegauge/noisegauge_param_rows.h"

#include <cstring>

namespace {

using P = ModuleParam;
using N = NoisegaugeFilenames;
using O = NoisegaugeOptions;

// Lookups return the first matching row. A null key or option hides a row from that lookup, which
// keeps the two denominator rows apart: the key writes options.denominator, the option writes
// denominator_option.
constexpr ModuleParam kRows[] = {
    P::value("Input_FITS_Image", "-i", module_field<&N::input>),
    P::value("Output_FITS_Image", "-o", module_field<&N::snr_output>).output_name(),
    P::value("Noise_FITS_Image", "-on", module_field<&N::noise_output>).output_name(),
    P::value("ReadNoise_Image", "-ri", module_field<&N::readnoise>),
    P::value("Pmask_Image", "-p", module_field<&N::pmask>),
    P::value("Dmask_Image", "-d", module_field<&N::dmask>),
    P::value("Log_Filename", "-l", module_field<&N::log>),
    P::value(nullptr, "-n", module_field<&N::namelist>),
    P::value("Ancillary_File_Path", "-a", module_field<&NoisegaugeRun::ancillary>)
        .marks(module_field<&NoisegaugeRun::ancillary_given>),
    P::value("Denominator", nullptr, module_field<&O::denominator>),
    P::value(nullptr, "-den", module_field<&NoisegaugeRun::denominator_option>),
    P::value("Trim_Fraction", "-t", module_field<&O::trim_fraction>),
    P::value("BoxLength", "-sx", module_field<&NoisegaugeNoise::box_length>),
    P::value("BoxHeight", "-sy", module_field<&NoisegaugeNoise::box_height>),
    P::value("Read_Noise", "-r", module_field<&O::read_noise>),
    P::value("Confusion_Sigma", "-c", module_field<&O::confusion_sigma>),
    P::value("Edge_Pixels_to_Exclude", "-e", module_field<&O::edge>),
    P::value("PmaskMask", "-pm", module_field<&NoisegaugeImage::pmask_bits>),
    P::value("DmaskMask", "-dm", module_field<&NoisegaugeImage::dmask_bits>),
    P::value("Data_Plane", "-z", module_field<&O::data_plane>),
    P::value("Verbose", nullptr, module_field<&NoisegaugeRunStatus::verbose>),
    P::value("Superverbose", nullptr, module_field<&NoisegaugeRunStatus::superverbose>),
    P::value("Debug", nullptr, module_field<&NoisegaugeRunStatus::debug>),
};

constexpr ModuleParams kTable = make_param_table(kRows);

// Letters whose options are told apart by the rest of the word; the
// others take any word that begins with their letter.
bool in_family(char letter) { return std::strchr("dnoprs", letter) != nullptr; }

}  // namespace

ModuleParams noisegauge_param_rows() { return kTable; }

// run is passed along with its parts because some rows, such as the one for ancillary, name fields
// of NoisegaugeRun itself.
ModuleRecords noisegauge_records(NoisegaugeRun& run) {
  return module_records(&run.names, &run.options, &run.image, &run.noise, &run.status, &run);
}

const ModuleParam* noisegauge_key_row(const std::string& key) {
  for (const ModuleParam& row : kRows) {
    if (row.key != nullptr && key == row.key) return &row;
  }
  return nullptr;
}

const ModuleParam* noisegauge_option_row(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return nullptr;
  for (const ModuleParam& row : kRows) {
    if (row.option == nullptr || row.option[1] != word[1]) continue;
    // "-den" passes over the "-d" row, whose rest is empty, and matches its own; "-trim" selects
    // "-t" by its letter alone. A new option sharing its letter with another row needs that letter
    // in in_family, or the earlier row takes both.
    if (!in_family(word[1]) || word.compare(2, std::string::npos, row.option + 2) == 0) {
      return &row;
    }
  }
  return nullptr;
}

void noisegauge_store(const ModuleParam& row, const std::string& value, NoisegaugeRun& run) {
  // noisegauge_output drops the "!" again with substr(1), so the two must change together.
  module_store_value(row, noisegauge_records(run), row.is_output_name ? "!" + value : value, false);
}
