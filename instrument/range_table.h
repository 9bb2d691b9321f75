#pragma once
// The check "Проверка смещения 2": the zero offset of one input verified on every input range by
// the panel's own measurements, one table of the log per range.

#include <cstdint>

#include "drivers/tolvar_32.h"

struct SessionRecord;
struct TestNode;

// Measures the table of one range (0..9) or of all ten (10) and writes it into the log. The same
// arguments as the driver's channel test, in its order; text and callback are not used. 0 (a
// driver call that ended the range was shown and counted into the node's Failed), the self-test
// note when no record came (the log says so) or the buffer could not be had, -1 after a stop.
int32_t MeasureRangeTable(uint32_t session, TestNode *node, int16_t input, int16_t range, int16_t connection,
                          double window, double interval, char *text, tolvar_ProgressCallback callback,
                          SessionRecord *record);

// For tests: makes the table's sample buffer fail as if memory were short.
void SetRangeTableAllocationFailure(bool fail);
