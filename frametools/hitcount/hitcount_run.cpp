// hitcount's run: the lists and parameters, every frame of the list, and
// the tables, all kept open until the last is written so that a failed
// run leaves none of them.
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "frametools/hitcount/hitcount.h"
#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/image_dispatch.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

namespace hitcount {

namespace {

using pixcore::object;

char const* kStatColumns[] = {"bit", "N_radhits", "N_pixels", "N_RH/frame/sec", "N_PX/frame/sec"};

// The list columns of a table from column `first` on, of type `type`.
void name_list_columns(pixcore::TableOutputList& table, const RequestedBits& bits, int first,
                       char type) {
  char column[32];
  for (int k = 0; k < bits.n + 2; ++k) {
    table.InitializeColumn(list_column_name(bits.bits[static_cast<size_t>(k)], column, sizeof column),
                           type, first + k);
  }
}

// The hit-size table's columns and those of the energy-versus-size table.
void name_size_columns(pixcore::TableOutputList& table, const RequestedBits& bits, char type) {
  table.InitializeColumn("id", 'i', 0);
  table.InitializeColumn("radhit_size", 'i', 1);
  name_list_columns(table, bits, 2, type);
}

// EXPTIME of the mask's header; 1 second, with the warning, when it is
// missing, not positive or not finite (a rate over no time has no value).
double exposure_time(pixcore::FitsInputImage& mask, const char* name) {
  double exptime = 0.0;
  int status = 0;
  mask.ReadKey("EXPTIME", &exptime, TDOUBLE, &status);
  if (status == 0 && std::isfinite(exptime) && exptime > 0.0) return exptime;
  std::printf("WARNING, file %s doesnot have EXPTIME keyword, using 1 sec exposure time\n", name);
  return 1.0;
}

// The tables of the run.
struct Tables {
  Tables(int n, int frames)
      : stat(kStatTable, pixcore::kRequired, 5, kStatColumns, "ciiii", 0),
        sizes(kRHSizeTable, pixcore::kRequired, n + 4, 0),
        pixels_per_frame(kPixelFrameTable, pixcore::kOptionalQuiet, n + 3, 0),
        energy_vs_size(kRHEnergyVSSizeTable, pixcore::kOptionalQuiet, n + 4, 0),
        hit_energy(kRHNBins, kRHMaxEnergy, kRHMinEnergy, kRHEnergyTable, pixcore::kOptionalQuiet,
                   n + 4),
        pixel_energy(kPixelNBins, kPixelMaxEnergy, kPixelMinEnergy, kPixelEnergyTable,
                     pixcore::kOptionalQuiet, n + 4),
        frames_(frames) {}

  pixcore::TableOutputList stat;
  pixcore::TableOutputList sizes;
  pixcore::TableOutputList pixels_per_frame;
  pixcore::TableOutputList energy_vs_size;
  histogram hit_energy;
  histogram pixel_energy;

  void ParseCommon(const RequestedBits& bits) {
    stat.Parse();
    stat.Allocate(bits.n + 2);
    sizes.Parse();
    name_size_columns(sizes, bits, 'i');
    pixels_per_frame.Parse();
    if (pixels_per_frame.filename->have_value) {
      pixels_per_frame.MakeEssential();
      pixels_per_frame.InitializeColumn("frame_id", 'i', 0);
      name_list_columns(pixels_per_frame, bits, 1, 'i');
      pixels_per_frame.Allocate(frames_);
    }
  }
  void ParseImageMode(const RequestedBits& bits) {
    energy_vs_size.Parse();
    if (energy_vs_size.filename->have_value) {
      energy_vs_size.MakeEssential();
      name_size_columns(energy_vs_size, bits, 'f');
    }
    hit_energy.MakeEssential();
    pixel_energy.MakeEssential();
    hit_energy.Parse();
    pixel_energy.Parse();
    hit_energy.InitializeAndAllocate("radhit_energy", bits.bits.data());
    pixel_energy.InitializeAndAllocate("pixel_energy", bits.bits.data());
    hit_energy.AddParameterToOutputList();
    pixel_energy.AddParameterToOutputList();
  }
  static void Write(pixcore::TableOutputList& table) {
    if (table.Open("w") == 0) table.WriteAll();
  }
  void CloseAll() {
    pixcore::TableOutputList* all[] = {&hit_energy,       &pixel_energy, &energy_vs_size,
                                       &pixels_per_frame, &stat,         &sizes};
    for (pixcore::TableOutputList* t : all) t->Close();
  }

 private:
  int frames_;
};

// Whether every pixel of an int, float or double image is a 16-bit value.
bool fits_sixteen_bits(const pixcore::Image& image) {
  const size_t n = static_cast<size_t>(image.nx) * static_cast<size_t>(image.ny);
  auto fits = [](double v) { return v >= -32768.0 && v <= 32767.0; };
  for (size_t i = 0; i < n; ++i) {
    const double v = image.idata != nullptr   ? image.idata[i]
                     : image.fdata != nullptr ? image.fdata[i]
                     : image.ddata != nullptr ? image.ddata[i]
                                              : 0.0;
    if (!fits(v)) return false;
  }
  return true;
}

// Reads a mask as 16-bit values, whatever its BITPIX: the fill reads 16-bit
// masks. A value outside 16 bits would lose its high bits; it ends the run
// with the read error of a value that does not fit (CFITSIO's 412).
void read_mask(pixcore::FitsInputImage& mask) {
  mask.ReadImage();
  if (mask.sdata != nullptr || !mask.haveData()) return;
  if (!fits_sixteen_bits(mask)) {
    object::Stat.PrintErrorMessage(&mask, "couldn't read image", code::kReadFailed,
                                   code::kValueDoesNotFit);
    return;
  }
  mask.ConvertData(pixcore::kPixelShort);
}

// The image of list line k + 1, built and parsed; null (the run ended)
// when the line or the object cannot be had.
template <class InputClass>
std::unique_ptr<InputClass> list_image(pixcore::File& list, int k, int type, const char* failure,
                                       char* name) {
  if (!list.ReadListLine(name, k + 1)) return nullptr;
  std::unique_ptr<InputClass> image(new (std::nothrow) InputClass(name, type, pixcore::kRequired));
  if (!image) {
    object::Stat.PrintErrorMessage(1, failure, code::kAllocation);
    return nullptr;
  }
  image->Parse();
  return image;
}

// One frame of the image mode: its 16-bit mask and float image.
void image_frame(pixcore::File& masks, pixcore::File& images, Tables& tables, const FrameRun& run,
                 int k) {
  char mask_name[pixcore::File::kMaxLineLength + 1] = "";
  char image_name[pixcore::File::kMaxLineLength + 1] = "";
  auto mask = list_image<pixcore::FitsInputImage>(masks, k, pixcore::kPixelNone,
                                                  "memory allocation failed for RHMask", mask_name);
  if (!mask) return;
  mask->Open("r");
  read_mask(*mask);
  const double exptime = exposure_time(*mask, mask_name);
  auto image = list_image<pixcore::FitsInputImage>(
      images, k, pixcore::kPixelFloat, "memory allocation failed for Input_Image", image_name);
  if (!image) return;
  image->Open("r");
  image->ReadImage();
  if (!image->SameSize(*mask)) {
    object::Stat.PrintErrorMessage(mask.get(), "input image and RHMask are of different sizes",
                                   code::kImageSize);
    return;
  }
  Hitscans(mask.get(), image.get(), tables.hit_energy, tables.pixel_energy, run, exptime, k);
}

// One frame of the mask-only mode. A table mask is refused: a table image
// keeps too few digits for 16 mask bits, and masks are FITS images.
void mask_frame(pixcore::File& masks, const FrameRun& run, int k) {
  char mask_name[pixcore::File::kMaxLineLength + 1] = "";
  auto mask = list_image<pixcore::InputImage>(masks, k, pixcore::kPixelNone,
                                              "memory allocation failed for RHMask", mask_name);
  if (!mask) return;
  if (pixcore::image_file_format(mask_name) == pixcore::kFormatTable) {
    object::Stat.PrintErrorMessage(mask.get(), "ASCII input image format is not implemented",
                                   mask_name, code::kTableMask);
    return;
  }
  mask->Open("r");
  read_mask(*mask);
  const double exptime = exposure_time(*mask, mask_name);
  Hitscans(mask.get(), run, exptime, k);
}

void image_mode(pixcore::File& masks, pixcore::File& images, Tables& tables, const FrameRun& run,
                const RequestedBits& bits) {
  tables.ParseImageMode(bits);
  for (int k = 0; k < run.frames; ++k) image_frame(masks, images, tables, run, k);
  Tables::Write(tables.hit_energy);
  Tables::Write(tables.pixel_energy);
  run.stats.WriteStat(tables.stat, bits.bits.data());
  if (tables.energy_vs_size.filename->have_value) {
    run.stats.WriteRHSizeAndEnergy(tables.sizes, tables.energy_vs_size, bits.bits.data());
    Tables::Write(tables.energy_vs_size);
  } else {
    run.stats.WriteRHSize(tables.sizes, bits.bits.data());
  }
}

void mask_only_mode(pixcore::File& masks, const FrameRun& run, const RequestedBits& bits,
                    Tables& tables) {
  for (int k = 0; k < run.frames; ++k) mask_frame(masks, run, k);
  run.stats.WriteStat(tables.stat, bits.bits.data());
  run.stats.WriteRHSize(tables.sizes, bits.bits.data());
}

}  // namespace

int hitcount_main(int argc, char** argv) {
  pixcore::File masks(kMaskList, pixcore::kRequired);
  pixcore::File images(kImageList, pixcore::kOptionalQuiet);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "KTQPROC", "HITCOUNT", "RADHIT STATISTICS", "KTQ", 1.1, kLog,
                 kAncillary);
  masks.Parse();
  masks.Open("r");
  int frames = 0;
  masks.CountLines(&frames);
  images.Parse();
  if (images.filename->have_value) {
    images.MakeEssential();
    images.Open("r");
    if (images.NumberLines() != frames) {
      object::Stat.PrintErrorMessage(
          1, "Number of input masks doesn't match the number of input images", code::kSizeMismatch);
    }
  }
  pixcore::ListElement<int> n_masks(kNInputMasks);
  n_masks.set_value(frames);
  object::Stat.list.Add(&n_masks, pixcore::kTypeInt);
  pixcore::ListElement<short> pattern(kBitPattern);
  pattern.Parse(&masks);
  if (!pattern.have_value) {
    object::Stat.PrintErrorMessage(1, "Bit pattern is required", code::kMissing);
  }
  object::Stat.list.Add(&pattern, pixcore::kTypeShort);
  const RequestedBits bits = requested_bits(pattern.value);
  simple_node stats(bits.n + 2);
  Tables tables(bits.n, frames);
  tables.ParseCommon(bits);
  const FrameRun run{tables.pixels_per_frame, stats, bits, pattern.value, frames};
  if (images.filename->have_value) {
    image_mode(masks, images, tables, run, bits);
  } else {
    mask_only_mode(masks, run, bits, tables);
  }
  Tables::Write(tables.pixels_per_frame);
  Tables::Write(tables.stat);
  Tables::Write(tables.sizes);
  tables.CloseAll();
  object::Stat.Exit();
  return 0;
}

}  // namespace hitcount
