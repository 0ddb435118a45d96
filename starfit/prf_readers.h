// Loading starfit's PRF table from the PRF map (prf mode: PRF images, with
// optional uncertainty images) or the PSF map (psf mode: PSF images
// integrated into PRFs).
#pragma once

#include "starfit/common/prf_table.h"

namespace starfit {

// Table PRF_Map: Number_PRF PRFs from PRF_Filename_1 ..; with the keyword
// HaveSigma (whatever its value) also PRFSigma_Filename_1 ..; one region
// per row; the detector size ImageX x ImageY; then Normalize.
void Read_PRF(PRF_ARRAY& table);
// Table PSF_Map: Number_PSF PSFs from PSF_Filename_1 .., integrated with
// the table's resample factors; regions and detector size as above; no
// variance and no normalisation.
void Read_PSF(PRF_ARRAY& table);

}  // namespace starfit
