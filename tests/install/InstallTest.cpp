// cmake --install into a temporary prefix, and the files it installs: the
// manual renders cleanly, the desktop entry and the file type are valid, and
// the installed program runs on the installed samples.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "launcher/Screens.h"
#include "support/PngRead.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

const fs::path Source = KESTREL_SOURCE_DIR;

// ExitCode keeps its -1 when the command could not be started, so a check for 0 fails then too.
struct Ran {
  int ExitCode = -1;
  std::string Output;  // standard output and error
};

// Runs the command through the shell and collects what it prints until the pipe closes. The suffix
// sends standard error wherever standard output goes, so a check for empty output also catches
// warnings. A tool that is not installed shows up as the shell's own non-zero exit code rather
// than as -1.
Ran Shell(const std::string& command) {
  Ran ran;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  // Appending by count keeps zero bytes, and reading to the end before pclose means the command
  // cannot block on a full pipe.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.Output.append(buffer, n);
  const int status = ::pclose(pipe);
  // pclose returns a wait status, not the exit code: an exit with 3 has to be unpacked to 3, and
  // an end by a signal becomes -1.
  ran.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// Single quotes keep spaces and dollar signs literal for the shell. The text must not contain a
// single quote itself.
std::string Quoted(const fs::path& path) { return std::string(1, '\'') + path.string() + '\''; }

bool Have(const std::string& tool) { return Shell("command -v " + tool).ExitCode == 0; }

TEST(Install, PutsTheProgramItsManualDesktopFilesAndSamplesUnderThePrefix) {
  TempDir prefix;
  // Installing does not build anything, so the build directory must be complete before this test
  // runs. All later checks read this prefix.
  const Ran install = Shell("cmake --install " + Quoted(KESTREL_BUILD_DIR) + " --prefix " + Quoted(prefix.Path()));
  ASSERT_EQ(install.ExitCode, 0) << install.Output;
  const fs::path p = prefix.Path();
  struct stat st {};
  ASSERT_EQ(::stat((p / "bin/kestrel").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  for (const char* file : {"share/man/man1/kestrel.1.gz", "share/applications/kestrel.desktop",
                           "share/mime/packages/kestrel.xml", "share/doc/kestrel/copyright"})
    EXPECT_TRUE(fs::is_regular_file(p / file)) << file;
  // The manual is the page itself, compressed.
  const Ran manual = Shell("gzip -dc " + Quoted(p / "share/man/man1/kestrel.1.gz"));
  EXPECT_EQ(manual.ExitCode, 0);
  EXPECT_EQ(manual.Output, testing_support::ReadFile(Source / "docs/kestrel.1"));
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string n = std::to_string(size);
    pc::Picture icon;
    const fs::path file = p / ("share/icons/hicolor/" + n + "x" + n + "/apps/kestrel.png");
    ASSERT_TRUE(testing_support::ReadPngFile(file, icon)) << n;
    EXPECT_EQ(icon.Width, size);
    EXPECT_EQ(icon.Height, size);
  }
  // The window and archives come as modules the program loads when a run
  // needs them, in a directory of its own under the library directory.
  std::set<std::string> modules;
  // The search is recursive because the library directory's name differs between systems, such as
  // lib or lib64. Only the parent directory's name, kestrel, is fixed.
  for (const auto& e : fs::recursive_directory_iterator(p))
    if (e.path().extension() == ".so" && e.path().parent_path().filename() == "kestrel")
      modules.insert(e.path().filename().string());
  // The sets are compared whole, so an unexpected module fails the test just as a missing one
  // does.
  std::set<std::string> expected = {"kestrel-zip.so"};
#ifdef KESTREL_HAVE_SDL2
  expected.insert("kestrel-window.so");
#endif
  EXPECT_EQ(modules, expected);
  // Only names are compared, in both directions: a sample left out of the install fails, and so
  // does a stray file in it.
  std::set<std::string> samples, installed;
  for (const auto& e : fs::directory_iterator(Source / "samples")) samples.insert(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(p / "share/kestrel/samples"))
    installed.insert(e.path().filename().string());
  EXPECT_EQ(installed, samples);

  // The installed program draws an installed sample.
  const Ran render = Shell(Quoted(p / "bin/kestrel") + " --render=" + Quoted(p / "out.png") + " " +
                         Quoted(p / "share/kestrel/samples/KESTREL.ANS"));
  EXPECT_EQ(render.ExitCode, 0) << render.Output;
  pc::Picture picture;
  EXPECT_TRUE(testing_support::ReadPngFile(p / "out.png", picture));
  // A text screen is 80 columns of 9 dots, which makes 720.
  EXPECT_EQ(picture.Width, 720);

  // And opens a pack through the installed archive module.
  testing_support::ZipMaker().File("PACK.NFO", "notes").Write(p / "pack.zip");
  // The key script saves the text screen to list.bin and then presses Esc to leave. It contains a
  // space, so it is quoted as one argument.
  const Ran pack = Shell(Quoted(p / "bin/kestrel") + " --display=none --keys=" +
                         Quoted("screen:" + (p / "list.bin").string() + " Esc") + " " + Quoted(p / "pack.zip"));
  EXPECT_EQ(pack.ExitCode, 0) << pack.Output;
  EXPECT_EQ(pack.Output, "");
  // Rows count from 0, so this is the third line of the saved screen.
  EXPECT_EQ(launcher_test::Row(testing_support::ReadFile(p / "list.bin"), 2), "D:\\>KESTREL");
}

// The package of the program leaves the window to a package of its own, so
// that a terminal or headless system need not take SDL and X11.
TEST(Install, TheDebianPackagesKeepTheWindowApart) {
  if (!Have("cpack") || !Have("dpkg-deb") || !Have("dpkg-shlibdeps")) GTEST_SKIP() << "no cpack or dpkg tools";
  TempDir out;
  // The -B option makes cpack write the packages to the temporary directory, where the loop below
  // looks for them.
  const Ran pack = Shell("cpack -G DEB -B " + Quoted(out.Path()) + " --config " +
                         Quoted(fs::path(KESTREL_BUILD_DIR) / "CPackConfig.cmake"));
  ASSERT_EQ(pack.ExitCode, 0) << pack.Output;
  fs::path main, window;
  for (const auto& e : fs::directory_iterator(out.Path())) {
    const std::string name = e.path().filename().string();
    // Debian file names put an underscore after the package name, so the prefix kestrel_ cannot
    // match kestrel-window_ and the two tests never pick the same file.
    if (name.starts_with("kestrel_") && name.ends_with(".deb")) main = e.path();
    if (name.starts_with("kestrel-window_") && name.ends_with(".deb")) window = e.path();
  }
  ASSERT_FALSE(main.empty()) << pack.Output;
  // Asked for two fields, dpkg-deb prints both with their names, so the searches below cover
  // Depends and Recommends together.
  const Ran info = Shell("dpkg-deb -f " + Quoted(main) + " Depends Recommends");
  ASSERT_EQ(info.ExitCode, 0) << info.Output;
  EXPECT_EQ(info.Output.find("libsdl2"), std::string::npos) << info.Output;
  EXPECT_EQ(info.Output.find("libx11"), std::string::npos) << info.Output;
  const Ran files = Shell("dpkg-deb -c " + Quoted(main));
  EXPECT_NE(files.Output.find("./usr/share/doc/kestrel/copyright"), std::string::npos) << files.Output;
  EXPECT_NE(files.Output.find("./usr/share/man/man1/kestrel.1.gz"), std::string::npos) << files.Output;
  EXPECT_EQ(files.Output.find("kestrel-window.so"), std::string::npos) << files.Output;
#ifdef KESTREL_HAVE_SDL2
  EXPECT_NE(info.Output.find("kestrel-window"), std::string::npos) << info.Output;
  ASSERT_FALSE(window.empty()) << pack.Output;
  const Ran windowFiles = Shell("dpkg-deb -c " + Quoted(window));
  EXPECT_NE(windowFiles.Output.find("./usr/lib/kestrel/kestrel-window.so"), std::string::npos) << windowFiles.Output;
  EXPECT_NE(windowFiles.Output.find("./usr/share/doc/kestrel-window/copyright"), std::string::npos)
      << windowFiles.Output;
  const Ran windowInfo = Shell("dpkg-deb -f " + Quoted(window) + " Depends");
  // The equals sign ties the window package to one exact version of the program, so the module is
  // not installed beside a different one.
  EXPECT_NE(windowInfo.Output.find("kestrel (= "), std::string::npos) << windowInfo.Output;
  EXPECT_NE(windowInfo.Output.find("libsdl2"), std::string::npos) << windowInfo.Output;
#endif
}

TEST(Install, TheManualRendersWithoutWarnings) {
  const fs::path page = Source / "docs/kestrel.1";
  if (!Have("groff")) GTEST_SKIP() << "groff is not installed";
  // With -ww groff turns on all its warnings, and -z drops the formatted page, leaving only
  // diagnostics. Warnings need not change the exit code, so the empty output is the stricter
  // check.
  const Ran groff = Shell("groff -ww -man -z " + Quoted(page));
  EXPECT_EQ(groff.ExitCode, 0);
  EXPECT_EQ(groff.Output, "");
  if (!Have("man")) GTEST_SKIP() << "man is not installed";
  const Ran man = Shell("MANWIDTH=80 man --warnings -l " + Quoted(page) + " 2>&1 >/dev/null");
  EXPECT_EQ(man.ExitCode, 0);
  EXPECT_EQ(man.Output, "");
}

TEST(Install, TheDesktopEntryAndTheFileTypeAreValid) {
  // A missing validator only passes over this half; the file type below can still be checked.
  if (Have("desktop-file-validate")) {
    const Ran validate = Shell("desktop-file-validate " + Quoted(Source / "data/kestrel.desktop"));
    EXPECT_EQ(validate.ExitCode, 0);
    EXPECT_EQ(validate.Output, "");
  }
  if (!Have("update-mime-database")) GTEST_SKIP() << "shared-mime-info is not installed";
  TempDir mime;
  // update-mime-database reads its sources from a packages directory and writes its results beside
  // it, so it works on a copy outside the source tree.
  fs::create_directories(mime.Path() / "packages");
  fs::copy_file(Source / "data/kestrel-mime.xml", mime.Path() / "packages/kestrel.xml");
  const Ran update = Shell("update-mime-database " + Quoted(mime.Path()));
  ASSERT_EQ(update.ExitCode, 0) << update.Output;
  // Lines in globs2 have the form weight:type:pattern. The search starts at the type, so the
  // weight does not matter.
  EXPECT_NE(testing_support::ReadFile(mime.Path() / "globs2").find("text/x-ansi:*.ans"), std::string::npos);
  // The entry opens both types with the file as its argument.
  const std::string entry = testing_support::ReadFile(Source / "data/kestrel.desktop");
  EXPECT_NE(entry.find("Exec=kestrel %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=text/x-ansi;text/x-nfo;\n"), std::string::npos);
}

TEST(Install, TheManualAndTheReadmeNameEveryOption) {
  const Ran help = Shell(Quoted(KESTREL_BINARY) + " --help");
  ASSERT_EQ(help.ExitCode, 0);
  const std::string page = testing_support::ReadFile(Source / "docs/kestrel.1");
  const std::string readme = testing_support::ReadFile(Source / "README.md");
  // The name ends at the first character that is not a lower-case letter, so --render=FILE yields
  // render.
  const std::regex option("--([a-z]+)");
  int options = 0;
  for (auto it = std::sregex_iterator(help.Output.begin(), help.Output.end(), option); it != std::sregex_iterator();
       ++it, ++options) {
    const std::string name = (*it)[1];
    // The manual's source writes each hyphen as \-, so render is looked up there as \-\-render but
    // in the README as --render.
    EXPECT_NE(page.find("\\-\\-" + name), std::string::npos) << "--" << name << " is not in kestrel.1";
    EXPECT_NE(readme.find("--" + name), std::string::npos) << "--" << name << " is not in README.md";
  }
  // Guards against help text in which the pattern finds nothing, when the loop would check nothing
  // and pass. Repeated mentions of an option count again.
  EXPECT_GE(options, 10);
}

}  // namespace
