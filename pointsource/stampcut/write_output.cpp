// The outputs of one point: the stamp files, the stamp cube and the stamp
// table, each asked for by its prefix.
#include <fitsio.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/file.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"
#include "pixcore/table_image.h"
#include "pointsource/stampcut/stampcut.h"
#include "support/common/target_name.h"

namespace stampcut {

namespace {

// The stamp's WCS is the linear one about the point: a "-SIP" axis type
// without its coefficients would claim a distortion no reader could apply.
std::string linear_ctype(const std::string& ctype) {
  // Only a trailing match is cut: "RA---TAN-SIP" has 12 characters, loses the last 4 and becomes
  // "RA---TAN". The size test must come first, since the unsigned subtraction would wrap around
  // for a string shorter than the suffix.
  const std::string sip = "-SIP";
  if (ctype.size() >= sip.size() &&
      ctype.compare(ctype.size() - sip.size(), sip.size(), sip) == 0) {
    return ctype.substr(0, ctype.size() - sip.size());
  }
  return ctype;
}

// The overloads pair each C++ type with its CFITSIO type code, so the argument's type alone
// decides how the key is stored. Changing a field from double to float therefore changes its key
// too, and a long argument would be ambiguous.
void key(pixcore::FitsOutputImage& out, const char* name, const char* comment, double value) {
  out.WriteKey(name, comment, &value, TDOUBLE);
}

void key(pixcore::FitsOutputImage& out, const char* name, const char* comment, float value) {
  out.WriteKey(name, comment, &value, TFLOAT);
}

void key(pixcore::FitsOutputImage& out, const char* name, const char* comment,
         const std::string& value) {
  // For TSTRING the pointer is the text itself, where the numeric overloads pass the address of
  // their own copy.
  out.WriteKey(name, comment, const_cast<char*>(value.c_str()), TSTRING);
}

void key(pixcore::FitsOutputImage& out, const char* name, const char* comment, int value) {
  out.WriteKey(name, comment, &value, TINT);
}

// CRVAL, CRPIX of stamp k, ARRAY_X/Y (stamp files only), then the WCS of
// the stamp's own image and BUNIT. A NoTransform point is an image pixel
// position: CRVAL and CRPIX then form a linear pixel WCS and no celestial
// keyword is written.
void write_wcs(pixcore::FitsOutputImage& out, const PostStampStack& stamps, const ImageStack& stack,
               int k, bool array_keys) {
  // k counts the stamps of this point, while cropped_image_index holds the zero-based place in the
  // full stack. With indices {0, 2}, stamp 1 takes its WCS from images[2], not images[1].
  const ImageStack::Image& image =
      stack.images[static_cast<size_t>(stack.cropped_image_index[static_cast<size_t>(k)])];
  if (stamps.no_transform) {
    key(out, "CRVAL1", "/pixel x in the input image at (CRPIX1,CRPIX2)", stamps.crval1);
    key(out, "CRVAL2", "/pixel y in the input image at (CRPIX1,CRPIX2)", stamps.crval2);
  } else {
    key(out, "CRVAL1", "/R.A. (degrees) at (CRPIX1,CRPIX2)", stamps.crval1);
    key(out, "CRVAL2", "/Dec. (degrees) at (CRPIX1,CRPIX2)", stamps.crval2);
  }
  // CRPIX is held per stamp, whereas CRVAL is shared by all stamps of the point.
  key(out, "CRPIX1", "", stamps.crpix1[static_cast<size_t>(k)]);
  key(out, "CRPIX2", "", stamps.crpix2[static_cast<size_t>(k)]);
  if (array_keys) {
    key(out, "ARRAY_X", "/pixel x-coordinate in the input image",
        stamps.array_x[static_cast<size_t>(k)]);
    key(out, "ARRAY_Y", "/pixel y-coordinate in the input image",
        stamps.array_y[static_cast<size_t>(k)]);
  }
  if (!stamps.no_transform) {
    key(out, "CTYPE1", "", linear_ctype(image.ctype1));
    key(out, "CTYPE2", "", linear_ctype(image.ctype2));
    // The two tests are independent: an image with both descriptions passes both on, and one with
    // neither leaves only the CTYPE keys here.
    if (image.have_cdelt) {
      key(out, "CDELT1", "Pixel dimension - sample axis - (degrees)", image.cdelt1);
      key(out, "CDELT2", "Pixel dimension - line axis - (degrees)", image.cdelt2);
      key(out, "CROTA2", "Twist angle", image.crota2);
    }
    if (image.have_cdmatrix) {
      static const char* const kCd[] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
      for (int c = 0; c < 4; ++c) key(out, kCd[c], "", image.cd[c]);
    }
  }
  key(out, "BUNIT", "Unit of image", stack.bunit);
}

// One-based number in the input stack, not among the stamps: index 0 gives 1.
int image_number(const ImageStack& stack, int k) {
  return stack.cropped_image_index[static_cast<size_t>(k)] + 1;
}

// Writes one file per stamp. The first file that fails to open ends the loop, so the remaining
// stamps of this point are not written.
void write_stamp_files(const PostStampStack& stamps, const ImageStack& stack,
                       pixcore::File& output_list, const std::string& prefix, int p) {
  for (int k = 0; k < stamps.count; ++k) {
    // With prefix "s", point 3 and k = 0 the name is "s_3_1.fits". The last number counts stamps;
    // the stack number of the image is in the IMAGE_n key.
    const std::string name =
        prefix + "_" + std::to_string(p) + "_" + std::to_string(k + 1) + ".fits";
    output_list.WriteLine(name.c_str());
    pixcore::FitsOutputImage out(name.c_str(), pixcore::kPixelFloat, pixcore::kRequired);
    out.Allocate(stamps.psx, stamps.psy);
    // Exactly psx * psy floats are asked for, so each stamp vector must hold at least that many.
    out.CopyData(const_cast<float*>(stamps.data[static_cast<size_t>(k)].data()),
                 stamps.psx * stamps.psy);
    if (out.Open("w") != 0) return;
    out.WriteStdKeywords();
    write_wcs(out, stamps, stack, k, true);
    out.WriteGeneral();
    out.WriteImage();
    out.WriteParameterList();
    key(out, "PS_n", "Point Source number in the table", p);
    key(out, "IMAGE_n", "Image number in the stack", image_number(stack, k));
    out.Close();
  }
}

// Stacks the stamps as planes of one image, in stamp order. It needs at least one stamp, because
// the WCS is taken from entry 0.
void write_cube(const PostStampStack& stamps, const ImageStack& stack, const std::string& prefix,
                int p) {
  const std::string name = prefix + "cube_" + std::to_string(p) + ".fits";
  pixcore::FitsOutputImage out(name.c_str(), pixcore::kPixelFloat, pixcore::kRequired);
  out.Allocate(stamps.psx, stamps.psy, stamps.count);
  // One factor is widened before multiplying, so the product and the plane offsets are computed in
  // size_t. A 5 by 4 stamp has a plane of 20, and stamp 2 starts at float 40. No stamp vector may
  // be longer than the plane, or it would run into the next one.
  const size_t plane = static_cast<size_t>(stamps.psx) * stamps.psy;
  for (int k = 0; k < stamps.count; ++k) {
    std::copy(stamps.data[static_cast<size_t>(k)].begin(),
              stamps.data[static_cast<size_t>(k)].end(), out.fdata + plane * k);
  }
  if (out.Open("w") != 0) return;
  out.WriteStdKeywords();
  // The WCS of the first stamp's own image, which its CRPIX belongs to.
  write_wcs(out, stamps, stack, 0, false);
  out.WriteGeneral();
  out.WriteImage();
  out.WriteParameterList();
  key(out, "PS_n", "Point Source number in the table", p);
  // These keys tie each plane to its input: with indices {0, 2}, IMG1 is 1 and IMG2 is 3.
  for (int k = 0; k < stamps.count; ++k) {
    const std::string img = "IMG" + std::to_string(k + 1);
    key(out, img.c_str(), "Image number in the stack", image_number(stack, k));
  }
  out.Close();
}

// Lays the stamps out as a float image with one row per stamp, which is then written as a table.
void write_table(const PostStampStack& stamps, const ImageStack& stack, const std::string& prefix,
                 int p) {
  const std::string name = prefix + "list_" + std::to_string(p) + ".tbl";
  // The extra column holds the image number: a 3 by 3 stamp makes rows of 10 values.
  const int width = stamps.psx * stamps.psy + 1;
  pixcore::TableOutputImage out(name.c_str(), pixcore::kPixelFloat, pixcore::kRequired);
  out.Allocate(stamps.count, width);
  for (int k = 0; k < stamps.count; ++k) {
    float* row = out.fdata + static_cast<size_t>(k) * width;
    row[0] = static_cast<float>(image_number(stack, k));
    const std::vector<float>& stamp = stamps.data[static_cast<size_t>(k)];
    // Pixels are shifted by one to keep column 0 for the image number. NaN is replaced by the
    // marker -1.0e8, so a reader of the table must treat that value as a blank pixel.
    for (size_t j = 0; j < stamp.size(); ++j)
      row[j + 1] = std::isnan(stamp[j]) ? -1.0e8f : stamp[j];
  }
  if (out.Open("w") != 0) return;
  char comment[128];
  // The position has six decimals here, while the RA and Dec keys below are passed as full
  // doubles. snprintf cuts the text off at the buffer's end.
  std::snprintf(comment, sizeof comment, "\\Comment pi  %f %f", stamps.crval1, stamps.crval2);
  out.WriteLine(comment);
  // Local copies, since stamps is const and WriteKey is handed plain pointers.
  double ra = stamps.crval1, dec = stamps.crval2;
  out.WriteKey("RA", &ra, TDOUBLE);
  out.WriteKey("Dec", &dec, TDOUBLE);
  // One FITS_Filename entry per stamp, in the same order as the rows; each name is also printed to
  // standard output.
  for (int k = 0; k < stamps.count; ++k) {
    const std::string& source =
        stack.images[static_cast<size_t>(stack.cropped_image_index[static_cast<size_t>(k)])].name;
    std::printf("%s\n", source.c_str());
    out.WriteKey("FITS_Filename", const_cast<char*>(source.c_str()), TSTRING);
  }
  out.WriteAll();
  out.Close();
}

}  // namespace

// Tests the names built from the highest numbers, which have the most digits: if point 120 fits,
// so do points 1 to 119. images serves as the upper bound of the stamp number. The patterns must
// be kept in step with those in the three writers.
bool CheckOutputNames(const Process& process, int points, int images,
                      const pixcore::File& output_list) {
  std::vector<std::string> names;
  const std::string last = std::to_string(points);
  if (process.Stack()) {
    names.push_back(process.stack_prefix.value + ("_" + last) + "_" + std::to_string(images) +
                    ".fits");
  }
  if (process.Cube()) names.push_back(process.cube_prefix.value + ("cube_" + last) + ".fits");
  if (process.Table()) names.push_back(process.table_prefix.value + ("list_" + last) + ".tbl");
  if (output_list.filename->have_value) names.push_back(output_list.filename->value);
  for (const std::string& name : names) {
    if (skyweave::target_name_fits(name)) continue;
    // No file has been opened here, so the reason text comes from ENAMETOOLONG itself and not from
    // errno.
    const std::string message =
        "couldn't create output file " + name + ": " + std::strerror(ENAMETOOLONG);
    pixcore::object::Stat.PrintErrorMessage(
        1, message.c_str(),
        static_cast<int>(pixcore::fn::FITSIMAGE_IO | pixcore::msg::CFITSIO_FILE_NOT_CREATED));
    // The first name that does not fit ends the check, so one message is reported even if several
    // are too long.
    return false;
  }
  return true;
}

// The requested outputs are written independently: a failed open in one writer does not hold back
// the next, and nothing is returned to the caller. p goes into the file names and the PS_n keys as
// it is given.
void WriteOutputImage(const PostStampStack& stamps, const ImageStack& stack,
                      pixcore::File& output_list, const Process& process, int p) {
  if (process.Stack()) write_stamp_files(stamps, stack, output_list, process.stack_prefix.value, p);
  if (process.Cube()) write_cube(stamps, stack, process.cube_prefix.value, p);
  if (process.Table()) write_table(stamps, stack, process.table_prefix.value, p);
}

}  // namespace stampcut
