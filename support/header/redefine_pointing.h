// Pointing changes made on a frame's header string before its world-
// coordinate record is built: the refined pointing that the pointing
// refinement wrote into the same header, and the shift that keeps a moving
// target at a fixed position. Both edit the string in place through
// replace_keyword (values "%20.8f", CD matrix elements in full precision,
// see header_strings.h).
//
// Result convention of both routines:
//   0          every keyword was replaced
//   positive   the sum of the bits of the keywords that are missing (or not
//              readable as numbers); the header is unchanged
//   negative   minus the sum of the bits of the keywords that could not be
//              replaced; the other replacements were made
// Callers treat a negative result as an error; tesswarp and its kin treat a
// positive result of redefine_pointing as a frame without refined pointing.
#pragma once

// redefine_pointing: replaces the pointing keywords by the refined ones.
//   Given:    header   header string, edited in place
//             verbose  non-zero: print one line on standard output for each
//                      missing or failed keyword
//   The frame uses the CD form when CD1_1, CD1_2, CD2_1 and CD2_2 are all
//   present, otherwise the CROTA2 form.
//   Result (bits):
//     CD form, refined matrix missing:  CD11RFND 1, CD12RFND 2, CD21RFND 4,
//                                       CD22RFND 8 (returned at once)
//     refined pointing missing:         RARFND 1, DECRFND 2, and in the
//                                       CROTA2 form CT2RFND 4
//     failed replacement (negated):     CRVAL1 1, CRVAL2 2; CD form CD1_1 4,
//                                       CD1_2 8, CD2_1 16, CD2_2 32;
//                                       CROTA2 form CROTA2 4
int redefine_pointing(char* header, int verbose);

// moving_object_pointing_replacement: shifts the reference value so that a
// moving target keeps its rest position:
//   CRVAL1 := ra - RA_REF + CRVAL1,  CRVAL2 := dec - DEC_REF + CRVAL2
//   [deg], with no wrapping into 0..360. RA_REF and DEC_REF are the
//   target's position at the frame's time, read from the same header.
//   Given:    header   header string, edited in place
//             ra, dec  rest position of the target [deg]
//             verbose  non-zero: print a line for each missing or failed
//                      keyword
//   Result (bits): missing CRVAL1 1, CRVAL2 2, RA_REF 4, DEC_REF 8 (header
//   unchanged); failed replacement (negated) CRVAL1 1, CRVAL2 2.
int moving_object_pointing_replacement(char* header, double ra, double dec, int verbose);
