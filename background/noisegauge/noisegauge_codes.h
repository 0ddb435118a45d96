// noisegauge's status codes: function code in the high 16 bits, message
// code in the low 16. A CFITSIO status s is carried as function | 0x1000 | s.
#pragma once

constexpr int kNoisegaugeFitsMark = 0x1000;

constexpr int kNoisegaugeUsagePrinted = 0x1C004B;
constexpr int kNoisegaugeNamelistNotOpened = 0x1C0046;
constexpr int kNoisegaugeNamelistNotRead = 0x1C0047;
constexpr int kNoisegaugeSyntaxError = 0x250047;
constexpr int kNoisegaugeMissingName = 0x250040;
constexpr int kNoisegaugeOutOfRange = 0x250049;
constexpr int kNoisegaugeReadFits = 0x161000;  // | CFITSIO status
constexpr int kNoisegaugeReadNoMemory = 0x16004F;
constexpr int kNoisegaugeReadNoiseSize = 0x170056;
constexpr int kNoisegaugeBoxNotFitting = 0x140054;
constexpr int kNoisegaugeMaskSize = 0x140048;
constexpr int kNoisegaugeDataNoMemory = 0x14004F;
constexpr int kNoisegaugeUndefinedBox = 0x270023;
constexpr int kNoisegaugeTooManyBad = 0x270057;
constexpr int kNoisegaugeComputeNoMemory = 0x27004F;
constexpr int kNoisegaugeWriteFits = 0x151000;  // | CFITSIO status
