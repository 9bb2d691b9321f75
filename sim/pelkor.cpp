// The simulated carrier driver.
#include <cstdio>

#include "drivers/pelkor_32.h"
#include "sim/model.h"

using namespace sim;

extern "C" {

// Opens a session for the carrier with this resource name. The checks come first, so *carrier is
// written only on success; the two unnamed arguments are ignored.
PELKOR_EXPORT int32_t pelkor_init(const char *resourceName, int16_t, int16_t, uint32_t *carrier) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!resourceName || !carrier) return PELKOR_ERROR_PARAMETER;
    // The use count goes up after the pointer check, so a call refused for a null argument does
    // not use up a fault's turn.
    if (int32_t f = InjectedFault("pelkor_init")) return f;
    int c = FindCarrier(resourceName);
    if (c < 0) return PELKOR_ERROR_RESOURCE;
    Session s;
    s.kind = SessionKind::Carrier;
    s.carrier = c;
    *carrier = NewSession(s);
    return 0;
}

PELKOR_EXPORT int32_t pelkor_close(uint32_t carrier) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Session *s = FindSession(carrier);
    if (!s || s->kind != SessionKind::Carrier) return PELKOR_ERROR_INVALID_SESSION;
    CloseSession(carrier);
    return 0;
}

PELKOR_EXPORT int32_t pelkor_m_type_q(uint32_t vi, uint16_t position, uint16_t *present, uint16_t *type) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    int c = CarrierOfSession(vi);
    Session *s = FindSession(vi);
    // A module's session also has a carrier, but it is refused here: this takes carrier driver and
    // VISA instrument sessions.
    if (c < 0 || !s || (s->kind != SessionKind::Carrier && s->kind != SessionKind::VisaInstrument))
        return PELKOR_ERROR_INVALID_SESSION;
    if (position < 1 || position > 4) return PELKOR_ERROR_PARAMETER;
    if (!present || !type) return PELKOR_ERROR_PARAMETER;
    if (int32_t f = InjectedFault("pelkor_m_type_q")) return f;
    // Positions run 1 to 4 for the caller and 0 to 3 in the bench. Type 0 stands for an empty
    // position.
    uint16_t t = Bench().carriers[c].modules[position - 1].type;
    *present = t ? 1 : 0;
    *type = t;
    return 0;
}

// Unlike pelkor_m_type_q, this also accepts a module's session, since CarrierOfSession resolves
// it.
PELKOR_EXPORT int32_t pelkor_m_get_attribute(uint32_t vi, uint32_t attribute, void *value) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    int c = CarrierOfSession(vi);
    if (c < 0) return PELKOR_ERROR_INVALID_SESSION;
    if (!value) return PELKOR_ERROR_PARAMETER;
    if (attribute != PELKOR_ATTR_DESCRIPTION) return PELKOR_ERROR_ATTRIBUTE;
    if (int32_t f = InjectedFault("pelkor_m_get_attribute")) return f;
    // The text is cut to 255 bytes plus the closing zero, so value must have room for 256.
    std::snprintf(static_cast<char *>(value), 256, "%s", Bench().carriers[c].description.c_str());
    return 0;
}

PELKOR_EXPORT int32_t pelkor_revision_query(uint32_t vi, char driverRevision[256], char firmwareRevision[256]) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (vi != 0 && CarrierOfSession(vi) < 0) return PELKOR_ERROR_INVALID_SESSION;
    if (!driverRevision || !firmwareRevision) return PELKOR_ERROR_PARAMETER;
    if (int32_t f = InjectedFault("pelkor_revision_query")) return f;
    std::snprintf(driverRevision, 256, "PELKOR_32 1.0.0 (имитатор носителя)");
    std::snprintf(firmwareRevision, 256, "Носитель: прошивка 1.3");
    return 0;
}
}
