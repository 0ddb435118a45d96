// The module status record and its code helpers: what every work step of a
// pipeline module, and every shared reader or method such a step calls,
// needs to report a failure, without the run-chain kit.
#pragma once

// The module status record passed by pointer to every step.
//   code     0 for success, else (function code << 16) | message code; a
//            failed FITS-library call stores function << 16 | 0x1000 | the
//            library's status
//   verbose  0 quiet; any other value makes the steps print progress lines
struct ModuleStatus {
  int code = 0;
  int verbose = 0;
};

// Message codes shared by every module's set-up steps.
constexpr int kMsgMismatch = 0x04;
constexpr int kMsgFopenFailed = 0x11;
constexpr int kMsgCouldNotRead = 0x12;
constexpr int kMsgNoArgs = 0x13;
constexpr int kMsgMallocFailed = 0x71;
// The mark of a FITS-library status in a message code.
constexpr int kFitsStatusFlag = 0x1000;

// module_code: (function << 16) | message.
constexpr int module_code(int function, int message) { return (function << 16) | message; }

// module_fits_code: the code of a failed FITS-library call in `function`.
constexpr int module_fits_code(int function, int fits_status) {
  return (function << 16) | kFitsStatusFlag | fits_status;
}

// module_inherits_failure: the inherited-status rule. A work step (and
// every reading or output function it calls) begins with
//   if (module_inherits_failure(status)) return;
// Given: status (not null). Result: true when status->code is non-zero.
inline bool module_inherits_failure(const ModuleStatus* status) { return status->code != 0; }
