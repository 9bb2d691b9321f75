#pragma once
// Module instrument driver of the two-channel digitizer module (type 45): the C calls the panel
// makes. What a caller may rely on is written beside each call.
//
// Every call returns a signed 32-bit status: 0 success, negative error, positive warning; the
// text of any status comes from tolvar_error_message. Sessions are 32-bit unsigned; 0 and 1 are
// never valid driver sessions. Texts are buffers of 256 characters. Pointers marked "may be
// null" leave the value they would carry unchanged.
//
// Trigger events: event 0 is an edge of the chosen slope (0 rising, 1 falling) through level 1
// on the chosen source (0 input 1, 1 input 2, 2 the start input); the other kinds are the
// module's own. The parameter of tolvar_configEvents qualifies the event, in seconds.

#include <stdint.h>
#include <stdio.h>

#if defined(__GNUC__)
#define TOLVAR_EXPORT __attribute__((visibility("default")))
#else
#define TOLVAR_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Statuses with a fixed meaning.
#define TOLVAR_STATUS_CANCEL_READ ((int32_t)0x3FFC0803)      // StatusCancelRead: a callback cancels
#define TOLVAR_STATUS_READ_WARNING ((int32_t)0xBFFC0810)     // StatusReadWarning: read ended early
#define TOLVAR_STATUS_SELFTEST_NOTE ((int32_t)0xBFFC0840)    // StatusSelfTestNote: self-test, channel tests
#define TOLVAR_STATUS_SELFTEST_NOTE_2 ((int32_t)0xBFFC0850)  // note of the cable and memory tests
// Errors of the driver.
#define TOLVAR_ERROR_INVALID_SESSION ((int32_t)0xBFFC0001)  // the session is not open
#define TOLVAR_ERROR_PARAMETER ((int32_t)0xBFFC0002)        // an argument is out of its range
#define TOLVAR_ERROR_NULL_POINTER ((int32_t)0xBFFC0003)     // a required pointer is null
#define TOLVAR_ERROR_RESOURCE ((int32_t)0xBFFC0004)         // the resource name names no carrier
#define TOLVAR_ERROR_NO_MODULE ((int32_t)0xBFFC0005)        // no module of this type at the position
#define TOLVAR_ERROR_NOT_CONNECTED ((int32_t)0xBFFC0006)    // the session is not connected to a module
#define TOLVAR_ERROR_NO_DATA ((int32_t)0xBFFC0007)          // no record is ready
#define TOLVAR_ERROR_FILE ((int32_t)0xBFFC0008)             // writing a data file failed
#define TOLVAR_ERROR_IMPEDANCE ((int32_t)0xBFFC0009)        // 50 Ohm refused above 5 V
#define TOLVAR_ERROR_MEMORY ((int32_t)0xBFFC000B)           // out of memory

// Size of the calibration memory image in bytes.
#define TOLVAR_CALIBRATION_IMAGE_SIZE 3248

// Progress callback of the long calls (read into files, memory test, channel test):
// session, the user data given to the call, the total count, the count done so far.
// Returning TOLVAR_STATUS_CANCEL_READ cancels the call, which then returns that status.
typedef int32_t (*tolvar_ProgressCallback)(uint32_t vi, void *userData, int32_t total, int32_t done);

// Session.
TOLVAR_EXPORT int32_t tolvar_init(const char *resourceName, int16_t idQuery, int16_t reset, uint32_t *vi);
TOLVAR_EXPORT int32_t tolvar_connect(uint32_t vi, uint32_t carrier, int16_t module, int16_t idQuery, int16_t reset);
TOLVAR_EXPORT int32_t tolvar_close(uint32_t vi);
TOLVAR_EXPORT int32_t tolvar_reset(uint32_t vi);
// Text of a status (also with vi 0).
TOLVAR_EXPORT int32_t tolvar_error_message(uint32_t vi, int32_t status, char message[256]);
TOLVAR_EXPORT int32_t tolvar_revision_query(uint32_t vi, char driverRevision[256], char moduleRevision[256]);

// Configuration: the tolvar_config* calls set pending values; tolvar_config applies them
// together with the calibration image.
TOLVAR_EXPORT int32_t tolvar_config(uint32_t vi);
// input 0 or 1; on 0/1; coupling 0 DC, 1 AC; impedance 0 1 MOhm, 1 50 Ohm; bandwidth 0..4
// (2 GHz, 1.5 GHz, 600 MHz, 500 MHz, 20 MHz); range in volts (snapped to the range table),
// offset in volts (clamped to +-range); range and offset may be null.
TOLVAR_EXPORT int32_t tolvar_configInput(uint32_t vi, int16_t input, int16_t on, int16_t coupling, int16_t impedance,
                                         int16_t bandwidth, double *range, double *offset);
// The values the driver holds for an input: those last set (as it corrected them), which
// tolvar_config applies; every pointer may be null.
TOLVAR_EXPORT int32_t tolvar_configInput_Q(uint32_t vi, int16_t input, int16_t *on, int16_t *coupling,
                                           int16_t *impedance, int16_t *bandwidth, double *range, double *offset);
// Digital low-pass of an input, cut-off in Hz (0 off).
TOLVAR_EXPORT int32_t tolvar_configFncDidgit(uint32_t vi, int16_t input, double cutoffHz);
// 0 normal, non-zero test mode (a digital ramp instead of the ADC).
TOLVAR_EXPORT int32_t tolvar_configMode(uint32_t vi, int16_t mode);
// Reference frequency: 0 internal, 1 output to the others, other values external.
TOLVAR_EXPORT int32_t tolvar_configBaseFreq(uint32_t vi, int16_t mode);
// Impedance of the start input: 0 1 MOhm, 1 50 Ohm.
TOLVAR_EXPORT int32_t tolvar_configInputEx(uint32_t vi, int16_t impedance);
// Sample interval (s), window length (s) and trigger time (s from the start of the window);
// each is coerced in place (valid values come back unchanged).
TOLVAR_EXPORT int32_t tolvar_configTime(uint32_t vi, double *interval, double *window, double *triggerTime);
// source 0 input 1, 1 input 2, 2 start input; event (0 edge); slope 0 rising, 1 falling;
// parameter (may be null) and level 1 in volts (may be null).
TOLVAR_EXPORT int32_t tolvar_configEvents(uint32_t vi, int16_t source, int16_t event, int16_t slope, int16_t reserved1,
                                          int16_t reserved2, double *parameter, double *level);
// externalStart 0: start by program; non-zero: start on the events. master: non-zero for the master.
TOLVAR_EXPORT int32_t tolvar_configTrigger(uint32_t vi, int16_t externalStart, int16_t master);

// Acquisition.
// *state non-zero when the armed record is ready.
TOLVAR_EXPORT int32_t tolvar_ready_Q(uint32_t vi, uint16_t *state);
// Comparator states: low 16 bits comparator 1, high 16 bits comparator 2 (non-zero: above).
TOLVAR_EXPORT int32_t tolvar_statL_Q(uint32_t vi, uint32_t *state);
TOLVAR_EXPORT int32_t tolvar_stop(uint32_t vi);
// Arms the module for one record.
TOLVAR_EXPORT int32_t tolvar_trigger(uint32_t vi);
// Forces a start of the armed record.
TOLVAR_EXPORT int32_t tolvar_trigger_auto(uint32_t vi);
// Reads the ready record of an input. option 1000: calibration read (raw chain with the ADC
// trims only); other values: normal read with the calibration image's corrections.
// *points: in the points wanted (at most the record), out the points delivered.
// mode 1: target is a double buffer of *points values, in volts.
// mode 2: target is a FILE* open for binary writing: the samples as little-endian doubles;
//         overview (FILE*) receives one double per 1,024 samples (minimum of even blocks,
//         maximum of odd blocks); the callback (may be null) is called as blocks go out.
// level (may be null) receives the record's mean in volts.
TOLVAR_EXPORT int32_t tolvar_readWaveform(uint32_t vi, int16_t input, int16_t option, int16_t reserved1,
                                          int32_t *points, int16_t mode, int16_t reserved2, double *level, void *target,
                                          FILE *overview, tolvar_ProgressCallback callback, void *userData);

// Self-tests. result receives 0 passed, non-zero failed; message a text of what was found.
TOLVAR_EXPORT int32_t tolvar_self_test(uint32_t vi, int16_t *result, char message[256]);
// Cable tests 1 to 4.
TOLVAR_EXPORT int32_t tolvar_testOK_off(uint32_t vi, int16_t cable, int16_t *result, char message[256]);
// pattern 0 saw, 1 broom, 2 increment, 3 increment-32; mode 0 write and test, 1 read back;
// callback every 1,024 counts.
TOLVAR_EXPORT int32_t tolvar_testMemory(uint32_t vi, int16_t pattern, int16_t mode, int16_t input, int16_t reserved,
                                        int32_t points, int16_t *result, char message[256],
                                        tolvar_ProgressCallback callback, void *userData);
// test 1 ranges, 2 offset, 4 synchronisation; range index 0..9; connection: generator connection.
// callback (may be null): the call need not report progress.
TOLVAR_EXPORT int32_t tolvar_testCH(uint32_t vi, int16_t test, int16_t input, int16_t range, int16_t connection,
                                    double window, double interval, char message[256], tolvar_ProgressCallback callback,
                                    void *userData);

// Generator. connection 0 input 1, 1 input 2, 2 output, 3 all.
// mode 1 DC source, 2 level/pulse source, 4 table playback, 5 ramp.
// range 0: values in volts; 1..8: raw codes on source range range-1 (mode 1: 16-bit DAC code;
// mode 2: the source value with the capC/capU codes of the image).
// count values; hz the frequency (mode 5: the slew rate in V/us).
TOLVAR_EXPORT int32_t tolvar_setGenerator(uint32_t vi, int16_t connection, int16_t mode, int16_t range, int16_t count,
                                          const double *values, double hz);
TOLVAR_EXPORT int32_t tolvar_offGenerator(uint32_t vi);

// Comparators: tolvar_configLevels sets the two 12-bit codes (as doubles) pending;
// tolvar_configL applies them. input 0, 1 or 2 (start input).
TOLVAR_EXPORT int32_t tolvar_configLevels(uint32_t vi, int16_t input, int16_t which, const double *levels);
TOLVAR_EXPORT int32_t tolvar_configL(uint32_t vi);

// ADC trims of input/range/impedance: codes null applies the codes of the calibration image;
// else codes points to the 16-bit offset code to use (OFS or OFS_FNC by the bandwidth).
TOLVAR_EXPORT int32_t tolvar_configACP(uint32_t vi, int16_t input, int16_t range, int16_t impedance,
                                       const uint16_t *codes);
// Inserts the 20 V (volts 20) or 50 V (volts 50) divider before the current range; 0 off.
TOLVAR_EXPORT int32_t tolvar_configClbr20_50(uint32_t vi, int16_t input, double volts);

// Calibration memory. tolvar_dataRPZU_Q gives the driver's live image (vi 0: the first
// module's); it returns 0 when the caller may work on the image in place, non-zero when it
// must copy it.
TOLVAR_EXPORT int32_t tolvar_dataRPZU_Q(uint32_t vi, void **image, int32_t *size);
// Module memory into image / image into module memory (size bytes, at most the image size).
TOLVAR_EXPORT int32_t tolvar_readDataRPZU(uint32_t vi, void *image, int32_t size);
TOLVAR_EXPORT int32_t tolvar_writeDataRPZU(uint32_t vi, const void *image, int32_t size);

#ifdef __cplusplus
}
#endif
