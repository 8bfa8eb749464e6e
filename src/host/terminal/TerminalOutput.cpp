/*
 * Keeps a frame and its write offset between calls: when the terminal would block, Flush stops
 * with the rest held, and the next call goes on from there.
 */
#include "host/terminal/TerminalOutput.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

bool TerminalOutput::Drained(int64_t now) {
  // A pseudo-terminal reports nothing here and is paced by its buffer.
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
    next_ = now + BacklogRetryNs;
    return false;
  }
  return true;
}

void TerminalOutput::Sent(int64_t now) {
  next_ = now + FrameIntervalNs;
  Flush();
}

bool TerminalOutput::Flush() {
  while (written_ < out_.size()) {
    const ssize_t n = ::write(fd_, out_.data() + written_, out_.size() - written_);
    if (n > 0) {
      written_ += std::size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return false;
    } else {
      // A zero-byte write counts as failure too; the frame is then discarded and Flush returns
      // true, so check Gone as well.
      gone_ = true;
      break;
    }
  }
  Discard();
  return true;
}

void TerminalOutput::Discard() {
  out_.clear();
  written_ = 0;
}

}  // namespace pc
