// pixdemo: a small class-library tool that exists only for the tests. It
// has a required output name, an optional list file, an optional FITS file,
// a double and an int parameter, the log and ancillary parameters and the
// two hooks, and runs the library's set-up, parsing, echo and exit.
#include <fitsio.h>

#include <cstdio>
#include <cstring>

#include "pixcore/error_codes.h"
#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

using pixcore::object;

namespace {

char const* kOutputDescriptor[] = {"Output_Name", "o", "PXDOUT"};
char const* kListDescriptor[] = {"Image_List", "l", "PXDLIST"};
char const* kFitsDescriptor[] = {"Fits_Filename", "fits", "PXDFITS"};
char const* kFractionDescriptor[] = {"Flux_Fraction", "f", "PXDFRAC"};
char const* kMaxDescriptor[] = {"Max_Sources", "max", "PXDMAXS"};
char const* kLogDescriptor[] = {"Log_Filename", "log", "PXDLOG"};
char const* kAncillaryDescriptor[] = {"Ancillary_File_Path", "anc", "PXDANC"};

struct Option {
  const char* name;
  const char* key;
  bool required;
};
const Option kOptions[] = {
    {"o", "Output_Name", true},        {"l", "Image_List", false},
    {"fits", "Fits_Filename", false},  {"f", "Flux_Fraction", false},
    {"max", "Max_Sources", false},     {"log", "Log_Filename", false},
    {"anc", "Ancillary_File_Path", false}, {"namelist_prefix", "<prefix>", false},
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

  void Parse() override {
    fraction.Parse(this);
    max_sources.Parse(this);
  }
  void AddParameterToOutputList(pixcore::OutputList* list) override {
    list->Add(&fraction, pixcore::kTypeDouble);
    list->Add(&max_sources, pixcore::kTypeInt);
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

// Opens the FITS file with CFITSIO and reads its NAXIS1.
void read_fits(object& fits) {
  if (!fits.filename->have_value) return;
  fitsfile* f = nullptr;
  int status = 0;
  if (fits_open_file(&f, fits.filename->value, READONLY, &status) != 0) {
    object::Stat.PrintErrorMessage(&fits, "couldn't open FITS file ",
                                   static_cast<int>(pixcore::fn::FITSIMAGE_IO | pixcore::kFitsioFlag),
                                   status);
    return;
  }
  long naxis1 = 0;
  fits_read_key(f, TLONG, "NAXIS1", &naxis1, nullptr, &status);
  fits_close_file(f, &status);
  object::Stat.PrintMessage(&fits, "NAXIS1", static_cast<int>(naxis1));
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
  read_list(list);
  object fits(kFitsDescriptor, pixcore::kOptionalFatal);
  fits.Parse();
  read_fits(fits);
  object::Stat.Exit();
  return 0;
}
