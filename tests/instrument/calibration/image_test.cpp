// The layout of the calibration memory: each field at its offset, little-endian, every index
// checked; nothing is written through a refused index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "drivers/tolvar_calibration.h"

namespace {

namespace cal = tolvar_calibration;

TEST(CalibrationLayout, FieldsLandAtTheirOffsetsLittleEndian) {
    struct Case {
        const cal::Field &field;
        int offset;       // of the field's first byte
        int first, last;  // the first and last element reached through the shape's corners
    } cases[] = {
        {cal::KUo, 0x000, cal::SourceElement(cal::KUo, 0), cal::SourceElement(cal::KUo, 7)},
        {cal::KUp, 0x040, cal::SourceElement(cal::KUp, 0), cal::SourceElement(cal::KUp, 7)},
        {cal::KUm, 0x080, cal::SourceElement(cal::KUm, 0), cal::SourceElement(cal::KUm, 7)},
        {cal::capC, 0x0C0, cal::SourceElement(cal::capC, 0), cal::SourceElement(cal::capC, 7)},
        {cal::capU, 0x0D0, cal::SourceElement(cal::capU, 0), cal::SourceElement(cal::capU, 7)},
        {cal::KdG, 0x0E0, cal::SourceElement(cal::KdG, 0), cal::SourceElement(cal::KdG, 7)},
        {cal::Kd, 0x120, cal::InputElement(cal::Kd, 0, 0, 0), cal::InputElement(cal::Kd, 1, 9, 1)},
        {cal::KOf, 0x260, cal::InputElement(cal::KOf, 0, 0, 0), cal::InputElement(cal::KOf, 1, 9, 1)},
        {cal::kUf, 0x3A0, cal::InputElement(cal::kUf, 0, 0, 0), cal::InputElement(cal::kUf, 1, 9, 1)},
        {cal::OFS_FNC, 0x4E0, cal::InputElement(cal::OFS_FNC, 0, 0, 0), cal::InputElement(cal::OFS_FNC, 1, 9, 1)},
        {cal::OFS, 0x530, cal::InputElement(cal::OFS, 0, 0, 0), cal::InputElement(cal::OFS, 1, 9, 1)},
        {cal::capL10, 0x580, cal::InputElement(cal::capL10, 0, 0, 0), cal::InputElement(cal::capL10, 2, 9, 1)},
        {cal::capL20, 0x5F8, cal::InputElement(cal::capL20, 0, 0, 0), cal::InputElement(cal::capL20, 2, 9, 1)},
        {cal::KL1, 0x670, cal::InputElement(cal::KL1, 0, 0, 0), cal::InputElement(cal::KL1, 2, 9, 1)},
        {cal::KL2, 0x850, cal::InputElement(cal::KL2, 0, 0, 0), cal::InputElement(cal::KL2, 2, 9, 1)},
        {cal::OFS_n, 0xA30, cal::PartElement(cal::OFS_n, 1, 0, 0, 0), cal::PartElement(cal::OFS_n, 4, 1, 9, 1)},
        {cal::AMP_n, 0xB70, cal::PartElement(cal::AMP_n, 1, 0, 0, 0), cal::PartElement(cal::AMP_n, 4, 1, 9, 1)},
    };
    for (const Case &c : cases) {
        const int bytes = cal::ElementBytes(c.field.element);
        for (int element : {c.first, c.last}) {
            std::vector<uint8_t> image(3260, 0xEE);
            const int at = c.offset + element * bytes;
            if (c.field.element == cal::Element::F64) {
                ASSERT_TRUE(cal::SetF64(image.data(), 3248, c.field, element, 1.5)) << c.field.name;
                // 1.5 is 0x3FF8000000000000.
                const uint8_t want[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
                EXPECT_EQ(std::memcmp(image.data() + at, want, 8), 0) << c.field.name << " " << element;
                double v = 0;
                EXPECT_TRUE(cal::GetF64(image.data(), 3248, c.field, element, &v));
                EXPECT_EQ(v, 1.5);
            } else {
                ASSERT_TRUE(cal::SetU16(image.data(), 3248, c.field, element, 0x1234)) << c.field.name;
                EXPECT_EQ(image[size_t(at)], 0x34) << c.field.name << " " << element;
                EXPECT_EQ(image[size_t(at + 1)], 0x12) << c.field.name << " " << element;
                uint16_t v = 0;
                EXPECT_TRUE(cal::GetU16(image.data(), 3248, c.field, element, &v));
                EXPECT_EQ(v, 0x1234);
            }
            // Only the element's bytes changed, never the 12 bytes after the image.
            for (int i = 0; i < 3260; ++i) {
                if (i < at || i >= at + bytes) { EXPECT_EQ(image[size_t(i)], 0xEE) << c.field.name << " byte " << i; }
            }
        }
    }
    // The part tables: part n of an element 80 bytes after part n - 1.
    EXPECT_EQ(cal::ByteOffset(cal::OFS_n, cal::PartElement(cal::OFS_n, 2, 0, 0, 0)), 0xA80);
    EXPECT_EQ(cal::ByteOffset(cal::OFS_n, cal::PartElement(cal::OFS_n, 4, 0, 0, 0)), 0xB20);
    EXPECT_EQ(cal::InputElement(cal::Kd, 1, 3, 1), 1 * 20 + 3 * 2 + 1);
}

TEST(CalibrationLayout, IndicesOutOfRangeAreRefused) {
    const int refused[] = {
        cal::SourceElement(cal::KUo, 8),          cal::SourceElement(cal::KUo, -1),
        cal::InputElement(cal::Kd, 2, 0, 0),   // the start input in a per-input table
        cal::InputElement(cal::Kd, 0, 10, 0),  // "all" as a range
        cal::InputElement(cal::Kd, 0, 0, 2),      cal::InputElement(cal::capL10, 3, 0, 0),
        cal::PartElement(cal::OFS_n, 0, 0, 0, 0), cal::PartElement(cal::OFS_n, 5, 0, 0, 0),
        cal::SourceElement(cal::Kd, 0),  // a shape the field does not have
        cal::InputElement(cal::KUo, 0, 0, 0),     cal::PartElement(cal::Kd, 1, 0, 0, 0),
    };
    std::vector<uint8_t> image(3248, 0x5A);
    for (int element : refused) {
        EXPECT_EQ(element, -1);
        EXPECT_FALSE(cal::SetF64(image.data(), 3248, cal::Kd, element, 2.0));
        EXPECT_FALSE(cal::SetU16(image.data(), 3248, cal::OFS, element, 7));
    }
    // A wrong element type, a short image, a null image.
    EXPECT_FALSE(cal::SetU16(image.data(), 3248, cal::Kd, 0, 7));
    EXPECT_FALSE(cal::SetF64(image.data(), 3248, cal::OFS, 0, 7));
    EXPECT_FALSE(cal::SetU16(image.data(), 0xB70 + 319, cal::AMP_n, 159, 7));
    EXPECT_FALSE(cal::SetF64(nullptr, 3248, cal::Kd, 0, 7));
    double v = 0;
    EXPECT_FALSE(cal::GetF64(image.data(), 100, cal::Kd, 0, &v));
    EXPECT_EQ(image, std::vector<uint8_t>(3248, 0x5A));
}

}  // namespace
