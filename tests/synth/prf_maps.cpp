/*
 * Turns PrfMapRow values into a TARN table spec with five fixed integer columns and leaves the
 * writing to write_tarn_table, whose path it returns.
 */
#include "tests/synth/prf_maps.h"

#include "tests/synth/tarn_tables.h"

namespace skyweave::synth {

std::string write_prf_map(const synth::TempDir& dir, const std::string& name,
                          const std::vector<std::string>& keyword_lines,
                          const std::vector<PrfMapRow>& rows) {
  synth::TarnTableSpec spec;
  spec.keyword_lines = keyword_lines;
  for (const char* column : {"PRFNum", "NAXIS1", "NAXIS2", "PRFPos1", "PRFPos2"}) {
    spec.columns.emplace_back(column, 8, "int");
  }
  for (const PrfMapRow& r : rows) {
    // Values go in by position, so their order must match the column list above: width under
    // NAXIS1, first_row under PRFPos2.
    spec.rows.emplace_back(std::vector<std::string>{
        std::to_string(r.prf), std::to_string(r.width), std::to_string(r.height),
        std::to_string(r.first_column), std::to_string(r.first_row)});
  }
  return synth::write_tarn_table(dir, name, spec);
}

}  // namespace skyweave::synth
