// Status codes of the class library: function ids and message ids.
//
// A status code is (function id << 16) | message id; 0 means success. A
// failed CFITSIO call is reported as (function id << 16) | kFitsioFlag | the
// CFITSIO status. These tables are the one source of the names: the build
// turns them into the error-code table file errorcodes.h that the log writer
// decodes at run time (function entries first, then message entries, since
// a message name is only found after its function's entry).
#pragma once

#include <cstdint>

// X(name, function id): the class or function that failed.
#define PIXCORE_FUNCTION_IDS(X)                                    \
  X(PROGRAM_MAIN, 0x00)           /* the tool itself; normal exit */ \
  X(FILE_ACCESS, 0x0B)            /* File: open, count, list echo */ \
  X(IMAGE_COPYDATA, 0x0E)         /* Image::CopyData, CopyImage */   \
  X(IMAGE_ALLOCATE, 0x0F)         /* Image::Allocate */              \
  X(FITSOUT_WRITEKEY, 0x19)       /* FitsOutputImage key writes */   \
  X(NAMELIST, 0x1C)               /* NameList set-up and reading */  \
  X(FITSIMAGE_IO, 0x1E)           /* FitsImage open and close */     \
  X(FITSOUT_WRITEDATE, 0x24)      /* FitsOutputImage::WriteGeneral */\
  X(OBJECT_PARSE, 0x25)           /* object::Parse */                \
  X(PARAMETER_PARSE, 0x26)        /* parameter values, mask values */\
  X(MASK_OVERLAY, 0x27)           /* mask overlays */                \
  X(FITSIMAGE_NAME, 0x28)         /* FitsImage without a name */     \
  X(FITSIN_READIMAGE, 0x29)       /* FitsInputImage::ReadImage */    \
  X(TABLEIN_OPEN, 0x2B)           /* TableInput::Open */             \
  X(TABLEIN_READ, 0x2C)           /* TableInput reading */           \
  X(TABLEIMAGE_WRITE, 0x2D)       /* TableOutputImage::WriteImage */ \
  X(TABLEINLIST_BUILD, 0x2E)      /* TableInputList construction */  \
  X(TABLEINLIST_GET, 0x2F)        /* TableInputList cell reads */    \
  X(TABLEINLIST_COLUMNS, 0x30)    /* TableInputList columns */       \
  X(TABLEOUTLIST_BUILD, 0x31)     /* TableOutputList set-up */       \
  X(TABLEOUT_WRITEALL, 0x32)      /* TableOutput::WriteAll */        \
  X(TABLEOUT_GENERAL, 0x33)       /* TableOutput::WriteGeneral */    \
  X(TABLEOUT_PARAMS, 0x34)        /* TableOutput parameter echo */   \
  X(TABLEOUTLIST_SET, 0x35)       /* TableOutputList setters, data */\
  X(SIGMAMASK_OVERLAY, 0x36)      /* SigmaMask::OverlayImage */      \
  X(FITSOUT_GENERAL, 0x38)        /* FitsOutputImage::WriteGeneral */\
  X(FITSOUT_PARAMS, 0x39)         /* FitsOutputImage parameter echo */\
  X(FITSOUT_KEY, 0x3A)            /* FitsOutputImage::WriteKey */    \
  X(FITSOUT_UPDATEKEY, 0x3B)      /* FitsOutputImage::UpdateKey */   \
  X(FITSOUT_IMAGE, 0x3C)          /* FitsOutputImage::WriteImage */  \
  X(FITSOUT_COPYHEADER, 0x3D)     /* FitsOutputImage::CopyHeader */  \
  X(IMAGE_SETDATA, 0x3E)          /* Image::SetData */               \
  X(IMAGE_SETNAN, 0x3F)           /* blanking of image pixels */     \
  X(INPUTIMAGE_DATA, 0x40)        /* input image without pixels */   \
  X(TABLEOUT_WRITEKEY, 0x41)      /* TableOutput::WriteKey */        \
  X(FILE_LINES, 0x44)             /* File line reading and writing */\
  X(TABLEIN_READKEY, 0x48)        /* TableInput::ReadKey */          \
  X(IMAGE_BY_EXTENSION, 0x49)     /* InputImage by file extension */ \
  X(IMAGE_COPYFRAME, 0x4A)        /* Image::CopyData of one frame */\
  /* the point-source tools built on the library */                 \
  X(MAP_FILE, 0x20)               /* tile and detection maps */      \
  X(IMAGE_SETUP, 0x42)            /* frame caches, pixel sizes */    \
  X(FIT_SETUP, 0x43)              /* fitting area, edges, stamps */  \
  X(TWOPLANE_TRANSFORM, 0x45)     /* GRF and frame transforms */    \
  X(KERNEL_INPUT, 0x02)           /* kernel input and centred cut */ \
  X(KERNEL_NORMALIZE, 0x05)       /* kernel normalisation */         \
  X(KERNEL_RESAMPLE, 0x06)        /* kernel resampling */

// X(name, message id): what went wrong.
#define PIXCORE_MESSAGE_IDS(X)                                         \
  X(TOO_MANY_BAD_PIXELS, 0x23)                                         \
  X(VALUE_MISSING, 0x40)                                               \
  X(OPEN_FAILED, 0x46)                                             \
  X(READ_FAILED, 0x47)                                               \
  X(SIZE_MISMATCH, 0x48)                                               \
  X(VALUE_OUT_OF_RANGE, 0x49)                                          \
  X(USAGE_REQUESTED, 0x4B)                                             \
  X(MEMORY_ALLOCATION_FAILED, 0x4F)                                    \
  X(UNKNOWN_DATA_TYPE, 0x51)                                           \
  X(CLOSE_FAILED, 0x52)                                             \
  X(FILE_NOT_OPEN_FOR_READ, 0x53)                                      \
  X(FILE_NOT_OPEN_FOR_WRITE, 0x54)                                     \
  X(WRONG_DATA_TYPE, 0x55)                                             \
  X(DATA_NOT_ALLOCATED, 0x56)                                          \
  X(INPUT_FILENAME_MISSING, 0x57)                                      \
  X(FORMAT_NOT_IMPLEMENTED, 0x59)                                      \
  X(BEYOND_LAST_ITEM, 0x5E)                                            \
  X(NOT_POSITIVE, 0x41)                                                \
  X(ZERO_VALUE, 0x42)                                                  \
  X(PROJECTION_NOT_IMPLEMENTED, 0x5C)                                  \
  X(UNKNOWN_CHOICE, 0x5F)                                              \
  X(INVALID_DATA, 0x5D)                                                \
  X(LINE_TOO_LONG, 0x25)                                               \
  /* CFITSIO statuses (the low 12 bits of a failed call's code) */     \
  X(CFITSIO_FILE_NOT_OPENED, 104)                                      \
  X(CFITSIO_FILE_NOT_CREATED, 105)                                     \
  X(CFITSIO_WRITE_ERROR, 106)                                          \
  X(CFITSIO_END_OF_FILE, 107)                                          \
  X(CFITSIO_READ_ERROR, 108)                                           \
  X(CFITSIO_FILE_NOT_CLOSED, 110)                                      \
  X(CFITSIO_KEY_NO_EXIST, 202)                                         \
  X(CFITSIO_VALUE_UNDEFINED, 204)                                      \
  X(CFITSIO_BAD_C2I, 407)                                              \
  X(CFITSIO_BAD_C2D, 409)

namespace pixcore {

// Function ids, already shifted into the upper 16 bits: fn::NAMELIST == 0x1C0000.
namespace fn {
enum : uint32_t {
#define PIXCORE_FN_ENUM(name, id) name = static_cast<uint32_t>(id) << 16,
  PIXCORE_FUNCTION_IDS(PIXCORE_FN_ENUM)
#undef PIXCORE_FN_ENUM
};
}  // namespace fn

// Message ids: msg::USAGE_REQUESTED == 0x4B.
namespace msg {
enum : uint32_t {
#define PIXCORE_MSG_ENUM(name, id) name = id,
  PIXCORE_MESSAGE_IDS(PIXCORE_MSG_ENUM)
#undef PIXCORE_MSG_ENUM
};
}  // namespace msg

// Bit of the message id that marks a CFITSIO status in the low 12 bits.
inline constexpr uint32_t kFitsioFlag = 0x1000;

// One named entry of the error-code table file.
struct ErrorCodeEntry {
  const char* name;
  uint32_t value;
};

// Function entries (value = id << 16), in the order they are written.
inline constexpr ErrorCodeEntry kFunctionEntries[] = {
#define PIXCORE_FN_ENTRY(name, id) {#name, static_cast<uint32_t>(id) << 16},
    PIXCORE_FUNCTION_IDS(PIXCORE_FN_ENTRY)
#undef PIXCORE_FN_ENTRY
};

// Message entries (value = message id), in the order they are written.
inline constexpr ErrorCodeEntry kMessageEntries[] = {
#define PIXCORE_MSG_ENTRY(name, id) {#name, static_cast<uint32_t>(id)},
    PIXCORE_MESSAGE_IDS(PIXCORE_MSG_ENTRY)
#undef PIXCORE_MSG_ENTRY
};

}  // namespace pixcore
