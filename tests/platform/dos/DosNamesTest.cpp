// 8.3 names, aliases and masks, as pure functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "platform/dos/DosNames.h"

namespace {

// Names and masks go in, and strings or booleans come out, so nothing here touches a disk or a
// machine. DosNamesOf names a whole directory in one call. AliasTable keeps its names between
// calls, so there the order of the Name and Claim calls decides who gets which name.
// DosMaskMatches takes a mask and one DOS name. Three of the tests walk a table of cases and print
// the case's own text on failure.
struct AliasCase {
  // Dos[i] is the name expected for Host[i], so both lists need the same length and order.
  std::vector<std::string> Host;
  std::vector<std::string> Dos;
};

TEST(DosNames, HostNamesGetTheirDosNames) {
  // An alias is built from the upper-cased name: blanks and extra dots go, characters DOS refuses
  // become "_", the first field is cut to make room and "~1" follows. So "my file.ans" becomes
  // MYFILE, then MYFILE~1.ANS. A name that had to be changed this way gets a number even when
  // nothing clashes, as "a.b.c" does with AB~1.C.
  const AliasCase cases[] = {
      {{"README.TXT"}, {"README.TXT"}},
      {{"readme.txt"}, {"README.TXT"}},
      {{"MiXeD.AnS"}, {"MIXED.ANS"}},
      {{"NOEXT"}, {"NOEXT"}},
      {{"12345678.123"}, {"12345678.123"}},
      {{"A!#$%&'(.)-@"}, {"A!#$%&'(.)-@"}},
      // Clashes once upper-cased: the upper-case one (first in byte order) keeps the name.
      {{"readme.txt", "README.TXT"}, {"README~1.TXT", "README.TXT"}},
      {{"Foo", "foo", "FOO"}, {"FOO~1", "FOO~2", "FOO"}},
      // Too long, hidden, dotted, blank, trailing dot, invalid characters.
      {{"longfilename.ans"}, {"LONGFI~1.ANS"}},
      {{"longfilename1.ans", "longfilename2.ans"}, {"LONGFI~1.ANS", "LONGFI~2.ANS"}},
      {{"x.html"}, {"X~1.HTM"}},
      {{".bashrc"}, {"BASHRC~1"}},
      {{".config.d"}, {"CONFIG~1.D"}},
      {{"a.b.c"}, {"AB~1.C"}},
      {{"my file.ans"}, {"MYFILE~1.ANS"}},
      {{"foo."}, {"FOO~1"}},
      {{"a+b=c.ans"}, {"A_B_C~1.ANS"}},
      {{"caf\xc3\xa9.ans"}, {"CAF_~1.ANS"}},
      {{"   .txt"}, {"_~1.TXT"}},
      // An alias never takes a name a file really has.
      {{"FOOBAR~1.ANS", "foo bar.ans"}, {"FOOBAR~1.ANS", "FOOBAR~2.ANS"}},
  };
  for (const AliasCase& c : cases) {
    EXPECT_EQ(pc::DosNamesOf(c.Host), c.Dos) << "host: " << c.Host.front();
  }
}

TEST(DosNames, NumbersBeyondNineShortenTheBasis) {
  std::vector<std::string> host;
  // Numbers from 101 keep the byte order of the names the same as their order in the list, so
  // background101 gets ~1 and background111 gets ~11. Plain 1 to 11 would put background10 before
  // background2.
  for (int i = 1; i <= 11; ++i) host.push_back("background" + std::to_string(100 + i) + ".ans");
  const std::vector<std::string> dos = pc::DosNamesOf(host);
  EXPECT_EQ(dos[0], "BACKGR~1.ANS");
  EXPECT_EQ(dos[8], "BACKGR~9.ANS");
  // The field holds eight characters: BACKGR with ~9 fills it, so the two digits of ~10 push the
  // basis down to five letters, BACKG.
  EXPECT_EQ(dos[9], "BACKG~10.ANS");
  EXPECT_EQ(dos[10], "BACKG~11.ANS");
}

TEST(DosNames, AliasesDoNotDependOnTheOrderOfTheHostNames) {
  // The list mixes ways of competing: long names with one basis, a real name equal to their first
  // alias, two spellings of one plain name, and a hidden name beside its bare form.
  std::vector<std::string> host = {"longfilename-b.ans", "longfilename-a.ans", "LONGFI~1.ANS", "longfilename-c.ans",
                                   "Readme.txt", "readme.txt", ".hidden", "hidden", "x.y.z", "x.y.z.w"};
  std::map<std::string, std::string> first;
  const auto names = pc::DosNamesOf(host);
  // Keyed by host name, because the shuffles below destroy the index that ties a name to its
  // alias.
  for (std::size_t i = 0; i < host.size(); ++i) first[host[i]] = names[i];
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(host.begin(), host.end(), random);
    const auto again = pc::DosNamesOf(host);
    for (std::size_t i = 0; i < host.size(); ++i) EXPECT_EQ(again[i], first[host[i]]) << host[i];
  }
  // And they are all different.
  std::vector<std::string> sorted = names;
  // Sorting brings equal names side by side, which is the only place adjacent_find looks.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // The real LONGFI~1.ANS holds ~1, so the first long name in byte order starts at ~2.
  EXPECT_EQ(first["longfilename-a.ans"], "LONGFI~2.ANS");
  EXPECT_EQ(first["LONGFI~1.ANS"], "LONGFI~1.ANS");
}

// A directory read twice: the names given at the first reading stay, and the
// names that came since get names nobody had, even names whose entries left.
TEST(DosNames, NamesGivenStayAndLaterNamesTakeNobodysName) {
  struct Case {
    const char* What;
    std::vector<std::string> First, Later;
    std::map<std::string, std::string> Expected;  // host -> DOS, after both readings
  };
  const Case cases[] = {
      {"a name sorting first comes later",
       {"longname_b.ans", "longname_c.ans"},
       {"longname_a.ans", "longname_b.ans", "longname_c.ans"},
       {{"longname_a.ans", "LONGNA~3.ANS"}, {"longname_b.ans", "LONGNA~1.ANS"}, {"longname_c.ans", "LONGNA~2.ANS"}}},
      {"an alias of a name gone is not given again",
       {"longname_b.ans", "longname_c.ans"},
       {"longname_a.ans", "longname_c.ans"},
       {{"longname_a.ans", "LONGNA~3.ANS"}, {"longname_b.ans", "LONGNA~1.ANS"}, {"longname_c.ans", "LONGNA~2.ANS"}}},
      {"the upper-case spelling comes after the lower-case one",
       {"readme.txt"},
       {"README.TXT", "readme.txt"},
       {{"readme.txt", "README.TXT"}, {"README.TXT", "README~1.TXT"}}},
      {"a real name equal to an alias given is aliased itself",
       {"foo bar.ans"},
       {"FOOBAR~1.ANS", "foo bar.ans"},
       {{"foo bar.ans", "FOOBAR~1.ANS"}, {"FOOBAR~1.ANS", "FOOBAR~2.ANS"}}},
      {"a real name not yet taken keeps it",
       {"longname_a.ans"},
       {"LONGNA~2.ANS", "longname_a.ans", "longname_b.ans"},
       {{"longname_a.ans", "LONGNA~1.ANS"}, {"LONGNA~2.ANS", "LONGNA~2.ANS"}, {"longname_b.ans", "LONGNA~3.ANS"}}},
      {"nothing changes",
       {"x.html", "y.html", "Z.TXT"},
       {"Z.TXT", "y.html", "x.html"},
       {{"x.html", "X~1.HTM"}, {"y.html", "Y~1.HTM"}, {"Z.TXT", "Z.TXT"}}},
  };
  for (const Case& c : cases) {
    pc::AliasTable table;
    // The order of the two readings matters. In the first case b and c take ~1 and ~2, so a, which
    // sorts before them, still gets ~3 at the second reading.
    table.Name(c.First);
    table.Name(c.Later);
    for (const auto& [host, dos] : c.Expected) {
      const std::string* given = table.DosOf(host);
      ASSERT_NE(given, nullptr) << c.What << ": " << host;
      EXPECT_EQ(*given, dos) << c.What << ": " << host;
      ASSERT_NE(table.HostOf(dos), nullptr) << c.What << ": " << dos;
      // The way back has to lead to the same host name, even for longname_b.ans, which has left
      // the directory in the second case.
      EXPECT_EQ(*table.HostOf(dos), host) << c.What << ": " << dos;
    }
  }
}

// A lookup by a name without "~" names only the spellings of that name, and
// gives what naming the whole directory first would give.
TEST(DosNames, ClaimingAPlainNameAgreesWithNamingEverything) {
  const std::vector<std::string> names = {"kestrel.msk", "Kestrel.msk", "kestrel-old.msk", "KESTREL.MSK2", "other"};
  const auto holders = [&](const std::string& dos) {
    std::vector<const std::string*> found;
    for (const std::string& n : names) {
      if (pc::PlainDosName(n) == dos) found.push_back(&n);
    }
    return found;
  };
  pc::AliasTable lazy;
  // Two spellings hold KESTREL.MSK. "Kestrel.msk" wins although it is second in the list, because
  // "K" comes before "k" in byte order.
  const std::string* holder = lazy.Claim("KESTREL.MSK", holders("KESTREL.MSK"));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(*holder, "Kestrel.msk");
  EXPECT_EQ(lazy.Size(), 1u);  // nobody else was named
  EXPECT_EQ(lazy.Claim("NOTHERE.MSK", holders("NOTHERE.MSK")), nullptr);
  // The claimed name is already in the table here, so kestrel.msk has to take the same alias as in
  // the table that is named in one go.
  lazy.Name(names);
  pc::AliasTable whole;
  whole.Name(names);
  for (const std::string& n : names) {
    ASSERT_NE(lazy.DosOf(n), nullptr) << n;
    EXPECT_EQ(*lazy.DosOf(n), *whole.DosOf(n)) << n;
  }
  // Given once, a plain name is not claimed again by another spelling.
  EXPECT_EQ(*lazy.Claim("KESTREL.MSK", holders("KESTREL.MSK")), "Kestrel.msk");
}

struct MaskCase {
  const char* Mask;
  const char* Name;
  bool Matches;
};

TEST(DosNames, MasksMatchTheEightAndThreeFieldsSeparately) {
  // Mask and name compare as if spread over eight and three characters padded with blanks, with a
  // star filling the rest of its field with "?". So "F?O" fails on FO because its O meets a blank,
  // and "*" with no dot has a blank extension, which FOO.ANS does not fit.
  const MaskCase cases[] = {
      {"*.*", "FOO.ANS", true},
      {"*.*", "NOEXT", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.ANS", "FOO.ANS", true},
      {"*.ans", "FOO.ANS", true},
      {"*.ANS", "FOO.NFO", false},
      {"*.ANS", "FOO.AN", false},
      {"*.ANS", "ANS", false},
      {"*.ANS", "..", false},
      {"*", "NOEXT", true},
      {"*", "FOO.ANS", false},
      {"*.", "NOEXT", true},
      {"*.", "FOO.ANS", false},
      {"F*", "FOO", true},
      {"F*.*", "FOO.ANS", true},
      {"F*.*", "BAR.ANS", false},
      {"*O.ANS", "BAR.ANS", true},  // DOS ignores what follows a star in a field
      {"F?O.*", "FOO.X", true},
      {"F?O.*", "FO.X", false},
      {"FO?.*", "FO.X", true},  // "?" also matches the padding
      {"????????.???", "ABCDEFGH.IJK", true},
      {"????????.???", "A", true},
      {"???.*", "ABCD", false},
      {"*.A?", "X.A", true},
      {"*.A?", "X.AB", true},
      {"*.A?", "X.ABC", false},
      {"*.ANSI", "FOO.ANS", true},  // a mask's long field is cut to three
      {"LONGFILENAME.ANS", "LONGFILE.ANS", true},
      {"*.ANS  ", "FOO.ANS", true},  // blanks pad the field
      {"README.TXT", "README.TXT", true},
      {"readme.txt", "README.TXT", true},
      {"README.TXT", "README.TX", false},
      {"FOO~1.ANS", "FOO~1.ANS", true},
      {"FOO~?.ANS", "FOO~2.ANS", true},
      {"*.*", "", false},
      {"A<B", "A<B", false},  // characters DOS refuses match nothing
      {".", ".", true},
      {".", "..", false},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(pc::DosMaskMatches(c.Mask, c.Name), c.Matches) << c.Mask << " vs " << c.Name;
  }
}

}  // namespace
