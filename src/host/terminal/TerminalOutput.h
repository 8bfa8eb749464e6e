// Frames on their way to the terminal, paced: a frame is written as far as
// the terminal takes it without blocking, and the next one waits until it is
// gone and a thirtieth of a second has passed. Frames due meanwhile are
// dropped and the last picture is sent once the terminal is ready, so a slow
// terminal (or a palette fade) never piles up output.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class TerminalOutput {
 public:
  static constexpr int64_t FrameIntervalNs = 1'000'000'000 / 30;
  static constexpr int64_t BacklogRetryNs = 5'000'000;

  explicit TerminalOutput(int fd) : fd_(fd) {}

  // The last frame is written and the frame interval has passed.
  bool Due(int64_t now) const { return !Pending() && now >= next_; }
  // The terminal has sent the last frame on (a serial line or a console
  // can still be busy with it); if not, NextFrame moves on a little.
  bool Drained(int64_t now);
  // When Ready may first hold by the clock alone.
  int64_t NextFrame() const { return next_; }
  // What the next frame is appended to; Sent writes it.
  std::string& Buffer() { return out_; }
  void Sent(int64_t now);

  // Writes what the terminal takes; true when nothing is left.
  bool Flush();
  bool Pending() const { return written_ < out_.size(); }
  // Writing failed: the terminal is gone.
  bool Gone() const { return gone_; }
  // Drops what was not written (the terminal was reset).
  void Discard();

 private:
  int fd_;
  std::string out_;
  std::size_t written_ = 0;
  int64_t next_ = 0;
  bool gone_ = false;
};

}  // namespace pc
