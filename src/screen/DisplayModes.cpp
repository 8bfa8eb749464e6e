#include "screen/DisplayModes.h"

const CrtcList H320 = {{{0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x82}, {0x04, 0x54}, {0x05, 0x80}, {0, 0}}};
const CrtcList H360 = {{{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A}, {0, 0}}};
const CrtcList V400 = {
    {{0x06, 0xBF}, {0x07, 0x1F}, {0x10, 0x9C}, {0x11, 0x8E}, {0x12, 0x8F}, {0x15, 0x96}, {0x16, 0xB9}, {0, 0}}};
const CrtcList V480 = {
    {{0x06, 0x0D}, {0x07, 0x3E}, {0x10, 0xEA}, {0x11, 0x8C}, {0x12, 0xDF}, {0x15, 0xE7}, {0x16, 0x06}, {0, 0}}};
// 14h=00h turns double-word addressing off and 17h=E3h byte addressing on,
// so the Offset register counts the line pitch in units of two bytes.
const CrtcList Double = {{{0x09, 0x41}, {0x14, 0x00}, {0x17, 0xE3}, {0, 0}}};
const CrtcList Single = {{{0x09, 0x40}, {0x14, 0x00}, {0x17, 0xE3}, {0, 0}}};

namespace {

constexpr const CrtcList* Lists320x400[] = {&H320, &V400, &Double, nullptr};
constexpr const CrtcList* Lists320x400Single[] = {&H320, &V400, &Single, nullptr};
constexpr const CrtcList* Lists360x400[] = {&H360, &V400, &Double, nullptr};
constexpr const CrtcList* Lists360x400Single[] = {&H360, &V400, &Single, nullptr};
constexpr const CrtcList* Lists320x480[] = {&H320, &V480, &Double, nullptr};
constexpr const CrtcList* Lists320x480Single[] = {&H320, &V480, &Single, nullptr};
constexpr const CrtcList* Lists360x480[] = {&H360, &V480, &Double, nullptr};
constexpr const CrtcList* Lists360x480Single[] = {&H360, &V480, &Single, nullptr};

}  // namespace

// Misc output: 63h is the 25 MHz clock with 400-line sync polarities, 67h the
// 28 MHz clock for 360-pixel lines; E3h and E7h the same with 480-line sync.
const DisplayMode DisplayModes[DisplayModeCount] = {
    {"320x200", false, true, 0, 201, {0x63, 4, 320, 200, 1302, 816, Lists320x400}},
    {"320x400", false, true, 0, 402, {0x63, 2, 320, 400, 648, 816, Lists320x400Single}},
    {"360x200", false, true, 0, 201, {0x67, 3, 360, 200, 1302, 728, Lists360x400}},
    {"360x400", false, false, 0, 0, {0x67, 1, 360, 400, 648, 816, Lists360x400Single}},
    {"320x240", false, true, 0, 240, {0xE3, 3, 320, 240, 1088, 818, Lists320x480}},
    {"320x480", false, false, 0, 0, {0xE3, 1, 320, 480, 540, 818, Lists320x480Single}},
    {"360x240", false, true, 0, 240, {0xE7, 3, 360, 240, 1092, 728, Lists360x480}},
    {"360x480", false, false, 0, 0, {0xE7, 1, 360, 480, 544, 728, Lists360x480Single}},
    {"25 row ", true, true, 25, 0, {}},
    {"50 row ", true, true, 50, 0, {}},
};

int TextRowsFor(uint8_t modeIndex) {
  return modeIndex < DisplayModeCount && DisplayModes[modeIndex].TextRows == 25 ? 25 : 50;
}
