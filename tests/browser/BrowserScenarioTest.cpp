// The browser inside the whole program: key scripts walk real host
// directories mounted as drives, and screen captures show the list window.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "shell/Shell.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::TempDir;
using Names = std::vector<std::string>;

// A capture of the 80x50 main screen: the names in the window and the bar.
struct MainScreenShot {
  std::string Bytes;

  uint8_t Char(int column, int row) const { return uint8_t(Bytes[std::size_t(((row - 1) * 80 + column - 1) * 2)]); }
  uint8_t Attr(int column, int row) const {
    return uint8_t(Bytes[std::size_t(((row - 1) * 80 + column - 1) * 2 + 1)]);
  }
  Names Listed() const {
    Names names;
    for (int row = 30; row <= 48; ++row) {
      std::string name;
      for (int column = 3; column <= 14; ++column) name += char(Char(column, row));
      name.erase(name.find_last_not_of(' ') + 1);
      if (name.empty()) break;
      names.push_back(name);
    }
    return names;
  }
  int BarRow() const {
    for (int row = 30; row <= 48; ++row) {
      if (Attr(2, row) == 0x3F) return row;
    }
    return 0;
  }
};

// Calls back when the program reads a given plain key, to change the host
// behind the program's back at a known moment.
struct KeyHook : pc::Probe {
  std::vector<std::pair<uint8_t, std::function<void()>>> Hooks;
  void OnKeyRead(uint8_t code) override {
    for (auto& [key, action] : Hooks) {
      if (key == code && action) {
        action();
        action = nullptr;
      }
    }
  }
};

class BrowserScenario : public ::testing::Test {
 protected:
  // Runs the program with the keys; "shot:NAME" in the keys stands for a
  // screen capture named NAME once the fades and the viewer have settled.
  int Run(const std::string& keys, std::vector<std::pair<char, std::string>> more = {},
          const std::string& start = "", pc::Probe* probe = nullptr) {
    std::string script;
    std::size_t at = 0;
    while (at < keys.size()) {
      std::size_t end = keys.find(' ', at);
      if (end == std::string::npos) end = keys.size();
      const std::string token = keys.substr(at, end - at);
      if (token.starts_with("shot:")) {
        script += "wait:2500 screen:" + (Captures.Path() / token.substr(5)).string() + " ";
      } else if (!token.empty()) {
        script += token + " ";
      }
      at = end + 1;
    }
    pc::MachineConfig config = testing_support::HeadlessConfig(C);
    for (auto& mount : more) config.Mounts.push_back(mount);
    if (!start.empty()) config.StartDirectory = (C.Path() / start).string();
    Machine = std::make_unique<testing_support::ScriptedMachine>(config, testing_support::HeadlessScript(script));
    if (probe != nullptr) Machine->SetProbe(probe);
    const int code = Machine->Run(KestrelMain);
    EXPECT_EQ(Machine->LastEnd().Message, "");
    return code;
  }

  MainScreenShot Shot(const std::string& name) const {
    MainScreenShot shot{testing_support::ReadFile(Captures.Path() / name)};
    EXPECT_EQ(shot.Bytes.size(), 8000u) << name;
    shot.Bytes.resize(8000);
    return shot;
  }

  // The first row of a 25-row viewer's capture.
  std::string ViewerTop(const std::string& name) const {
    const std::string bytes = testing_support::ReadFile(Captures.Path() / name);
    EXPECT_EQ(bytes.size(), 4000u) << name;
    std::string text;
    for (std::size_t i = 0; i < 160 && i < bytes.size(); i += 2) text += bytes[i];
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  TempDir C;
  TempDir Captures;
  std::unique_ptr<testing_support::ScriptedMachine> Machine;
};

TEST_F(BrowserScenario, EntersAndLeavesADirectory) {
  C.Write("B.ANS", "b");
  C.Write("ART/A.ANS", "a");
  C.MakeDir("ART/OLD");
  ASSERT_EQ(Run("shot:root Enter shot:art Down Enter shot:old Enter shot:back Enter shot:root2 Esc"), 0);

  EXPECT_EQ(Shot("root").Listed(), (Names{"<ART>", "B.ANS", "[C:]"}));
  EXPECT_EQ(Shot("art").Listed(), (Names{"<..>", "<OLD>", "A.ANS", "[C:]"}));
  EXPECT_EQ(Shot("art").BarRow(), 30);
  EXPECT_EQ(Shot("old").Listed(), (Names{"<..>", "[C:]"}));
  EXPECT_EQ(Shot("back").Listed(), (Names{"<..>", "<OLD>", "A.ANS", "[C:]"}));
  EXPECT_EQ(Shot("back").BarRow(), 30);
  EXPECT_EQ(Shot("root2").Listed(), (Names{"<ART>", "B.ANS", "[C:]"}));
  // Esc returns to the directory the program started in.
  EXPECT_EQ(Machine->CurrentDosDirectory(), "C:\\");
}

TEST_F(BrowserScenario, MovesTheBarWithTheListKeys) {
  for (int i = 1; i <= 24; ++i) C.Write((i < 10 ? "F0" : "F") + std::to_string(i) + ".ANS", "x");
  ASSERT_EQ(Run("Down Down shot:down2 End shot:end PgUp shot:pgup Home shot:home 'P' 'P' shot:plainP Esc"), 0);
  EXPECT_EQ(Shot("down2").BarRow(), 32);
  EXPECT_EQ(Shot("down2").Listed().front(), "F01.ANS");
  EXPECT_EQ(Shot("end").BarRow(), 48);
  EXPECT_EQ(Shot("end").Listed().front(), "F07.ANS");
  EXPECT_EQ(Shot("end").Listed().back(), "[C:]");
  EXPECT_EQ(Shot("pgup").BarRow(), 48);
  EXPECT_EQ(Shot("pgup").Listed().front(), "F01.ANS");
  EXPECT_EQ(Shot("home").BarRow(), 30);
  // "P" is the code of Down.
  EXPECT_EQ(Shot("plainP").BarRow(), 32);
}

TEST_F(BrowserScenario, WalksDrivesAndKeepsEachDrivesDirectory) {
  TempDir d;
  d.Write("X.ANS", "x");
  d.MakeDir("SUB");
  C.Write("ART/A.ANS", "a");
  ASSERT_EQ(Run("shot:start End Enter shot:d Enter shot:dsub Down Enter shot:c End Enter shot:dagain Esc",
                {{'D', d.Str()}}, "ART"),
            0);
  EXPECT_EQ(Shot("start").Listed(), (Names{"<..>", "A.ANS", "[C:]", "[D:]"}));
  EXPECT_EQ(Shot("d").Listed(), (Names{"<SUB>", "X.ANS", "[C:]", "[D:]"}));
  EXPECT_EQ(Shot("dsub").Listed(), (Names{"<..>", "[C:]", "[D:]"}));
  EXPECT_EQ(Shot("c").Listed(), (Names{"<..>", "A.ANS", "[C:]", "[D:]"}));
  EXPECT_EQ(Shot("dagain").Listed(), (Names{"<..>", "[C:]", "[D:]"}));
  EXPECT_EQ(Machine->CurrentDosDirectory(), "C:\\ART");
}

TEST_F(BrowserScenario, LongAndLowerCaseHostNamesOpenThroughTheirAliases) {
  C.Write("My Long Directory/first long name.ans", "FIRST FILE");
  C.Write("My Long Directory/first long other.ans", "SECOND FILE");
  C.Write("art/lower.ans", "LOWER CASE");
  ASSERT_EQ(Run("shot:root Down Enter shot:long Down Enter shot:v1 Esc Down Enter shot:v2 Esc "
                "Home Enter Enter shot:art Down Enter shot:v3 Esc Esc"),
            0);
  const Names root = Shot("root").Listed();
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[0], "<ART>");
  const Names inLong = Shot("long").Listed();
  ASSERT_EQ(inLong.size(), 4u);
  EXPECT_EQ(inLong[0], "<..>");
  EXPECT_EQ(Shot("art").Listed(), (Names{"<..>", "LOWER.ANS", "[C:]"}));
  EXPECT_EQ(ViewerTop("v3"), "LOWER CASE");

  // Each alias shown must open the host file the device gives it. The screen
  // shows every capital I small; DOS names have no lower case.
  const auto dosName = [](std::string shown) {
    for (char& c : shown) c = c == 'i' ? 'I' : c;
    return shown;
  };
  EXPECT_NE(inLong[1].find('~'), std::string::npos);
  EXPECT_NE(inLong[2].find('~'), std::string::npos);
  const std::string dir = root[1].substr(1, root[1].size() - 2);
  pc::Machine check(testing_support::HeadlessConfig(C));
  check.Boot();
  for (const auto& [entry, shot] : {std::pair{inLong[1], "v1"}, std::pair{inLong[2], "v2"}}) {
    const std::string host = check.HostPathOf("C:\\" + dir + "\\" + dosName(entry));
    ASSERT_FALSE(host.empty()) << entry;
    EXPECT_EQ(ViewerTop(shot), testing_support::ReadFile(host)) << entry;
  }
  EXPECT_NE(ViewerTop("v1"), ViewerTop("v2"));
}

TEST_F(BrowserScenario, AVanishedDirectoryOrDriveLeavesAUsableList) {
  TempDir d;
  d.Write("SUB/X.ANS", "x");
  d.Write("Y.ANS", "y");
  C.Write("HOME.ANS", "h");
  const std::filesystem::path dRoot = d.Path();
  KeyHook hook;
  hook.Hooks = {{'Z', [&] { std::filesystem::remove_all(dRoot / "SUB"); }},
                {'Y', [&] { std::filesystem::remove_all(dRoot); }}};
  ASSERT_EQ(Run("End Enter shot:d Enter shot:sub 'Z' Down Down Enter shot:c End Enter shot:dgone 'Y' "
                "Home Down Enter shot:cnod Esc",
                {{'D', d.Str()}}, "", &hook),
            0);
  EXPECT_EQ(Shot("d").Listed(), (Names{"<SUB>", "Y.ANS", "[C:]", "[D:]"}));
  EXPECT_EQ(Shot("sub").Listed(), (Names{"<..>", "X.ANS", "[C:]", "[D:]"}));
  EXPECT_EQ(Shot("c").Listed(), (Names{"HOME.ANS", "[C:]", "[D:]"}));
  // D:'s directory has gone: the drive opens at the nearest directory left.
  EXPECT_EQ(Shot("dgone").Listed(), (Names{"Y.ANS", "[C:]", "[D:]"}));
  // The drive itself has gone: it is no longer offered.
  EXPECT_EQ(Shot("cnod").Listed(), (Names{"HOME.ANS", "[C:]"}));
  EXPECT_EQ(Machine->CurrentDosDirectory(), "C:\\");
}

}  // namespace
