#include "instrument/calibration_image.h"

#include <cstring>

#include "drivers/tolvar_32.h"
#include "framework/session.h"

uint8_t CalibrationImageBuffer[kCalibrationImageBufferSize];

int32_t AcquireCalibrationImage(SessionRecord *record, uint32_t driverSession, bool keepCopy) {
    if (!record) return -1;
    void *image = nullptr;
    int32_t size = 0;
    const int32_t result = tolvar_dataRPZU_Q(driverSession, &image, &size);
    if (!image || size < kCalibrationImageMinimum) {
        // A query that fails gives nothing: the image the session holds stays.
        if (result < 0 && !image && record->CalibrationImagePointer &&
            record->CalibrationImageSize >= kCalibrationImageMinimum)
            return result;
        record->CalibrationImagePointer = nullptr;
        record->CalibrationImageSize = 0;
        return result;
    }
    if (result == 0) {
        record->CalibrationImagePointer = image;
        record->CalibrationImageSize = size;
    } else if (keepCopy && record->CalibrationImagePointer == CalibrationImageBuffer &&
               record->CalibrationImageSize >= kCalibrationImageMinimum) {
        return result;
    } else {
        const int32_t held = size < kCalibrationImageBufferSize ? size : kCalibrationImageBufferSize;
        std::memmove(CalibrationImageBuffer, image, static_cast<size_t>(held));
        record->CalibrationImagePointer = CalibrationImageBuffer;
        record->CalibrationImageSize = held;
    }
    return result;
}
