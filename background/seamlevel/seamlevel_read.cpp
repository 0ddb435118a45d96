// seamlevel's readers: the size and GRF placement of every regridded frame
// (with the check of its uncertainty image), the regridded pixels as
// floats and the frames to be corrected as doubles.
#include <fitsio.h>

#include <climits>
#include <cstdio>
#include <new>

#include "background/seamlevel/seamlevel.h"
#include "outliers/common/tile_overlap.h"
#include "support/common/fits_file.h"
#include "support/common/image_extent.h"

using skyweave::FitsFile;

namespace {

// NAXIS1..NAXIS3 of an open file; false when they do not read.
bool read_naxes(fitsfile* f, long naxes[3]) {
  // A missing NAXISn is no error to CFITSIO, so the axes are zeroed first and found is tested as
  // well as status. Two axes are enough; a plain two-dimensional image leaves naxes[2] at 0, which
  // seamlvl_read_img relies on.
  int status = 0, found = 0;
  naxes[0] = naxes[1] = naxes[2] = 0;
  fits_read_keys_lng(f, "NAXIS", 1, 3, naxes, &found, &status);
  return status == 0 && found >= 2;
}

// Opens, reads the size and the GRF offsets of regridded frame k.
bool read_one_geom(SeamlvlParams* p, const SeamlvlLists& lists, int k, ModuleStatus* s) {
  const std::string& name = lists.regridded[static_cast<std::size_t>(k)];
  FitsFile f;
  int fs = 0;
  if (skyweave::open_fits_input(f.out(), name.c_str(), &fs) != 0) {
    std::printf("Error in opening Fits file [%s] for image %d\n", name.c_str(), k);
    s->code = module_code(kSlFnReadGeom, kSlMsgFitsOpen);
    return false;
  }
  skyweave::ImageExtent extent;
  // The extent check comes before the axis lengths are narrowed to int below, and a refusal is
  // reported with the file's name.
  if (!skyweave::image_extent_fits(f.get(), sizeof(double), INT_MAX, &extent)) {
    std::printf("read_geom: Error - %s\n",
                skyweave::image_extent_refusal(name.c_str(), extent).c_str());
    s->code = module_code(kSlFnReadGeom, kSlMsgBadKeywordRead);
    return false;
  }
  long naxes[3];
  if (!read_naxes(f.get(), naxes)) {
    s->code = module_code(kSlFnReadGeom, kSlMsgBadKeywordRead);
    return false;
  }
  int off_x = 0, off_y = 0;
  // CFITSIO calls do nothing when handed a nonzero status, so fs must still be 0 here, which the
  // successful open ensures. A missing keyword turns it into 202, the number the message prints.
  if (fits_read_key(f.get(), TINT, "TWRPOFFX", &off_x, nullptr, &fs) != 0) {
    std::printf("fits return stat =  %d for file [%s]\n", fs, name.c_str());
    s->code = module_code(kSlFnReadGeom, kSlMsgMissingKeyword);
    return false;
  }
  if (fits_read_key(f.get(), TINT, "TWRPOFFY", &off_y, nullptr, &fs) != 0) {
    s->code = module_code(kSlFnReadGeom, kSlMsgMissingKeyword);
    return false;
  }
  // The placement is tested with the axis lengths still held as long, so a refused frame leaves
  // its entries at the zeros seamlvl_read_geom assigned.
  if (!grf_span_fits(off_x, naxes[0]) || !grf_span_fits(off_y, naxes[1])) {
    std::printf(
        "read_geom: TWRPOFFX = %d, TWRPOFFY = %d place [%s] outside the GRF pixel "
        "range\n",
        off_x, off_y, name.c_str());
    s->code = module_code(kSlFnReadGeom, kSlMsgBadKeywordRead);
    return false;
  }
  // Stored once the checks above have passed. check_unc_geom compares against naxis1 and naxis2 at
  // this index, so it has to run after this function for the same k.
  const std::size_t i = static_cast<std::size_t>(k);
  p->naxis1[i] = static_cast<int>(naxes[0]);
  p->naxis2[i] = static_cast<int>(naxes[1]);
  p->offset_x[i] = off_x;
  p->offset_y[i] = off_y;
  if (s->verbose)
    std::printf("im %d size %ld %ld off %d %d\n", k, naxes[0], naxes[1], off_x, off_y);
  return true;
}

// The uncertainty image of image k must have the regridded frame's size.
bool check_unc_geom(const SeamlvlParams& p, const SeamlvlLists& lists, int k, ModuleStatus* s) {
  const std::string& name = lists.uncs[static_cast<std::size_t>(k)];
  FitsFile f;
  int fs = 0;
  if (skyweave::open_fits_input(f.out(), name.c_str(), &fs) != 0) {
    std::printf("Error in opening Unc Fits file [%s] for image %d\n", name.c_str(), k);
    s->code = module_code(kSlFnReadGeom, kMsgFopenFailed);
    return false;
  }
  long naxes[3];
  if (!read_naxes(f.get(), naxes)) {
    s->code = module_code(kSlFnReadGeom, kSlMsgBadKeywordRead);
    return false;
  }
  const std::size_t i = static_cast<std::size_t>(k);
  // Just the first two axes are compared, so a 20 x 19 uncertainty image fails against a 20 x 20
  // frame while a differing third axis goes unnoticed.
  if (naxes[0] == p.naxis1[i] && naxes[1] == p.naxis2[i]) return true;
  // This message counts images from 1, whereas the open failures above print the zero-based k.
  std::printf("# %d File Unc image size does not match with the data in the input geom file\n",
              k + 1);
  s->code = module_code(kSlFnReadGeom, kSlMsgUnmatchedDims);
  return false;
}

// Reads `count` floats of file `name` into *out.
bool read_floats(const std::string& name, std::size_t count, std::vector<float>* out,
                 const char* alloc_text, const char* read_text, ModuleStatus* s) {
  // Memory is taken before the file is opened, so a shortage is reported with its own code and no
  // read is tried.
  try {
    out->assign(count, 0.0f);
  } catch (const std::bad_alloc&) {
    // alloc_text and read_text serve as printf formats, so a text passed in must take the file
    // name through a single %s.
    std::printf(alloc_text, name.c_str());
    s->code = module_code(kSlFnReadData, kMsgMallocFailed);
    return false;
  }
  FitsFile f;
  int fs = 0, anynul = 0;
  if (skyweave::open_fits_input(f.out(), name.c_str(), &fs) != 0) {
    s->code = module_code(kSlFnReadData, kMsgFopenFailed);
    return false;
  }
  // CFITSIO counts pixels from 1. The null pointer for the null value turns off its null check, so
  // NaN pixels arrive as NaN and later steps have to skip them.
  fits_read_img(f.get(), TFLOAT, 1, static_cast<LONGLONG>(count), nullptr, out->data(), &anynul,
                &fs);
  // The file is closed explicitly only after a good read, and a failing close counts as a failed
  // read.
  if (fs != 0 || f.close() != 0) {
    // A null read_text means the failure is reported through the status code alone, as
    // seamlvl_read_data asks for the regridded image.
    if (read_text != nullptr) std::printf(read_text, name.c_str());
    s->code = module_code(kSlFnReadData, kMsgCouldNotRead);
    return false;
  }
  return true;
}

}  // namespace

// Needs the lists filled beforehand, since the count and file names come from there. It stops at
// the first bad frame with the status set, so geometry is complete only if the status is still
// clear afterwards.
void seamlvl_read_geom(SeamlvlParams* params, SeamlvlFiles* /*files*/, SeamlvlLists* lists,
                       ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  std::printf("Number of images = %d\n", lists->count);
  const std::size_t n = static_cast<std::size_t>(lists->count);
  // These four vectors run parallel, indexed by the zero-based image number. They get their full
  // length here because read_one_geom assigns by index instead of appending.
  params->naxis1.assign(n, 0);
  params->naxis2.assign(n, 0);
  params->offset_x.assign(n, 0);
  params->offset_y.assign(n, 0);
  for (int k = 0; k < lists->count; ++k) {
    if (!read_one_geom(params, *lists, k, status)) return;
    if (params->use_unc && !check_unc_geom(*params, *lists, k, status)) return;
  }
}

// The caller supplies count; the file's own size is not looked up here. A false return means the
// data must not be used, whether this read failed or an earlier step did.
bool seamlvl_read_data(std::vector<float>* pixels, std::vector<float>* uncs,
                       const SeamlvlParams& params, const SeamlvlCurrent& current,
                       ModuleStatus* status, std::size_t count) {
  if (module_inherits_failure(status)) return false;
  if (status->verbose) {
    std::printf("read_data: Reading input data from FITS file %s\n", current.input.c_str());
  }
  if (!read_floats(current.input, count, pixels, "Error in allocating memory for image %s read\n",
                   nullptr, status)) {
    return false;
  }
  // Emptied even when uncertainties are off, so a vector reused from another frame cannot carry
  // old values along; empty then stands for no uncertainties.
  uncs->clear();
  if (!params.use_unc) return true;
  return read_floats(current.unc, count, uncs, "Error in allocating memory for Unc image %s read\n",
                     "Error reading input data from FITS file %s\n", status);
}

// Unlike seamlvl_read_data, this takes the size from the file's header and leaves it in current as
// nx, ny and nz. The pixels arrive as doubles, one plane after another.
bool seamlvl_read_img(std::vector<double>* pixels, SeamlvlCurrent* current,
                      const SeamlvlParams& /*params*/, ModuleStatus* status) {
  if (module_inherits_failure(status)) return false;
  const char* name = current->input.c_str();
  if (status->verbose) {
    std::printf("read_img: Reading input data from FITS file %s\n", name);
    std::printf("read_img: Reading Keywords \n");
  }
  FitsFile f;
  int fs = 0, bitpix = 0;
  long naxes[3];
  if (skyweave::open_fits_input(f.out(), name, &fs) != 0 || !read_naxes(f.get(), naxes)) {
    std::printf("read_img: Error reading keywords for %s \n", name);
    status->code = module_code(kSlFnReadData, kSlMsgBadKeywordRead);
    return false;
  }
  current->nx = static_cast<int>(naxes[0]);
  current->ny = static_cast<int>(naxes[1]);
  // A missing third axis reads as 0 and counts as one plane: 20 x 20 then gives 400 pixels, where
  // a factor of 0 would give none.
  current->nz = naxes[2] > 0 ? static_cast<int>(naxes[2]) : 1;
  // fs is not tested here; if this call fails, the pixel read below does nothing and the test
  // after it reports the failure.
  fits_get_img_type(f.get(), &bitpix, &fs);
  // Other pixel types, doubles included, only draw a warning, because CFITSIO converts them to
  // double while reading.
  if (bitpix != FLOAT_IMG) {
    std::printf("Warning: Bitpix = %d, Input Fits data is not floating point\n", bitpix);
  }
  if (status->verbose) {
    std::printf(" SLV_FITS->NX  = %d \n", current->nx);
    std::printf(" SLV_FITS->NY = %d \n", current->ny);
    std::printf(" SLV_FITS->NZ = %d \n", current->nz);
  }
  // The factors are widened before they are multiplied. A product such as 50000 x 50000 =
  // 2,500,000,000 is already beyond a 32-bit int.
  const std::size_t count = static_cast<std::size_t>(current->nx) *
                            static_cast<std::size_t>(current->ny) *
                            static_cast<std::size_t>(current->nz);
  try {
    pixels->assign(count, 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", name);
    status->code = module_code(kSlFnReadData, kMsgMallocFailed);
    return false;
  }
  int anynul = 0;
  fits_read_img(f.get(), TDOUBLE, 1, static_cast<LONGLONG>(count), nullptr, pixels->data(), &anynul,
                &fs);
  if (fs != 0 || f.close() != 0) {
    status->code = module_code(kSlFnReadData, kMsgCouldNotRead);
    return false;
  }
  if (status->verbose) {
    std::printf("read_img: Input FITS file read successfully: %s\n", name);
    std::printf("read_img: NX = %d\nread_img: NY = %d\nread_img: Num_Frames = %d\n", current->nx,
                current->ny, current->nz);
  }
  return true;
}
