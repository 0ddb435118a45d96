// tesswarp's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text; the options are tried in
// this order too (only "-t" must follow "-tb", "-td" and "-tp"), and the
// echo has an order of its own.
#include <cstdio>
#include <vector>

#include "interpolation/tesswarp/tesswarp.h"
#include "support/module/module_codes.h"
#include "support/module/module_lists.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"

namespace {

using O = TesswarpOptions;
using F = TesswarpFiles;
using P = ModuleParam;

// The interpolation method picks the echo lines as well as the method, so the field is named once
// and shared by the INTERP_METHOD row that fills it and the rows that test it. ALPHA and
// MAX_BAD_PIXELS echo for method 4, DRIZ_FAC for method 2 and GRID_RATIO for method 3. With the
// initial value 1 none of these four lines is due, though their options are still accepted.
constexpr ParamField kMethod = module_field<&O::interp_method>;
// The "-C" row both sets this field and uses it as its own echo condition: its echo text says ON
// and holds no conversion, so it must not print while the flag is clear. The two pixel area map
// rows hang on the same field, so a name given with "-Pi" but without "-C" is stored and marked as
// given, yet not echoed.
constexpr ParamField kConserveFlux = module_field<&O::conserve_flux>;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("IMAGE_FNAMES_IN", "-id", module_field<&F::image_list>)
        .required()
        .usage("-id\tfilename containing the list of the input images or a FITS file \n")
        .echo(2, "Input Image List File = \t%s\n"),
    P::value("GRF_IN", "-fi", module_field<&F::grf_in>)
        .marks(module_field<&O::grf_named>)
        .required()
        .usage("-fi\tfilename defining the GRF input table. required for list of bcds only \n")
        .echo(7, "GRF Input Table File = \t%s\n"),
    P::value("IMAGE_UNC_FNAMES_IN", "-iu", module_field<&F::unc_list>)
        .usage("-iu\tfilename containing the list of input unc images or a FITS file \n")
        .echo(3, "Input Image List Uncertainty File = \t%s\n"),
    P::value("GAIN_CORR_IMAGE_IN", "-ga", module_field<&F::gain_in>)
        .marks(module_field<&O::gain_given>)
        .usage("-gain\tfilename containing the gain correction FITS image  \n")
        .echo(4, "Input Gain Image = \t%s\n")
        .echo_if_set(module_field<&O::gain_given>),
    P::value("IMAGE_OUT_PRE", "-o", module_field<&O::out_prefix>)
        .initially("interp")
        .usage("-o\tprefix to be used with output filenames\n")
        .echo(5, "Ouput Image Prefix = \t%s\n"),
    P::flag("REDEFINE_POINTING", "-r", module_field<&O::redefine_pointing>)
        .usage("-r\tredefine pointing flag\n")
        .echo(18, "Redefine pointing flag \t%d\n"),
    P::flag("SED", "-s", module_field<&O::sed>)
        .usage("-s\tSED Melk flag\n")
        .echo(19, "SED MELK flag \t%d\n"),
    P::value("INTERP_METHOD", "-in", kMethod)
        .initially(1)
        .usage("-int\tInterpolation method used. 1 = Default, 2 = Drizzle\n"
               "    \t3= numeric interpolation, 4= bicubical interpolation\n"
               "    \t5= Freeform interpolation\n"),
    P::value("FREEFLOW_IN", "-ff", module_field<&F::freeflow_in>)
        .usage("-ff\trequired filename defining the input table for interp 5.\n"
               "    \t5= freeform interpolation\n"),
    P::value("GRF_OUT", "-fo", module_field<&F::grf_out>)
        .usage("-fo\tfilename defining the GRF output table \n")
        .echo(8, "GRF Output Table File = \t%s\n"),
    P::value("GEOMTBL", "-g", module_field<&F::geomtbl>)
        .exact()
        .usage("-g \tfilename defining the Geometry output table \n"),
    P::value("FINERES", "-F", module_field<&O::fineres>)
        .usage("-F \toption to define the fine resolution mode. Used for interpolation method 1 "
               "only. \n\tThis is the ratio of the input pixel size to the refined pixels.\n"),
    P::value("ALPHA", "-a", module_field<&O::alpha>)
        .initially(-0.5)
        .usage("-a \tvalue of the free parameter used in bicubical interpolation (method 4).\n")
        .echo(13, "Alpha =  %f \n")
        .echo_if(kMethod, 4),
    P::value("MAX_BAD_PIXELS", "-mb", module_field<&O::max_bad_pixels>)
        .usage("-mbp\tvalue of the maximum bad pixel in bicubical interpolation (method 4).\n")
        .echo(14, "Max_Bad_Pixels =  %d \n")
        .echo_if(kMethod, 4),
    P::value("PSIZE_1", "-ms1", module_field<&O::psize_1>)
        .usage("-ms1 \tx value of input pixel sizes \n")
        .echo(9, "Input Mosaic Pixel Size  = %f  %f\n")
        .echo_also(module_field<&O::psize_2>),
    P::value("PSIZE_2", "-ms2", module_field<&O::psize_2>)
        .usage("-ms2 \ty value of input pixel sizes \n"),
    P::value("RATIO_1", "-mr1", module_field<&O::ratio_1>)
        .initially(1.0)
        .usage("-mr1\tx value of GRF_to_mosaic pixel size ratio\n")
        .echo(10, "Input Mosaic Pixel Ratio  = %f %f\n")
        .echo_also(module_field<&O::ratio_2>),
    P::value("RATIO_2", "-mr2", module_field<&O::ratio_2>)
        .initially(1.0)
        .usage("-mr2\ty value of GRF_to_mosaic pixel size ratio\n"),
    P::value("RA_REST", "-mvr", module_field<&O::ra_rest>)
        .marks(module_field<&O::ra_rest_given>)
        .usage("-mvr\tmoving object RA \n"),
    P::value("DEC_REST", "-mvd", module_field<&O::dec_rest>)
        .marks(module_field<&O::dec_rest_given>)
        .usage("-mvd\tmoving object DEC \n"),
    P::value("COVG_OUT_SUFFIX", "-c", module_field<&O::covg_suffix>)
        .exact()
        .usage("-c\toption to generate the Coverage map output.\n\tThis defines the suffix used "
               "in output file name.\n")
        .echo(6, "Ouput Cov Suffix = \t%s\n"),
    P::value("BAD_COVG_OUT_SUFFIX", "-cb", module_field<&O::bad_covg_suffix>)
        .usage("-cb\toption to generate the Bad Coverage map output (-int 4).\n\tThis defines "
               "the suffix used in output file name.\n"),
    P::value("DRIZ_FAC", "-df", module_field<&O::driz_fac>)
        .usage("-df\tDrizzle Factor\n")
        .echo(11, "Input Drizzle factor %f\n")
        .echo_if(kMethod, 2),
    P::truncated("GRID_RATIO", "-gr", module_field<&O::grid_ratio>)
        .usage("-gr\tGrid Ratio for scheme 3\n")
        .echo(12, "Input Grid Ratio %d\n")
        .echo_if(kMethod, 3),
    P::flag("CONSERVE_FLUX", "-C", kConserveFlux)
        .usage("-C\tConserve Flux option ON \n")
        .echo(15, "Conserve_Flux \t ON\n")
        .echo_if_set(kConserveFlux),
    P::value("CELLSPAN_MAP_IN", "-Pi", module_field<&F::cellspan_in>)
        .marks(module_field<&O::area_map_given>)
        .usage("-Pi\tInput FITS file for relative pixel area map for flux conservation\n")
        .echo(16, "Pix Area Map Input File = \t%s\n")
        .echo_if_set(kConserveFlux),
    P::value("CELLSPAN_MAP_OUT", "-Po", module_field<&F::cellspan_out>)
        .usage("-Po\tOutput FITS file for relative pixel area map for flux conservation\n")
        .echo(17, "Pix Area Map Output File = \t%s\n")
        .echo_if_set(kConserveFlux),
    P::pair("DEBUG_X", "-de", module_field<&O::debug_x>, module_field<&O::debug_y>)
        .initially(-1)
        .usage("-debug\tpixel coordinates in GRF frame for debugging in bicubical "
               "interpolation\n"),
    P::value("DEBUG_Y", nullptr, module_field<&O::debug_y>).initially(-1),
    P::value("BMASK_FNAMES", "-b", module_field<&F::bmask_list>)
        .usage("-b\tbmask 'calibration image status' list of files or a FITS file\n")
        .echo(20, "BMask List File = \t%s\n"),
    P::value("DMASK_FNAMES", "-d", module_field<&F::dmask_list>)
        .exact()
        .usage("-d\tdmask 'DCE pixel status' list of files or a FITS file\n")
        .echo(21, "DMask List File = \t%s\n"),
    P::value("PMASK_FNAMES", "-p", module_field<&F::pmask_list>)
        .usage("-p\tpmask 'hardware status' list of files or a FITS file\n")
        .echo(22, "PMask List File = \t%s\n"),
    P::value("BMASK_FATAL", "-tb", module_field<&O::bmask_fatal>)
        .usage("-tb\tbmask fatal bit template\n")
        .echo(23, "BMask Fatal Template = \t%d\n"),
    P::value("DMASK_FATAL", "-td", module_field<&O::dmask_fatal>)
        .usage("-td\tdmask fatal bit template\n")
        .echo(24, "DMask Fatal Template = \t%d\n"),
    P::value("PMASK_FATAL", "-tp", module_field<&O::pmask_fatal>)
        .usage("-tp\tpmask fatal bit template\n")
        .echo(25, "PMask Fatal Template = \t%d\n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(26, "I_Verbose = \t\t\t%d\n"),
    // Any other "-t" word is reported and takes its value with it.
    P::unknown("-t"),
};
// clang-format on

}  // namespace

// Options match by their first letters, which is why the usage text can say "-gain" for "-ga" and
// "-debug" for "-de". The rows "-g", "-c" and "-d" are exact because longer options begin with
// them: without that, "-g" would take "-gr" and "-c" would take "-cb", which stand after it. A new
// option that begins like an inexact one must therefore stand before it; a "-rx" placed after "-r"
// would be read as "-r". The echo numbers 1 to 26 are each used once, so a new echo line needs a
// number of its own.
ModuleParams tesswarp_param_rows() { return make_param_table(kRows); }

namespace {

// The run frame's tables with this module's differences.
const CodeTable& functions() {
  // clang-format off
  static const std::vector<CodeName> rows =
      code_rows_with_changes(run_frame_functions(), {{0x17, "READ_FF_TABLE"}});
  // clang-format on
  static const CodeTable table = code_table_of(rows, run_frame_functions().unknown);
  // Both objects are function statics, so the reference stays valid for the rest of the run and
  // the merge with the shared rows is done on the first call only. The rows come first because the
  // table is built from them, and they must last as long as it does.
  return table;
}

// The message half of a status code, built like the function half above. Codes 0x03, 0x1A and 0x1E
// get this module's wording, while 0x02 and 0x1F carry a null in place of a name. Only the listed
// numbers depart from the run frame's table, so a change to a shared message there also reaches
// this module unless its number is listed here.
const CodeTable& messages() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(run_frame_messages(), {
      {0x02, nullptr},
      {0x03, "TABLE_READ_ERR"},
      {0x1A, "WRONG_PIX_INP"},
      {0x1E, "MISSING_COLUMN in input GRF "},
      {0x1F, nullptr},
  });
  // clang-format on
  static const CodeTable table = code_table_of(rows, run_frame_messages().unknown);
  // The entry for an unknown code is taken from the run frame's table and not from the changed
  // rows, so a number without a row is reported as the shared table lays down.
  return table;
}

// Gathers by value what the kit's generic steps need to act as tesswarp. It is called once, from
// tesswarp_spec(), so the tables are not built again for each step.
ModuleSpec make_spec() {
  // Members not assigned below keep what ModuleSpec itself gives them. The list reader depends on
  // two of these, list_function and fits_name_is_single_image; a module-specific value for either
  // belongs in this function.
  ModuleSpec s;
  s.prefix = "tesswarp";
  s.banner_name = "TESSWARP";
  // The same constant goes into the comment cards of the output headers, so the program's version
  // and the one recorded in its products change together.
  s.version = kTesswarpVersion;
  // The namelist group that holds the keys of the parameter rows, written with the ampersand that
  // opens a group in a namelist file.
  s.section = "&TESSWARPIN";
  // A status code is made by module_code() from a function number and a message number. These two
  // tables name the two halves, so their numbers have to stay in step with the constants passed to
  // module_code().
  s.functions = functions();
  s.messages = messages();
  s.params = tesswarp_param_rows();
  return s;
}

}  // namespace

// The one description shared by the named steps and the list reader. A static inside the function
// is built on first use, so a caller in another source file cannot meet it before it is
// initialised, as could happen with a global object.
const ModuleSpec& tesswarp_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

// Stands after tesswarp_spec(), which it calls, and outside the unnamed namespace, because the
// steps it defines are called from other source files.
MODULE_NAMED_STEPS(tesswarp, tesswarp_spec())
