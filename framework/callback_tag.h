#pragma once
// Every object that the panel hands to the user-interface layer as callback data (the session
// record, a layout node, a signal record) begins with a 32-bit tag, so that a look-up can tell
// what it was given by reading the tag alone.

#include <cstdint>

constexpr int32_t kSessionMagic = 4141;           // SessionRecord::Magic of a live record
constexpr int32_t kLayoutNodeTag = 0x4E504221;    // BasePanelNode
constexpr int32_t kSignalRecordTag = 0x47495321;  // SignalRecord

// The tag of callback data (0 for null).
inline int32_t CallbackDataTag(const void *data) { return data ? *static_cast<const int32_t *>(data) : 0; }
