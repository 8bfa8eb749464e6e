// Watches the ports of the virtual PC while the program draws: the writes in
// order, the retrace bit each read of 3DAh saw, and the BIOS calls.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Machine.h"

namespace vga_testing {

struct PortEvent {
  enum Kind : uint8_t { Write, Read, Int10, Retrace } What;
  uint16_t Port = 0;  // for Int10: AX
  uint8_t Value = 0;
};

class PortLog : public pc::Probe {
 public:
  std::vector<PortEvent> Events;

  void OnPortWrite(uint16_t port, uint8_t value) override {
    Events.push_back({PortEvent::Write, port, value});
    if (port == 0x3C4) sequencerIndex_ = value;
    if (port == 0x3C5 && sequencerIndex_ == 0x02) MapMasks.push_back(value);
  }
  void OnPortRead(uint16_t port, uint8_t value) override { Events.push_back({PortEvent::Read, port, value}); }
  void OnInt10(uint16_t ax) override { Events.push_back({PortEvent::Int10, ax, 0}); }
  void OnRetraceStart() override { Events.push_back({PortEvent::Retrace, 0, 0}); }

  // Every Map Mask value written, in order.
  std::vector<uint8_t> MapMasks;

  void Clear() {
    Events.clear();
    MapMasks.clear();
  }
  int Writes() const {
    int n = 0;
    for (const PortEvent& e : Events) n += e.What == PortEvent::Write;
    return n;
  }
  int Int10Calls(uint16_t ax) const {
    int n = 0;
    for (const PortEvent& e : Events) n += e.What == PortEvent::Int10 && e.Port == ax;
    return n;
  }

 private:
  uint8_t sequencerIndex_ = 0;
};

// The colour index of pixel (x, y) of a page of lineBytes bytes per line.
inline uint8_t PixelAt(const pc::Machine& m, int x, int y, int lineBytes, int pageStart = 0) {
  return m.Plane(x & 3)[uint16_t(pageStart + y * lineBytes + (x >> 2))];
}

inline uint16_t CrtcStart(const pc::Machine& m) { return uint16_t(m.Crtc(0x0C) << 8 | m.Crtc(0x0D)); }

}  // namespace vga_testing
