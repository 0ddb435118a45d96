// The usage text of aimtune, printed when it is started without arguments.
#include <cstdio>

#include "pointing/aimtune/aimtune_steps.h"

// Prints the program's name, version and option summary to standard output. It neither exits nor
// sets a status, so what happens next is up to the caller.
void aimtune_print_usage() {
  // One decimal is shown here, while the tangent-shift table header prints the same constant with
  // two. A version of 1.27 would read 1.3 here and 1.27 there.
  std::printf("\nProgram %s, Version %2.1f\n", kAimtuneName, kAimtuneVersion);
  std::printf("\nUsage: aimtune\n");
  // The adjacent literals form one string, and fputs writes it without interpreting conversions,
  // so a percent sign could be added as plain text. The defaults are typed into the text rather
  // than read from the parameters, so a changed default must be changed here as well. The limit of
  // -m acts per table: with 100, a table of 250 rows gives its 100 brightest, largest flux first,
  // while one of 80 rows gives all 80 in table order. Options that depend on each other, such as
  // -c on -f3 and -f4, say so in their own entries and should be kept in step.
  std::fputs(
      " -n  <inp_namelist_fname>        (Optional)\n"
      " -f1 <inp_image_list_fname>      (Required)\n"
      " -f2 <inp_table_list_fname>      (Required)\n"
      " -f3 <inp_fiducial_frame_table>  (Optional, Specified together with\n"
      "                                  -f4 option; Default = Input frame with\n"
      "                                  maximum no. of overlaps [=Reference Image])\n"
      " -f4 <inp_absolute_RA_DECs_fname>(Optional, Specified together with -f3 option)\n"
      " -fr <inp_FITS_image_ref_fname>  (Optional, Only for relative refinement mode;\n"
      "                                  Default = Input frame with maximum no.\n"
      "                                  of overlaps [=Reference Image])\n"
      " -o  <out_table_fname>           (Optional, Input headers always updated)\n"
      " -ot <out_tangentshifts_fname>   (Optional, Default = no file generated)\n"
      " -sr <Max_Search_Radius>         (Optional [arcsec], Default=5.0)\n"
      " -sd <Max_Flux_Diff>             (Optional [percent], Default=5.0; For\n"
      "                                  frame-to-frame source matching)\n"
      " -sa <Max_Flux_Diff_Absolutes>   (Optional [percent], Default=100; For\n"
      "                                  frame-to-absolute source matching)\n"
      " -sb <Abs_Flux_Scale_Factor>     (Optional, Scale input absolute\n"
      "                                  fluxes with this factor; Default=1)\n"
      " -st <Flux_Threshold>            (Optional [source extractor units],\n"
      "                                  Default=0)\n"
      " -m  <Max_Num_Sources_Per_Image> (Optional, Use brightest \"m\" entries\n"
      "                                  from each source extraction table if\n"
      "                                  number exceeds \"m\"; Default=100)\n"
      " -t  <Read_xy_Extractions?>      (Optional, Use x,y extractions directly?\n"
      "                                  1=yes, 0=no (use RA,Dec instead), Default=1)\n"
      " -b  <Use_Apriori_Unc?>          (Optional, Use measured ptg uncerts if exist\n"
      "                                  in FITS headers; 1=yes, 0=no; Default=1)\n"
      " -c  <Use_Only_Absolutes?>       (Optional, Use only absolute matches; need\n"
      "                                  -f3 and -f4 above; 1=yes, 0=no; Default=0)\n"
      " -e  <Only_Refine_XY_Translations>(Optional, Only refine orthogonal\n"
      "                                   translations; 1=yes, 0=no; Default=0)\n"
      " -g  <Min_Source_Matches_Per_Pair>(Optional, Min. required num. sources to\n"
      "                                   match in an image pair; Default=2)\n"
      " -u  <Apriori_Syst_Unc>          (Optional [arcsec], Add to ptg uncerts\n"
      "                                  if they exist; Default=0)\n"
      " -w  <Min_Tolerable_Uncert>      (Optional [arcsec], Minimum tolerable\n"
      "                                  apriori random uncert; Default=0)\n"
      " -l  <log_fname>                 (Optional, Default = 'stdout')\n"
      " -a  <ancillary_file_path>       (Optional, Default = ./)\n"
      " -qa (prints QA information to file \"QAlogfile.txt\")\n"
      " -d  (prints debug statements to stdout and files)\n"
      " -v  (verbose output)\n"
      " -vv (superverbose output)\n\n",
      stdout);
}
