// Whole runs of the program on the virtual PC, and what a probe sees of them:
// the screen each time a key is read, the DAC bursts, the retrace waits.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/monitor/Capture.h"
#include "host/monitor/Monitor.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"
#include "screen/Settings.h"
#include "shell/Shell.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"

namespace kestrel_run {

using testing_support::ScriptedMachine;

constexpr int ScreenBytesShown = 8000;

inline int Offset(int column, int row) { return ((row - 1) * 80 + (column - 1)) * 2; }

using Screen = std::vector<uint8_t>;

inline std::string TextAt(const Screen& s, int column, int row, int width) {
  std::string text;
  for (int i = 0; i < width; ++i) text += char(s[std::size_t(Offset(column + i, row))]);
  return text;
}
inline uint8_t AttributeAt(const Screen& s, int column, int row) { return s[std::size_t(Offset(column, row) + 1)]; }
inline bool SameRows(const Screen& a, const Screen& b, int first, int last) {
  const auto from = std::size_t(Offset(1, first)), to = std::size_t(Offset(1, last + 1));
  return std::memcmp(a.data() + from, b.data() + from, to - from) == 0;
}

class Recorder : public pc::Probe {
 public:
  struct KeyMoment {
    uint8_t Code = 0;     // the first byte read: 0 for an extended key
    Screen Shown;         // text memory as the key is read
    int StatusReads = 0;  // reads of 3DAh since the key before
    int Retraces = 0;     // retrace starts since the key before
    std::size_t Bursts = 0;  // DAC bursts so far
    std::size_t Frame = 0;   // index into Frames of the next retrace
  };

  explicit Recorder(pc::Machine& machine) : machine_(machine) { machine_.SetProbe(this); }
  ~Recorder() override { machine_.SetProbe(nullptr); }

  std::vector<KeyMoment> Keys;          // one per key read
  std::vector<Screen> Frames;           // text memory at each retrace start
  std::vector<std::vector<uint8_t>> Bursts;  // the 768 bytes of each DAC burst
  Screen BootScreen;                    // as the program found it
  std::vector<uint8_t> BootDac;
  bool BurstWithInterruptsOn = false;
  bool BurstWithoutIndexReset = false;

  // Run at the program's first BIOS video call, before it looks at anything.
  std::function<void(pc::Machine&)> AtStart;
  // Run as key number i (from 0) is read, after its moment was recorded.
  std::function<void(pc::Machine&, std::size_t)> AtKey;
  // Run at every retrace start, after its frame was recorded.
  std::function<void(pc::Machine&, std::size_t)> AtFrame;

  void OnInt10(uint16_t) override {
    if (started_) return;
    started_ = true;
    if (AtStart) AtStart(machine_);
    BootScreen = Capture();
    BootDac.assign(machine_.Dac(), machine_.Dac() + 768);
  }
  void OnPortRead(uint16_t port, uint8_t) override {
    if (port == 0x3DA) ++statusReads_;
  }
  void OnPortWrite(uint16_t port, uint8_t value) override {
    if (port == 0x3C8) {
      burst_.clear();
      indexSet_ = value == 0;
    } else if (port == 0x3C9) {
      if (machine_.InterruptsEnabled()) BurstWithInterruptsOn = true;
      if (!indexSet_) BurstWithoutIndexReset = true;
      burst_.push_back(value);
      if (burst_.size() == 768) {
        Bursts.push_back(burst_);
        burst_.clear();
        indexSet_ = false;
      }
    }
  }
  void OnRetraceStart() override {
    ++retraces_;
    Frames.push_back(Capture());
    if (AtFrame) AtFrame(machine_, Frames.size() - 1);
  }
  void OnKeyRead(uint8_t code) override {
    const bool second = prefixPending_;
    prefixPending_ = !second && (code == 0 || code == 0xE0);
    if (second) return;
    KeyMoment k;
    k.Code = code;
    k.Shown = Capture();
    k.StatusReads = statusReads_;
    k.Retraces = retraces_;
    k.Bursts = Bursts.size();
    k.Frame = Frames.size();
    statusReads_ = retraces_ = 0;
    Keys.push_back(std::move(k));
    if (AtKey) AtKey(machine_, Keys.size() - 1);
  }

  Screen Capture() const {
    const uint8_t* text = machine_.TextMemory();
    return Screen(text, text + ScreenBytesShown);
  }

 private:
  pc::Machine& machine_;
  bool started_ = false;
  bool prefixPending_ = false;
  bool indexSet_ = false;
  int statusReads_ = 0;
  int retraces_ = 0;
  std::vector<uint8_t> burst_;
};

// A drive D: on a temporary directory; the program starts in Start below it.
struct Drive {
  testing_support::TempDir Dir;
  std::string Start;  // relative to Dir, "" for its root

  pc::MachineConfig Config() const {
    pc::MachineConfig c;
    c.Mounts = {{'D', Dir.Str()}};
    c.StartDirectory = Start.empty() ? Dir.Str() : (Dir.Path() / Start).string();
    c.HostPath.clear();
    c.HostPathSet = true;  // no KESTREL.MSK from the host's PATH
    return c;
  }
};

inline int RunKestrel(pc::Machine& machine) { return machine.Run(KestrelMain); }

}  // namespace kestrel_run
