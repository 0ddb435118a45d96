// The text of a double in printf's %.Nf and %.Ne forms, byte for byte as
// std::to_chars writes it, at a fraction of its cost for the table's
// everyday values (a few digits, exponents within 10^+-22).
#pragma once

// colorlink_fixed_text, colorlink_sci_text: the text of v with `precision`
// digits after the point, written from `first` (room for 400 characters);
// the returned pointer is one past its last character.
char* colorlink_fixed_text(char* first, double v, int precision);
char* colorlink_sci_text(char* first, double v, int precision);
