#pragma once
// Layout of the module's calibration memory (the image that tolvar_dataRPZU_Q hands out and that
// tolvar_readDataRPZU / tolvar_writeDataRPZU move): 3,248 bytes, little-endian, no header. The
// panel and the simulated driver both read it from here; there is no second table.
//
// Indices of the elements:
//   r      source range 0..7 of the built-in voltage and pulse sources (0.05 .. 10 V);
//   ch     input 0 or 1; 2 is the start input, in the threshold tables only;
//   range  input range 0..9 (0.05 .. 50 V);
//   imp    impedance 0 (1 MOhm) or 1 (50 Ohm);
//   n      ADC part 1..4.
// A per-input table [ch][range][imp] holds element ch * 20 + range * 2 + imp; the threshold
// tables are [3][10][2]; the part tables are n-major, 80 bytes a part.
//
// The accessors check every index and the size of the image they are given, and copy bytes
// explicitly (the image is an unaligned byte buffer). A refused access changes nothing.

#include <cstdint>
#include <cstring>

#include "drivers/tolvar_32.h"

namespace tolvar_calibration {

enum class Element : uint8_t { F64, U16 };
enum class Shape : uint8_t {
    Source,     // [8] by r
    Input,      // [2][10][2]
    Threshold,  // [3][10][2]
    Part,       // [4][2][10][2]
};

struct Field {
    int32_t offset;
    Element element;
    Shape shape;
    const char *name;
};

constexpr int32_t ElementBytes(Element e) { return e == Element::F64 ? 8 : 2; }
constexpr int32_t ElementCount(Shape s) {
    return s == Shape::Source ? 8 : s == Shape::Input ? 40 : s == Shape::Threshold ? 60 : 160;
}
constexpr int32_t FieldBytes(const Field &f) { return ElementBytes(f.element) * ElementCount(f.shape); }

inline constexpr Field KUo{0x000, Element::F64, Shape::Source, "KUo"};
inline constexpr Field KUp{0x040, Element::F64, Shape::Source, "KUp"};
inline constexpr Field KUm{0x080, Element::F64, Shape::Source, "KUm"};
inline constexpr Field capC{0x0C0, Element::U16, Shape::Source, "capC"};
inline constexpr Field capU{0x0D0, Element::U16, Shape::Source, "capU"};
inline constexpr Field KdG{0x0E0, Element::F64, Shape::Source, "KdG"};
inline constexpr Field Kd{0x120, Element::F64, Shape::Input, "Kd"};
inline constexpr Field KOf{0x260, Element::F64, Shape::Input, "KOf"};
inline constexpr Field kUf{0x3A0, Element::F64, Shape::Input, "kUf"};
inline constexpr Field OFS_FNC{0x4E0, Element::U16, Shape::Input, "OFS_FNC"};
inline constexpr Field OFS{0x530, Element::U16, Shape::Input, "OFS"};
inline constexpr Field capL10{0x580, Element::U16, Shape::Threshold, "capL10"};
inline constexpr Field capL20{0x5F8, Element::U16, Shape::Threshold, "capL20"};
inline constexpr Field KL1{0x670, Element::F64, Shape::Threshold, "KL1"};
inline constexpr Field KL2{0x850, Element::F64, Shape::Threshold, "KL2"};
inline constexpr Field OFS_n{0xA30, Element::U16, Shape::Part, "OFS_n"};
inline constexpr Field AMP_n{0xB70, Element::U16, Shape::Part, "AMP_n"};

// The fields in the order of the memory.
inline constexpr Field kFields[17] = {KUo,     KUp, KUm,    capC,   capU, KdG, Kd,    KOf,  kUf,
                                      OFS_FNC, OFS, capL10, capL20, KL1,  KL2, OFS_n, AMP_n};
inline constexpr int32_t kPartStride = 80;  // bytes of one part of OFS_n and AMP_n
inline constexpr int32_t kImageSize = TOLVAR_CALIBRATION_IMAGE_SIZE;

constexpr bool FieldsFollowEachOther() {
    for (int i = 1; i < 17; ++i)
        if (kFields[i].offset != kFields[i - 1].offset + FieldBytes(kFields[i - 1])) return false;
    return true;
}
static_assert(kFields[0].offset == 0, "the image starts with KUo");
static_assert(FieldsFollowEachOther(), "every field follows the one before without a gap");
static_assert(AMP_n.offset + FieldBytes(AMP_n) == kImageSize, "AMP_n ends the image");
static_assert(kImageSize == 3248, "the calibration memory is 3,248 bytes");
static_assert(KUp.offset == 0x040 && KUm.offset == 0x080 && capC.offset == 0x0C0 && capU.offset == 0x0D0 &&
                  KdG.offset == 0x0E0 && Kd.offset == 0x120 && KOf.offset == 0x260 && kUf.offset == 0x3A0 &&
                  OFS_FNC.offset == 0x4E0 && OFS.offset == 0x530 && capL10.offset == 0x580 && capL20.offset == 0x5F8 &&
                  KL1.offset == 0x670 && KL2.offset == 0x850 && OFS_n.offset == 0xA30 && AMP_n.offset == 0xB70,
              "the offsets of the memory layout");
static_assert(FieldBytes(OFS_n) == 4 * kPartStride, "four parts of 80 bytes");

// Element numbers; -1 when an index is out of range or the field has another shape.
constexpr int32_t SourceElement(const Field &f, int r) { return f.shape == Shape::Source && r >= 0 && r <= 7 ? r : -1; }
constexpr int32_t InputElement(const Field &f, int ch, int range, int imp) {
    const int channels = f.shape == Shape::Input ? 2 : f.shape == Shape::Threshold ? 3 : 0;
    if (ch < 0 || ch >= channels || range < 0 || range > 9 || imp < 0 || imp > 1) return -1;
    return ch * 20 + range * 2 + imp;
}
constexpr int32_t PartElement(const Field &f, int n, int ch, int range, int imp) {
    if (f.shape != Shape::Part || n < 1 || n > 4 || ch < 0 || ch > 1 || range < 0 || range > 9 || imp < 0 || imp > 1)
        return -1;
    return (n - 1) * 40 + ch * 20 + range * 2 + imp;
}

// Byte offset of an element within the image, or -1.
constexpr int32_t ByteOffset(const Field &f, int32_t element) {
    if (element < 0 || element >= ElementCount(f.shape)) return -1;
    return f.offset + element * ElementBytes(f.element);
}

// Reads and writes; false (and nothing read or written) for a wrong element type, an element
// number of -1, or an image of fewer bytes than the element needs.
inline bool GetF64(const uint8_t *image, int32_t size, const Field &f, int32_t element, double *value) {
    const int32_t at = ByteOffset(f, element);
    if (!image || !value || f.element != Element::F64 || at < 0 || at + 8 > size) return false;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | image[at + i];
    std::memcpy(value, &u, 8);
    return true;
}
inline bool SetF64(uint8_t *image, int32_t size, const Field &f, int32_t element, double value) {
    const int32_t at = ByteOffset(f, element);
    if (!image || f.element != Element::F64 || at < 0 || at + 8 > size) return false;
    uint64_t u = 0;
    std::memcpy(&u, &value, 8);
    for (int i = 0; i < 8; ++i) image[at + i] = static_cast<uint8_t>(u >> (8 * i));
    return true;
}
inline bool GetU16(const uint8_t *image, int32_t size, const Field &f, int32_t element, uint16_t *value) {
    const int32_t at = ByteOffset(f, element);
    if (!image || !value || f.element != Element::U16 || at < 0 || at + 2 > size) return false;
    *value = static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
    return true;
}
inline bool SetU16(uint8_t *image, int32_t size, const Field &f, int32_t element, uint16_t value) {
    const int32_t at = ByteOffset(f, element);
    if (!image || f.element != Element::U16 || at < 0 || at + 2 > size) return false;
    image[at] = static_cast<uint8_t>(value);
    image[at + 1] = static_cast<uint8_t>(value >> 8);
    return true;
}

}  // namespace tolvar_calibration
