// VGA DAC: 256 entries of three 6-bit components. Port 3C8h sets the write
// index, 3C7h the read index; 3C9h moves one component, and the index
// advances after each blue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {

class VgaDac {
 public:
  static constexpr int Entries = 256;

  void WriteWriteIndex(uint8_t index);  // 3C8h
  void WriteReadIndex(uint8_t index);   // 3C7h
  uint8_t ReadWriteIndex() const { return writeIndex_; }
  // 3C7h read: 3 after a read index was set, 0 after a write index.
  uint8_t State() const { return reading_ ? 0x03 : 0x00; }
  // 3C9h. Inline: a palette burst is hundreds of these a frame.
  void WriteData(uint8_t value) {
    // The entry changes once all three components have arrived.
    pending_[writeComponent_] = value & 0x3F;
    if (++writeComponent_ == 3) {
      std::memcpy(&rgb_[writeIndex_ * 3], pending_, 3);
      writeComponent_ = 0;
      ++writeIndex_;
    }
  }
  // count writes to 3C9h in a row; whole entries are stored at once.
  void WriteDataRun(const uint8_t* values, std::size_t count) {
    for (; count != 0 && writeComponent_ != 0; --count) WriteData(*values++);
    while (count >= 3) {
      // Up to the last entry; the index then wraps to 0, as it does a write at a time.
      std::size_t bytes = std::size_t(Entries - writeIndex_) * 3;
      if (bytes > count - count % 3) bytes = count - count % 3;
      uint8_t* out = &rgb_[writeIndex_ * 3];
      for (std::size_t i = 0; i < bytes; ++i) out[i] = values[i] & 0x3F;
      writeIndex_ = uint8_t(writeIndex_ + bytes / 3);
      values += bytes;
      count -= bytes;
    }
    for (; count != 0; --count) WriteData(*values++);
  }
  uint8_t ReadData();             // 3C9h
  uint8_t PixelMask() const { return pixelMask_; }
  void SetPixelMask(uint8_t value) { pixelMask_ = value; }

  const uint8_t* Data() const { return rgb_; }
  uint8_t* Data() { return rgb_; }
  void Load(const uint8_t* rgb768);

 private:
  uint8_t rgb_[Entries * 3] = {};
  uint8_t writeIndex_ = 0;
  uint8_t writeComponent_ = 0;
  uint8_t pending_[3] = {};
  uint8_t readIndex_ = 0;
  uint8_t readComponent_ = 0;
  bool reading_ = false;
  uint8_t pixelMask_ = 0xFF;
};

}  // namespace pc
