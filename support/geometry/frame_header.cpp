// Frame headers, refined pointing and the frame's own WCS record.
#include "support/geometry/frame_header.h"

#include <fitsio.h>

#include <cstdio>

#include "support/common/fits_file.h"
#include "support/header/redefine_pointing.h"

int geom_header_text(const char* path, std::string* header) {
  int fits_status = 0;
  skyweave::FitsFile file;
  if (fits_open_file(file.out(), path, READONLY, &fits_status) != 0) return 1;
  char* text = nullptr;
  int nkeys = 0;
  if (fits_hdr2str(file.get(), 0, nullptr, 0, &text, &nkeys, &fits_status) != 0) return 2;
  header->assign(text);
  int free_status = 0;
  fits_free_memory(text, &free_status);
  return 0;
}

bool geom_read_header(const char* path, std::string* header, ModuleStatus* status) {
  const int result = geom_header_text(path, header);
  if (result == 1) {
    std::printf("geom_trans:Error in opening FITS File for %s\n", path);
    status->code = module_code(kReadDataFunction, kReadMsgFopenFailed);
    return false;
  }
  if (result == 2) {
    std::printf("geom_trans:Error in reading FITS File header for %s\n", path);
    status->code = module_code(kReadDataFunction, kReadMsgBadHeader);
    return false;
  }
  return true;
}

bool geom_redefine_pointing(std::string* header, const char* path, ModuleStatus* status) {
  if (redefine_pointing(header->data(), status->verbose) >= 0) return true;
  std::printf("geom_trans: Error in redefine_pointing for image %s\n", path);
  status->code = module_code(kGeomFunction, kGeomMsgWcs);
  return false;
}

skyweave::WcsPtr geom_frame_wcs(const std::string& header) {
  skyweave::WcsPtr wcs(wcsinit(header.c_str()));
  if (wcs) wcs->distcode = 0;
  return wcs;
}
