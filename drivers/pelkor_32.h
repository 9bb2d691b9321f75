#pragma once
// Carrier driver: the board that holds up to four modules.

#include <stdint.h>

#if defined(__GNUC__)
#define PELKOR_EXPORT __attribute__((visibility("default")))
#else
#define PELKOR_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The carrier's description text (char[256]), asked with any session of the carrier or of one
// of its modules.
#define PELKOR_ATTR_DESCRIPTION ((uint32_t)0x3FFF0880)

#define PELKOR_ERROR_INVALID_SESSION ((int32_t)0xBFFD0001)
#define PELKOR_ERROR_PARAMETER ((int32_t)0xBFFD0002)
#define PELKOR_ERROR_RESOURCE ((int32_t)0xBFFD0004)
#define PELKOR_ERROR_ATTRIBUTE ((int32_t)0xBFFD0005)

// Opens the carrier named by its VISA resource name.
PELKOR_EXPORT int32_t pelkor_init(const char *resourceName, int16_t idQuery, int16_t reset, uint32_t *carrier);
PELKOR_EXPORT int32_t pelkor_close(uint32_t carrier);
// Whether position 1..4 holds a module, and its type code. vi: a carrier session (VISA or
// carrier driver).
PELKOR_EXPORT int32_t pelkor_m_type_q(uint32_t vi, uint16_t position, uint16_t *present, uint16_t *type);
// Reads an attribute; for PELKOR_ATTR_DESCRIPTION value is a char[256].
PELKOR_EXPORT int32_t pelkor_m_get_attribute(uint32_t vi, uint32_t attribute, void *value);
// Revision texts (vi may be 0): driver revision, firmware revision.
PELKOR_EXPORT int32_t pelkor_revision_query(uint32_t vi, char driverRevision[256], char firmwareRevision[256]);

#ifdef __cplusplus
}
#endif
