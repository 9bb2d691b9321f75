#pragma once
// The few VISA calls the panel and the host use, with their standard C signatures. Every call
// returns VI_SUCCESS or a negative ViStatus. The panel binds the library at run time, through the
// pointer types at the end.

#include <stdint.h>

#if defined(__GNUC__)
#define VISA_EXPORT __attribute__((visibility("default")))
#else
#define VISA_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ViStatus;
typedef uint32_t ViUInt32;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViObject ViFindList;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViAccessMode;
typedef char ViChar;
typedef const char *ViRsrc;
typedef const char *ViString;
typedef void *ViAttrState;

#define VI_SUCCESS ((ViStatus)0)
#define VI_NULL 0
#define VI_FIND_BUFLEN 256
// Resource name of a session (ViChar[256]).
#define VI_ATTR_RSRC_NAME ((ViAttr)0xBFFF0002)
// Status of a VISA library that cannot be loaded or bound.
#define VI_ERROR_LIBRARY_NFOUND ((ViStatus)0xBFFF009E)
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000E)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001D)
#define VI_ERROR_INV_EXPR ((ViStatus)0xBFFF0010)
#define VI_ERROR_USER_BUF ((ViStatus)0xBFFF0071)

VISA_EXPORT ViStatus viOpenDefaultRM(ViSession *rm);
VISA_EXPORT ViStatus viOpen(ViSession rm, ViRsrc name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi);
VISA_EXPORT ViStatus viClose(ViObject object);
VISA_EXPORT ViStatus viFindRsrc(ViSession rm, ViString expression, ViFindList *list, ViUInt32 *count,
                                ViChar description[VI_FIND_BUFLEN]);
VISA_EXPORT ViStatus viFindNext(ViFindList list, ViChar description[VI_FIND_BUFLEN]);
VISA_EXPORT ViStatus viGetAttribute(ViObject object, ViAttr attribute, ViAttrState value);

// Pointer types of the calls, for binding the library at run time (dlopen/dlsym).
typedef ViStatus (*viOpenDefaultRM_fn)(ViSession *);
typedef ViStatus (*viOpen_fn)(ViSession, ViRsrc, ViAccessMode, ViUInt32, ViSession *);
typedef ViStatus (*viClose_fn)(ViObject);
typedef ViStatus (*viFindRsrc_fn)(ViSession, ViString, ViFindList *, ViUInt32 *, ViChar *);
typedef ViStatus (*viFindNext_fn)(ViFindList, ViChar *);
typedef ViStatus (*viGetAttribute_fn)(ViObject, ViAttr, ViAttrState);

#ifdef __cplusplus
}
#endif
