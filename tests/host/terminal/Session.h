// Kestrel in a pseudo-terminal of its own, and the strict model of that
// terminal fed with everything it writes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/ScreenModel.h"
#include "support/PtyRun.h"
#include "support/TempDir.h"

namespace testing_support {

constexpr int Patience = 15000;  // ms; a sanitizer build is slow to start

// A Kestrel in a terminal of its own, and the model of that terminal.
class Session {
 public:
  Session(const TempDir& dir, int columns = 80, int rows = 50, std::vector<std::string> extra = {},
          std::vector<std::string> environment = {})
      : model_(columns, rows) {
    PtyProcess::Options options;
    if (!environment.empty()) options.Environment = std::move(environment);
    options.Arguments = {"--display=terminal"};
    options.Arguments.insert(options.Arguments.end(), extra.begin(), extra.end());
    // A drive of its own: the aliases of /tmp's other test directories change as they come and go.
    options.Arguments.push_back("--mount=D:" + dir.Str());
    options.Arguments.push_back(dir.Str());
    options.Columns = columns;
    options.Rows = rows;
    process_ = std::make_unique<PtyProcess>(options);
    process_->OnOutput = [this](std::string_view bytes) {
      model_.Feed(bytes);
      if (!model_.Outgoing.empty()) {
        process_->Send(model_.Outgoing);
        model_.Outgoing.clear();
      }
      if (OnFeed) OnFeed();
    };
  }

  PtyProcess& Process() { return *process_; }
  ScreenModel& Model() { return model_; }
  std::function<void()> OnFeed;

  bool WaitForText(std::u32string_view text, int timeoutMs = Patience) {
    return process_->WaitFor([&] { return model_.Contains(text); }, timeoutMs);
  }
  bool WaitForMainScreen() { return WaitForText(U"Mode: 25 row"); }
  // Reads until the program has written nothing for a while.
  void WaitQuiet(int quietMs = 300, int timeoutMs = Patience) {
    std::size_t seen = process_->Output().size();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      process_->Pump(quietMs);
      if (process_->Output().size() == seen) return;
      seen = process_->Output().size();
    }
  }
  std::string Faults() const {
    std::string all;
    for (const std::string& f : model_.Faults) all += f + "; ";
    return all;
  }

 private:
  ScreenModel model_;
  std::unique_ptr<PtyProcess> process_;
};

}  // namespace testing_support
