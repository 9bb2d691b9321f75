// The simulated VISA: a resource manager, the carriers as instrument resources, find lists.
#include <cstdio>
#include <cstring>

#include "drivers/visa.h"
#include "sim/model.h"

using namespace sim;

namespace {
// "?" matches one character, "*" any run of them; case-insensitive.
bool Match(const char *pat, const char *s) {
    if (!*pat) return !*s;
    if (*pat == '*') return Match(pat + 1, s) || (*s && Match(pat, s + 1));
    if (!*s) return false;
    if (*pat == '?' || std::tolower((unsigned char)*pat) == std::tolower((unsigned char)*s))
        return Match(pat + 1, s + 1);
    return false;
}
bool Missing() { return Bench().visaMissing; }
}  // namespace

extern "C" {

VISA_EXPORT ViStatus viOpenDefaultRM(ViSession *rm) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Missing()) return VI_ERROR_LIBRARY_NFOUND;
    if (ViStatus f = InjectedFault("viOpenDefaultRM")) return f;
    if (!rm) return VI_ERROR_USER_BUF;
    Session s;
    s.kind = SessionKind::VisaManager;
    *rm = NewSession(s);
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viOpen(ViSession rm, ViRsrc name, ViAccessMode, ViUInt32, ViSession *vi) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Missing()) return VI_ERROR_LIBRARY_NFOUND;
    if (ViStatus f = InjectedFault("viOpen")) return f;
    Session *m = FindSession(rm);
    if (!m || m->kind != SessionKind::VisaManager) return VI_ERROR_INV_OBJECT;
    if (!name || !vi) return VI_ERROR_USER_BUF;
    int c = FindCarrier(name);
    if (c < 0) return VI_ERROR_RSRC_NFOUND;
    Session s;
    s.kind = SessionKind::VisaInstrument;
    s.carrier = c;
    *vi = NewSession(s);
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viClose(ViObject object) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Missing()) return VI_ERROR_LIBRARY_NFOUND;
    if (ViStatus f = InjectedFault("viClose")) return f;
    Session *s = FindSession(object);
    if (!s || s->kind == SessionKind::Module || s->kind == SessionKind::Carrier) return VI_ERROR_INV_OBJECT;
    CloseSession(object);
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viFindRsrc(ViSession rm, ViString expression, ViFindList *list, ViUInt32 *count,
                                ViChar description[VI_FIND_BUFLEN]) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Missing()) return VI_ERROR_LIBRARY_NFOUND;
    if (ViStatus f = InjectedFault("viFindRsrc")) return f;
    Session *m = FindSession(rm);
    if (!m || m->kind != SessionKind::VisaManager) return VI_ERROR_INV_OBJECT;
    if (!expression) return VI_ERROR_INV_EXPR;
    Session s;
    s.kind = SessionKind::VisaFindList;
    for (const CarrierSpec &c : Bench().carriers)
        if (Match(expression, c.resource.c_str())) s.found.push_back(c.resource);
    if (s.found.empty()) return VI_ERROR_RSRC_NFOUND;
    if (count) *count = (ViUInt32)s.found.size();
    if (description) std::snprintf(description, VI_FIND_BUFLEN, "%s", s.found[0].c_str());
    s.next = 1;
    ViFindList id = NewSession(s);
    if (list) *list = id;
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viFindNext(ViFindList list, ViChar description[VI_FIND_BUFLEN]) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Missing()) return VI_ERROR_LIBRARY_NFOUND;
    if (ViStatus f = InjectedFault("viFindNext")) return f;
    Session *s = FindSession(list);
    if (!s || s->kind != SessionKind::VisaFindList) return VI_ERROR_INV_OBJECT;
    if (s->next >= s->found.size()) return VI_ERROR_RSRC_NFOUND;
    if (description) std::snprintf(description, VI_FIND_BUFLEN, "%s", s->found[s->next].c_str());
    ++s->next;
    return VI_SUCCESS;
}

VISA_EXPORT ViStatus viGetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Missing()) return VI_ERROR_LIBRARY_NFOUND;
    if (ViStatus f = InjectedFault("viGetAttribute")) return f;
    Session *s = FindSession(object);
    if (!s || s->kind != SessionKind::VisaInstrument) return VI_ERROR_INV_OBJECT;
    if (attribute != VI_ATTR_RSRC_NAME) return VI_ERROR_NSUP_ATTR;
    if (!value) return VI_ERROR_USER_BUF;
    std::snprintf(static_cast<char *>(value), 256, "%s", Bench().carriers[s->carrier].resource.c_str());
    return VI_SUCCESS;
}
}
