// The one way our code includes WCSTools' libwcs, and the one owner of its
// world-coordinate records. Its headers use FILE without including
// <stdio.h>, so <cstdio> must come first.
#pragma once

#include <cstdio>

#include <wcstools/wcs.h>

#include <memory>

namespace skyweave {

// Releases a record the way libwcs allocates one (its own free of the
// record and everything hanging off it).
struct WcsDeleter {
  void operator()(WorldCoor* w) const { wcsfree(w); }
};

// Owner of a libwcs world-coordinate record; null when none was made.
// Every function that makes a record and hands it out returns one.
using WcsPtr = std::unique_ptr<WorldCoor, WcsDeleter>;

}  // namespace skyweave
