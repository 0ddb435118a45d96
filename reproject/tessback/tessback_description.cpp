// tessback's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text. Options match on their
// leading letters: "-bx" acts as "-b", "-idx" as "-id". A word that no row
// takes is passed over silently when its second character is one of these
// options' ("-cx", "-i", "-rz", "-uq"), and reported as unknown otherwise;
// "-f" with another letter is reported and takes the next word with it.
#include <cstdio>

#include "reproject/tessback/tessback.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"

namespace {

using P = ModuleParam;
using O = TessbackOptions;
using F = TessbackFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("IMAGE_FNAMES_IN", "-id", module_field<&F::images>)
        .required()
        .usage("-id\tfilename containing the list of the input images data files\n")
        .echo(2, "Input Images List = \t%s\n"),
    P::value("INT_IMAGE_FNAMES_IN", "-ii", module_field<&F::regridded>)
        .required()
        .usage("-ii\tfilename containing the list of the input interpolated images data files\n")
        .echo(3, "Input Interpolated Images List = \t%s\n"),
    P::value("RMASK_FNAMES", "-ri", module_field<&F::rmask>)
        .required()
        .usage("-ri\tfilename containing the list of the input RMASK  data files\n")
        .echo(14, "Input RMASK List = \t%s\n"),
    P::value("RMASK_FATAL", "-rm", module_field<&O::rmask_fatal>)
        .marks(module_field<&O::rmask_given>)
        .required()
        .usage("-rm\tmask value for RMASK\n")
        .echo(18, "RMASK Fatal Template = \t%d\n"),
    P::value("COVG_MAPS_FNAMES_IN", "-ci", module_field<&F::coverages>)
        .required()
        .usage("-ci\tfilename containing the list of the input coverage map data files\n")
        .echo(4, "Input Coverage Maps List = \t%s\n"),
    P::value("IMAGE_UNC_FNAMES_IN", "-ud", module_field<&F::uncs>)
        .usage("-ud\tfilename containing the list of the input images uncertainty data files\n")
        .echo(5, "Input Uncertainty List = \t%s\n"),
    P::value("INT_IMAGE_UNC_FNAMES_IN", "-ui", module_field<&F::regridded_uncs>)
        .usage("-ui\tfilename containing the list of the input images interpolated uncertainty "
               "data files\n")
        .echo(6, "Input Interpolated Uncertainty List = \t%s\n"),
    P::value("IMAGE_OUT_PRE", "-o", module_field<&O::prefix>)
        .initially("reinterp")
        .usage("-o\tprefix to be used with output filenames\n")
        .echo(8, "Output Image Prefix, length = \t%s %d\n")
        .echo_length(),
    P::value("COVG_OUT_SUFFIX", "-co", module_field<&O::cov_suffix>)
        .initially("covg")
        .usage("-co\tsuffix to create the name of the output coverage maps\n")
        .echo(9, "Output Coverage Suffix = \t%s\n"),
    P::value("GAIN_CORR_IMAGE_IN", "-g", module_field<&F::gain>)
        .marks(module_field<&O::gain_given>)
        .usage("-g\tfilename containing the gain correction FITS image  \n")
        .echo(7, "Input Gain Image = \t%s\n")
        .echo_if_named(),
    P::value("LIST_FNAMES_OUT", "-l", module_field<&F::output_list>)
        .usage("-l\tfile name containing the list of output images\n"),
    P::value("BMASK_FNAMES", "-b", module_field<&F::bmask>)
        .usage("-b\tbmask filename 'calibration image status'\n")
        .echo(10, "Input BMASK List = \t%s\n"),
    P::value("DMASK_FNAMES", "-d", module_field<&F::dmask>)
        .usage("-d\tdmask filename 'DCE pixel status'\n")
        .echo(11, "Input DMASK List = \t%s\n"),
    P::value("PMASK_FNAMES", "-p", module_field<&F::pmask>)
        .usage("-p\tpmask filename 'hardware status'\n")
        .echo(12, "Input PMASK = \t%s\n"),
    P::value("BMASK_FATAL", "-fb", module_field<&O::bmask_fatal>)
        .usage("-fb\tbmask fatal bit template\n")
        .echo(15, "BMASK Fatal Template = \t%d\n"),
    P::value("DMASK_FATAL", "-fd", module_field<&O::dmask_fatal>)
        .usage("-fd\tdmask fatal bit template\n")
        .echo(16, "DMASK Fatal Template = \t%d\n"),
    P::value("PMASK_FATAL", "-fp", module_field<&O::pmask_fatal>)
        .usage("-fp\tpmask fatal bit template\n")
        .echo(17, "PMASK Fatal Template = \t%d\n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(19, "I_Verbose = \t\t\t%d\n"),
    P::unknown("-f"),
};
// clang-format on

}  // namespace

ModuleParams tessback_param_rows() { return make_param_table(kRows); }

namespace {

ModuleSpec make_spec() {
  ModuleSpec s = frame_module_spec(FrameModule::kTessback);
  s.section = "&TESSBACKIN";
  s.params = tessback_param_rows();
  return s;
}

}  // namespace

const ModuleSpec& tessback_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tessback, tessback_spec())
