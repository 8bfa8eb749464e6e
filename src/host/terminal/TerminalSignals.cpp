#include "host/terminal/TerminalSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/terminal/TerminalTty.h"

namespace pc {
namespace {

volatile sig_atomic_t ResizePending = 0;
volatile sig_atomic_t ResumePending = 0;
int WakeRead = -1, WakeWrite = -1;  // a self-pipe that ends a poll on a signal

constexpr int TerminateSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int OtherSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};
struct sigaction PreviousActions[NSIG];

void Wake() {
  if (WakeWrite >= 0) {
    const int savedErrno = errno;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(WakeWrite, &c, 1);
    errno = savedErrno;
  }
}

// Terminated from outside, or Ctrl-C twice: restore and end with 128 + signal.
void OnTerminate(int signal) {
  RestoreTerminal();
  ::_exit(128 + signal);
}

// A fault: restore, then let the previous handler (or the default) have it.
void OnCrash(int signal, siginfo_t* info, void*) {
  RestoreTerminal();
  ::sigaction(signal, &PreviousActions[signal], nullptr);
  // A fault from an instruction happens again on return; a sent signal
  // (abort, kill) must be sent again.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void OnResize(int) {
  ResizePending = 1;
  Wake();
}

void OnContinue(int) {
  ResumePending = 1;
  Wake();
}

// Ctrl-Z or a stop from outside: the shell gets its terminal back while we
// are stopped; on return the front end takes it again and redraws.
void OnStop(int) {
  const int savedErrno = errno;
  RestoreTerminal();
  struct sigaction dflt{};
  dflt.sa_handler = SIG_DFL;
  sigemptyset(&dflt.sa_mask);
  struct sigaction mine{};
  ::sigaction(SIGTSTP, &dflt, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until SIGCONT
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  ResumePending = 1;
  Wake();
  errno = savedErrno;
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(signal, &sa, &PreviousActions[signal]);
}

alignas(16) char AlternateStack[64 * 1024];
bool Installed = false;

}  // namespace

void InstallTerminalSignals() {
  if (Installed) return;
  Installed = true;
  int pipeFds[2];
  if (WakeRead < 0 && ::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) == 0) {
    WakeRead = pipeFds[0];
    WakeWrite = pipeFds[1];
  }
  // A stack overflow must still find a stack to restore the terminal on.
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t alternate{};
    alternate.ss_sp = AlternateStack;
    alternate.ss_size = sizeof AlternateStack;
    ::sigaltstack(&alternate, nullptr);
  }
  for (int s : TerminateSignals) Install(s, OnTerminate, 0);
  for (int s : CrashSignals) {
    struct sigaction sa{};
    sa.sa_sigaction = OnCrash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigaction(s, &sa, &PreviousActions[s]);
  }
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGTSTP, OnStop, SA_RESTART);
}

void UninstallTerminalSignals() {
  if (!Installed) return;
  Installed = false;
  for (int s : TerminateSignals) ::sigaction(s, &PreviousActions[s], nullptr);
  for (int s : CrashSignals) ::sigaction(s, &PreviousActions[s], nullptr);
  for (int s : OtherSignals) ::sigaction(s, &PreviousActions[s], nullptr);
  if (WakeRead >= 0) ::close(WakeRead);
  if (WakeWrite >= 0) ::close(WakeWrite);
  WakeRead = WakeWrite = -1;
  ResizePending = 0;
  ResumePending = 0;
}

bool TakeResize() {
  if (!ResizePending) return false;
  ResizePending = 0;
  return true;
}

bool TakeResume() {
  if (!ResumePending) return false;
  ResumePending = 0;
  return true;
}

int WakeFd() { return WakeRead; }

void DrainWake() {
  char buffer[64];
  while (WakeRead >= 0 && ::read(WakeRead, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace pc
