// Surface-brightness units of frames: the BUNIT forms the point-source
// programs convert to microjansky, and the frame's pixel area they scale by.
#pragma once

namespace pixcore {
class FitsInputImage;
class object;
}  // namespace pixcore

namespace starfit {

// Microjansky per square degree of one unit of the BUNIT form (single
// precision, as the forms are tabled); 0 when the form is not known. The
// comparison is exact (case-sensitive).
double surface_brightness_factor(const char* bunit);

// The frame's pixel area [deg^2]: from the CD matrix when it is whole, else
// from CDELT1 and CDELT2, each required (a missing one is reported on
// `owner` with IMAGE_SETUP | VALUE_MISSING and gives 0).
double frame_pixel_area(pixcore::FitsInputImage& frame, pixcore::object* owner);

}  // namespace starfit
