// The one way our code includes WCSTools' libwcs. Its headers use FILE
// without including <stdio.h>, so <cstdio> must come first.
#pragma once

#include <cstdio>

#include <wcstools/wcs.h>
