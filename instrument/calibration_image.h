#pragma once
// The calibration memory image the panel works on. The library keeps one buffer for it, shared
// by every session.

#include <cstdint>

struct SessionRecord;

constexpr int32_t kCalibrationImageBufferSize = 3260;
// Bytes of the image the module defines; a shorter image counts as none.
constexpr int32_t kCalibrationImageMinimum = 3248;
extern uint8_t CalibrationImageBuffer[kCalibrationImageBufferSize];

// Takes the module's image from the driver (tolvar_dataRPZU_Q with driverSession, 0 for the
// module the driver opened first) into the session's CalibrationImagePointer and size: the
// driver's own image when it answers 0 (edits then act at the next tolvar_config), a copy of at
// most 3,260 bytes in CalibrationImageBuffer otherwise; no image (null, 0) for a null pointer or
// fewer than 3,248 bytes; a failed query (a negative result without an image) keeps the image
// the session holds. Returns the driver's result. With keepCopy, an image the panel already
// holds in CalibrationImageBuffer stays as it is when the driver asks for a copy again (a running
// calibration keeps the results it wrote there).
int32_t AcquireCalibrationImage(SessionRecord *record, uint32_t driverSession, bool keepCopy = false);
