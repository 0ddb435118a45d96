// starfit's point-source table: a TARN table of 28 possible columns, of
// which switches decide the ones written, with the run statistics in its
// header, the log and the qa file.
//
// Rows are recorded in memory, one per fitted source, and written after
// the loop. Every cell has a fixed width and number format; a column whose
// values do not fit is widened in its name, type and data cells alike, so
// that every value reads back from its own column span.
//
// Sky columns: RA and Dec of the row's GRF position, and the uncertainty
// ellipse carried from GRF pixels to the sky by the GRF's CD matrix J,
// Sigma_sky = J Sigma J^T. delta_RA is therefore an arc on the sky in
// degrees (RA cos Dec, the tangent-plane measure), not a difference of RA;
// delta_RAD is the signed square root of the sky covariance.
#pragma once

#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/table_output.h"
#include "starfit/twoplane_transformation.h"

namespace starfit {

class Fitting;
class PointSource;
class PRF_ARRAY;

inline constexpr int kOutColumns = 28;
extern char const* OUT_COLUMN_LABEL[kOutColumns];
// One type letter per column (the first 28 letters are used).
extern char const OUT_COLUMN_DATATYPE[];

class MyTableOutputList : public pixcore::TableOutputList {
 public:
  // Counts of detections by fit status, the histograms by number of
  // sources (entry k - 1 for k sources), the passive-deblend counts and
  // the sums of chi-square per degree of freedom of the rows written.
  struct Statistics {
    int c2 = 0, c1 = 0, cm1 = 0, cm2 = 0, cm3 = 0, cm4 = 0, c0 = 0;
    std::vector<int> good, bad;
    int pass_good_det = 0, pass_bad_det = 0, pass_good_ps = 0, pass_bad_ps = 0;
    double s_all = 0.0, s_good = 0.0, s_bad = 0.0;
  };

  // The columns by number.
  enum Column {
    kSrcid,
    kDetid,
    kNps,
    kRA,
    kDeltaRA,
    kDec,
    kDeltaDec,
    kDeltaRAD,
    kX,
    kDeltaX,
    kY,
    kDeltaY,
    kDeltaXY,
    kFlux,
    kDeltaFlux,
    kBackground,
    kChi2,
    kPsChi2,
    kStatus,
    kSNR,
    kNfunk,
    kNdof,
    kPRFPortion,
    kFitX,
    kFitY,
    kDepth,
    kBadim,
    kDeblend,
  };
  // The bad value of the table's cells.
  static constexpr float kBadValue = -9.99f;

  double conversion_factor = 1.0;
  int row_count = 0;
  int snr_switch = 0;
  int radec_switch = 0;  // the bare option -radec, else the namelist's Output_RA_Dec
  int background_switch = 0;
  int badim_switch = 0;
  int fit_area_switch = 0;
  int ps_chi2_switch = 0;
  int max_number_ps = 0;
  Statistics stats;

  // The table named by `descriptor`; `ra_dec` is Output_RA_Dec's
  // descriptor (RHO_MAX's is not used here).
  MyTableOutputList(char const** descriptor, char const** ra_dec, char const** rho_max, short level,
                    int n, char const** labels, char const* types);

  // Max_Number_PS from its cell, room for n x Max_Number_PS rows and the
  // histograms.
  void MyAllocate(pixcore::ListElement<int>* max_number_ps_cell, int n);
  // The GRF's record for the sky columns (copied from the frame geometry).
  void SetGRF(WcsClonePtr grf) { grf_wcs_ = std::move(grf); }
  const WorldCoor* GRF() const { return grf_wcs_.get(); }
  // A fitted detection: one row per source of the chain (user mode: the
  // head only) from the engine's values; `passive` the detection's count
  // of passive deblends (0 for none).
  void RecordResult(PointSource* chain, Fitting& fit, int passive);
  // A failed detection: its rows with the bad value in every fitted cell.
  // A detection with no usable frame (status 0) shows the number of
  // sources of its chain as N_PS (1 for a user-list head): the engine has
  // not fitted it, so its count belongs to the previous detection.
  void RecordResult(PointSource* chain, Fitting& fit);
  // RA and Dec of every row and their uncertainties, with the RA-Dec
  // switch only; RHO_MAX from its descriptor, 0.9 when not given.
  void ComputeRA_Dec(char const** rho_max);

  // The SNR column from noise images on the GRF (starfit/point_source_snr.cpp);
  // a row without an estimate gets the bad value. `chain` and the two
  // fitting-area sizes are not used. One noise image (NoiseFilename), with
  // or without a coverage image of the same grid: false when it ran, true
  // when the noise image cannot be opened (nothing changed).
  bool ComputeSNR(char const** noise, PRF_ARRAY& prf, PointSource* chain, int model, double gain,
                  double read_noise, double background, int fit_x, int fit_y);
  bool ComputeSNR(char const** noise, PRF_ARRAY& prf, char const** coverage, PointSource* chain,
                  int model, double gain, double read_noise, double background, int fit_x,
                  int fit_y);
  // A list of noise tiles (NoiseFilenameList), with or without the list of
  // their coverage tiles; (cx, cy) the detector position of the PRF's noise
  // figures. `text` is not used.
  void ComputeSNR(char const** noise_list, PRF_ARRAY& prf, char* text, PointSource* chain,
                  int model, double gain, double read_noise, double background, int fit_x,
                  int fit_y, int cx, int cy);
  void ComputeSNR(char const** noise_list, PRF_ARRAY& prf, char* text, char const** coverage_list,
                  PointSource* chain, int model, double gain, double read_noise, double background,
                  int fit_x, int fit_y, int cx, int cy);
  // Frame pixel size over GRF pixel size per axis, for the tiled estimate
  // (the frame geometry's; 1 until set).
  void SetPixelRatios(double x, double y) {
    pixel_ratio_x_ = x;
    pixel_ratio_y_ = y;
  }
  double PixelRatioX() const { return pixel_ratio_x_; }
  double PixelRatioY() const { return pixel_ratio_y_; }

  // The flux conversion factor from the first frame of the image list:
  // the pixel area [deg^2] times the microjansky per square degree of its
  // BUNIT; 1.0 (with a warning) for a missing or unknown unit. Echoed with
  // the output flux units.
  void FindConversionFactor(pixcore::File& image_list);
  // The statistics into the echo (and the qa file, when named: it then
  // becomes required, starts with "TotalNPointSource %d" and ends with the
  // whole echo).
  void AddStats(pixcore::File& qa);
  // The row count, with the sky columns the GRF's increments and size,
  // the column-name row and the type row of the columns the switches leave
  // in, then the rows.
  void WriteData() override;

 private:
  bool Present(int column) const;
  // Blanks each present column needs beyond its fixed width so that every
  // value fits its cell.
  std::vector<int> ColumnWidening() const;
  // The value text of (column, row) in the column's number format, without
  // blanks, into `out`; returns its length.
  int ValueText(int column, int row, char* out) const;
  bool SurelyFits(int column, int row) const;
  void WriteNameRow(const std::vector<int>& widen);
  void WriteTypeRow(const std::vector<int>& widen);
  void WriteRows(const std::vector<int>& widen);
  void WriteFrameKeywords();
  // One row's cells of a source; returns the row.
  int StartRow(const PointSource& s, int detid, int n_ps, const Fitting& fit);
  void FillFittedCells(const PointSource& s, const Fitting& fit, int row);
  void FillFailedCells(int row);
  void CountFitted(int status, int n_ps, int passive, int passive_rows);
  void SkyCells(double rho_max, int row);
  void AddSuccessStats(int* total_good);
  void AddFailureStats(pixcore::File& qa, int total_good);

  WcsClonePtr grf_wcs_;
  double pixel_ratio_x_ = 1.0;
  double pixel_ratio_y_ = 1.0;
};

}  // namespace starfit
