// pixdemo: a small class-library tool that exists only for the tests. It
// has a required output name, an optional list file, an optional FITS file,
// a double, an int and a short parameter, an optional FITS image and TARN
// table to write, the log and ancillary parameters and the two hooks, and
// runs the library's set-up, parsing, echo, reading, writing and exit.
//
// It reads the FITS file before it creates its outputs and the list file
// after, so that a missing list is a fatal error while the outputs are
// open. With -hold it stops, outputs open and half written, until a signal
// ends it.
#include <fitsio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pixcore/error_codes.h"
#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/list_element.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_output.h"

using pixcore::object;

namespace {

char const* kOutputDescriptor[] = {"Output_Name", "o", "PXDOUT"};
char const* kListDescriptor[] = {"Image_List", "l", "PXDLIST"};
char const* kFitsDescriptor[] = {"Fits_Filename", "fits", "PXDFITS"};
char const* kImageDescriptor[] = {"Output_Image", "img", "PXDIMG"};
char const* kTableDescriptor[] = {"Output_Table", "t", "PXDTBL"};
char const* kFractionDescriptor[] = {"Flux_Fraction", "f", "PXDFRAC"};
char const* kMaxDescriptor[] = {"Max_Sources", "max", "PXDMAXS"};
char const* kEdgeDescriptor[] = {"Edge_Width", "edge", "PXDEDGE"};
char const* kLogDescriptor[] = {"Log_Filename", "log", "PXDLOG"};
char const* kAncillaryDescriptor[] = {"Ancillary_File_Path", "anc", "PXDANC"};

struct Option {
  const char* name;
  const char* key;
  bool required;
};
const Option kOptions[] = {
    {"o", "Output_Name", true},        {"l", "Image_List", false},
    {"fits", "Fits_Filename", false},  {"img", "Output_Image", false},
    {"t", "Output_Table", false},      {"f", "Flux_Fraction", false},
    {"max", "Max_Sources", false},     {"edge", "Edge_Width", false},
    {"log", "Log_Filename", false},    {"anc", "Ancillary_File_Path", false},
    {"namelist_prefix", "<prefix>", false}, {"hold", "<flag>", false},
};

// True when `word` is `prefix` followed by one or more decimal digits only.
bool numbered_option(const char* word, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(word, prefix, n) != 0 || word[n] == '\0') return false;
  for (const char* p = word + n; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

bool known_option(const char* name) {
  for (const Option& o : kOptions) {
    if (std::strcmp(name, o.name) == 0) return true;
  }
  for (const char* flag : {"n", "v", "vv", "d", "ui"}) {
    if (std::strcmp(name, flag) == 0) return true;
  }
  return numbered_option(name, "m") || numbered_option(name, "mv");
}

// The numeric parameters, echoed when given.
class DemoParameters : public object {
 public:
  pixcore::ListElement<double> fraction{kFractionDescriptor};
  pixcore::ListElement<int> max_sources{kMaxDescriptor};
  pixcore::ListElement<short> edge{kEdgeDescriptor};

  void Parse() override {
    fraction.Parse(this);
    max_sources.Parse(this);
    edge.Parse(this);
  }
  void AddParameterToOutputList(pixcore::OutputList* list) override {
    list->Add(&fraction, pixcore::kTypeDouble);
    list->Add(&max_sources, pixcore::kTypeInt);
    list->Add(&edge, pixcore::kTypeShort);
  }
  void AddParameterToOutputList() override { AddParameterToOutputList(&Stat.list); }
};

// Reads the list file line by line, as the tools read lists of frames.
void read_list(pixcore::File& list) {
  if (!list.filename->have_value) return;
  if (list.Open("r") != 0) return;
  const int lines = list.NumberLines();
  object::Stat.PrintMessage(&list, "list lines", lines);
  char line[pixcore::File::kMaxLineLength + 1];
  for (int k = 1; k <= lines; ++k) {
    list.ReadLine(line);
    object::Stat.PrintMessage("list entry", line);
  }
  list.Close();
}

// Opens the FITS file and reads its NAXIS1.
void read_fits(pixcore::FitsInputImage& fits) {
  if (!fits.filename->have_value || fits.Open("r") != 0) return;
  long naxis1 = 0;
  int status = 0;
  fits.ReadKey("NAXIS1", &naxis1, TLONG, &status);
  fits.Close();
  object::Stat.PrintMessage(&fits, "NAXIS1", static_cast<int>(naxis1));
}

char const* kColumns[] = {"id", "value"};

// The outputs: a 4 x 3 float image and a table of three rows, each with
// the parameter echo.
struct DemoOutputs {
  pixcore::FitsOutputImage image{kImageDescriptor, pixcore::kPixelFloat, pixcore::kOptionalFatal};
  pixcore::TableOutputList table{kTableDescriptor, pixcore::kOptionalFatal, 2, kColumns, "id", 0};

  void Parse() {
    image.Parse();
    table.Parse();
  }
  // Creates both files and writes their headers.
  void Begin() {
    image.Allocate(4, 3);
    if (image.filename->have_value && image.Open("w") == 0) {
      image.WriteStdKeywords();
      image.WriteGeneral();
    }
    if (table.filename->have_value && table.Open("w") == 0) {
      table.WriteGeneral();
      table.WriteParameterList();
      std::fflush(table.stream);
    }
  }
  // Writes pixels and rows and closes both files.
  void Finish() {
    for (int i = 0; i < 12; ++i) image.fdata[i] = 0.5f * static_cast<float>(i);
    image.WriteImage();
    image.WriteParameterList();
    image.Close();
    table.Allocate(3);
    for (int r = 0; r < 3; ++r) {
      table.iset(r + 1, 0, r);
      table.dset(0.25 * r, 1, r);
    }
    table.WriteData();
    table.Close();
  }
};

// Waits, its outputs half written, for the signal that ends the run.
void hold() {
  std::printf("PIXDEMO: holding\n");
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

void USAGE() {
  std::printf("       -n <input_namelist_fname> (Optional)\n");
  for (const Option& o : kOptions) {
    std::printf("       -%s %s (%s)\n", o.name, o.key, o.required ? "Required" : "Optional");
  }
  std::printf("       -d (Optional)\n       -v (Optional)\n       -vv (Optional)\n");
}

void CheckForUnknownArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && !known_option(argv[i] + 1)) {
      std::printf("argument on the command line \"%s\" is not known\n", argv[i]);
    }
  }
}

int main(int argc, char** argv) {
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "PXDPROC", "PIXDEMO", "Class library demonstration", "PXD", 1.5,
                 kLogDescriptor, kAncillaryDescriptor);
  object output(kOutputDescriptor, pixcore::kRequired);
  output.Parse();
  DemoParameters parameters;
  parameters.Parse();
  parameters.AddParameterToOutputList();
  pixcore::File list(kListDescriptor, pixcore::kOptionalFatal);
  list.Parse();
  pixcore::FitsInputImage fits(kFitsDescriptor, 0, pixcore::kOptionalFatal);
  fits.Parse();
  DemoOutputs outputs;
  outputs.Parse();
  int holding = 0;
  output.CheckCommandLineOption(&holding, const_cast<char*>("hold"));

  read_fits(fits);
  outputs.Begin();
  if (holding) hold();
  read_list(list);
  outputs.Finish();
  object::Stat.Exit();
  return 0;
}
