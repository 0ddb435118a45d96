// The fitting engine's parameters: defaults, given values and the command
// line over the namelist, the checks that end the run, and the echo order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pixcore/output_list.h"
#include "starfit/fitting.h"
#include "starfit/run_state.h"
#include "starfit/tests/starfit_test_support.h"

namespace {

using namespace starfit;

class FittingParameters : public starfit_test::StarfitTest {};

TEST_F(FittingParameters, DefaultsGivenValuesAndTheCommandLine) {
  // Parameter lines go in items and command-line arguments in words; the remaining fields are what
  // the globals and the Fitting object must hold after Parse.
  struct Case {
    const char* what;
    std::vector<std::string> items, words;
    int fit_x, fit_y;
    double shift_x, shift_y;
    int max_ps;
    double chi, chi_out;
    int n_edge, random, back;
  };
  // The second case sits on the accepted side of two limits: N_Edge = 1000 and
  // Chi_Outlier_Threshold = 1 pass here, while 1001 and 0.5 end the run in the test below. A shift
  // that is not given takes the fitting area's size, so an area of 5 gives a shift of 5.
  const std::vector<Case> cases = {
      {"nothing given", {}, {}, 0, 0, 0, 0, 2, 1.0, 0, 0, 0, 0},
      {"areas give the shifts",
       {"Fitting_Area_X = 5", "Fitting_Area_Y = 7", "Max_Number_PS = 3", "Chi_Threshold = 0.5",
        "Chi_Outlier_Threshold = 1", "N_Edge = 1000", "Random_Fit = 0", "Background_Fit = 1"},
       {}, 5, 7, 5, 7, 3, 0.5, 1, 1000, 0, 1},
      {"shifts of their own", {"Fitting_Area_X = 5", "MaxShift_X = 1.5", "MaxShift_Y = 2"}, {}, 5, 0, 1.5, 2, 2,
       1.0, 0, 0, 0, 0},
      {"the command line wins, bare switches set 1",
       {"Fitting_Area_X = 5", "Random_Fit = 0", "Background_Fit = 0"},
       {"-fitx", "9", "-random", "-back"}, 9, 0, 9, 0, 2, 1.0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // FIT_X, FIT_Y, the shifts and N_EDGE are globals that outlive the Fitting object, so without
    // a reset one case's values could pass for the next one's defaults.
    reset_run_state();
    run_with(c.items, c.words);
    Fitting fit;
    fit.Parse();
    EXPECT_EQ(FIT_X, c.fit_x);
    EXPECT_EQ(FIT_Y, c.fit_y);
    EXPECT_EQ(fit.getX(), c.fit_x);
    EXPECT_EQ(MAX_SHIFT_X, c.shift_x);
    EXPECT_EQ(MAX_SHIFT_Y, c.shift_y);
    EXPECT_EQ(fit.max_number_ps.value, c.max_ps);
    EXPECT_EQ(fit.chi_threshold.value, c.chi);
    EXPECT_EQ(fit.Chi_Outlier_Threshold, c.chi_out);
    EXPECT_EQ(N_EDGE, c.n_edge);
    EXPECT_EQ(fit.Random_Fit, c.random);
    EXPECT_EQ(fit.Background_Fit, c.back);
  }
}

TEST_F(FittingParameters, OutOfRangeValuesEndTheRun) {
  struct Case {
    std::string item, message;
    long code;
  };
  // A process exit status keeps the low byte of the code: 0x430041 arrives as 0x41, which is 65,
  // and 0x430049 as 0x49, which is 73. The message tells apart the cases that share a code.
  const std::vector<Case> cases = {
      {"Fitting_Area_X = 0", "fitting area x-size should be positive", 0x430041},
      {"Fitting_Area_Y = -2", "fitting area y-size should be positive", 0x430041},
      {"Max_Number_PS = 0", "maximum number os PS's is out of range", 0x430049},
      {"Chi_Threshold = -0.1", "a chi^2 threshold is out of range", 0x430049},
      {"Chi_Outlier_Threshold = 0.5", "a chi^2 outlier threshold is out of range", 0x430049},
      {"N_Edge = 1001", "N_Edge is way too big", 0x430049},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    run_with({c.item});
    // The death test matches its pattern against stderr alone, so the child points stdout there,
    // flushing first so that text already buffered does not land in the matched output. If Parse
    // returns, exit(0) fails the test, since the expected status is 65 or 73.
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(2, 1);
          Fitting fit;
          fit.Parse();
          std::exit(0);
        },
        ::testing::ExitedWithCode(static_cast<int>(c.code & 0xFF)),
        starfit_test::fatal_pattern("ERROR: STARFIT: " + c.message + " \n", c.code));
  }
}

// The labels of the echo list, in order.
std::vector<std::string> labels(const pixcore::OutputList& list) {
  std::vector<std::string> out;
  // The list's head carries no parameter, so the walk starts at the node after it; an empty list
  // gives no labels.
  for (const pixcore::OutputNode* n = list.head->next; n; n = n->next) {
    // The cell is untyped and the node's type decides the cast. Anything but an int is read as a
    // double, so echoing a parameter of a third type needs another branch here.
    if (n->type == pixcore::kTypeInt) {
      out.emplace_back(static_cast<const pixcore::ListElement<int>*>(n->cell)->label);
    } else {
      out.emplace_back(static_cast<const pixcore::ListElement<double>*>(n->cell)->label);
    }
  }
  return out;
}

TEST_F(FittingParameters, EchoesTheShiftsOnlyInUserMode) {
  run_with({"Fitting_Area_X = 5", "Chi_Outlier_Threshold = 2"});
  const std::vector<std::string> plain = {"Fitting_Area_X", "Fitting_Area_Y", "Max_Number_PS",
                                          "Chi_Threshold", "Chi_Outlier_Threshold", "N_Edge"};
  std::vector<std::string> user = plain;
  // The shifts belong straight after the two areas, at indices 2 and 3, ahead of Max_Number_PS.
  user.insert(user.begin() + 2, {"MaxShift_X", "MaxShift_Y"});
  for (int mode : {0, 1}) {
    USER_INPUT = mode;
    Fitting fit;
    fit.Parse();
    pixcore::OutputList list;
    fit.AddParameterToOutputList(&list);
    EXPECT_EQ(labels(list), mode ? user : plain);
  }
}

}  // namespace
