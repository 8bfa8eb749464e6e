/*
 * Lays out RAR and LHA archives byte by byte, and runs installed archivers to make LHA and 7z
 * ones. RarMaker and LhaMaker collect entries in the order of the calls, and their Bytes builds
 * the whole archive anew from them. MakeLha and Make7z go through Make, which writes the files to
 * a temporary folder, has RunIn start the program there and copies the result out.
 */
#include "support/PackMaker.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <ctime>
#include <fstream>

#include "support/TempDir.h"

extern char** environ;

namespace testing_support {

namespace {

void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
uint32_t Crc(const std::string& bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// A block: its CRC (the low half of the CRC-32 of what follows it), then
// type, flags, size and the rest.
std::string Block(uint8_t type, uint16_t flags, const std::string& rest) {
  std::string body;
  body += char(type);
  Put16(body, flags);
  // The size covers the whole block, with the CRC before it and this field itself: 7 when rest is
  // empty.
  Put16(body, uint32_t(2 + body.size() + 2 + rest.size()));
  body += rest;
  std::string block;
  Put16(block, Crc(body) & 0xFFFF);
  return block + body;
}

// Two-second steps, so 31 seconds are stored as 15. The fields are local time, so the result
// depends on the time zone, and years must not be before 1980.
uint32_t DosTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return uint32_t(tm.tm_year + 1900 - 1980) << 25 | uint32_t(tm.tm_mon + 1) << 21 | uint32_t(tm.tm_mday) << 16 |
         uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
}

bool Make(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files,
          const std::string& program, std::vector<std::string> arguments, const std::string& out) {
  TempDir folder;
  for (const auto& [name, bytes] : files) {
    folder.Write(name, bytes);
    arguments.push_back(name);
  }
  // The program sees bare names, as it runs inside the folder. A nonzero exit gives false, while a
  // missing output file makes copy_file throw.
  if (RunIn(folder.Path(), program, arguments) != 0) return false;
  std::filesystem::copy_file(folder.Path() / out, path, std::filesystem::copy_options::overwrite_existing);
  return true;
}

}  // namespace

RarMaker& RarMaker::File(const std::string& name, const std::string& bytes) {
  entries_.push_back({name, bytes, false, 0x30, uint32_t(bytes.size())});
  return *this;
}
RarMaker& RarMaker::Folder(const std::string& name) {
  entries_.push_back({name, {}, true, 0x30, 0});
  return *this;
}
// bytes go in as they stand, already packed by the caller; size is written as the unpacked size
// and not checked against them.
RarMaker& RarMaker::Method(const std::string& name, const std::string& bytes, uint8_t method, uint32_t size) {
  entries_.push_back({name, bytes, false, method, size});
  return *this;
}

std::string RarMaker::Bytes() const {
  // The length is given because the signature holds a zero byte, at which a plain C string would
  // end.
  std::string out("Rar!\x1a\x07\x00", 7);
  out += Block(0x73, 0, std::string(6, '\0'));  // the archive header: two reserved fields
  for (const Entry& e : entries_) {
    std::string name = e.Name;
    for (char& c : name) c = c == '/' ? '\\' : c;
    std::string rest;
    Put32(rest, uint32_t(e.Bytes.size()));  // packed size
    Put32(rest, e.Size);                    // unpacked size
    rest += char(0);                        // made on MS-DOS
    Put32(rest, e.Folder ? 0 : Crc(e.Bytes));
    Put32(rest, DosTime(Date));
    rest += char(20);  // version 2.0 unpacks it
    rest += char(e.Method);
    Put16(rest, uint32_t(name.size()));
    Put32(rest, e.Folder ? 0x10 : 0x20);  // DOS attributes: a directory, or the archive bit
    // The entry's data goes after the block and counts in neither its size nor its CRC.
    rest += name;
    // Bit 15: data follows; bits 5-7 all set: a directory.
    out += Block(0x74, uint16_t(0x8000 | (e.Folder ? 0xE0 : 0)), rest) + e.Bytes;
  }
  out += Block(0x7B, 0x4000, {});  // the end of the archive
  return out;
}

void RarMaker::Write(const std::filesystem::path& path) const {
  std::ofstream(path, std::ios::binary) << Bytes();
}

namespace {

// LHA's CRC-16 (polynomial A001h, reflected).
uint16_t Crc16(const std::string& bytes) {
  // Starts from 0, so no bytes give 0; a single byte of 1 gives C0C1h.
  uint16_t crc = 0;
  for (const char c : bytes) {
    crc = uint16_t(crc ^ static_cast<unsigned char>(c));
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

}  // namespace

LhaMaker& LhaMaker::Stored(const std::string& name, const std::string& bytes) {
  entries_.push_back({name, "-lh0-", bytes, uint32_t(bytes.size()), Crc16(bytes)});
  return *this;
}

LhaMaker& LhaMaker::Method(const std::string& name, const std::string& method, const std::string& bytes,
                           uint32_t size) {
  // Nothing here unpacks bytes, so the CRC field is written as 0.
  entries_.push_back({name, method, bytes, size, 0});
  return *this;
}

std::string LhaMaker::Bytes() const {
  std::string out;
  for (const Entry& e : entries_) {
    // Method, packed and original sizes, DOS time, attribute, level 0, the
    // name, the CRC; led by the header's size and its byte sum.
    std::string body = e.Method;
    Put32(body, uint32_t(e.Bytes.size()));
    Put32(body, e.Size);
    Put32(body, DosTime(RarMaker::Date));
    body += char(0x20);
    body += char(0);
    body += char(e.Name.size());
    body += e.Name;
    Put16(body, e.Crc);
    unsigned sum = 0;
    for (const char c : body) sum += static_cast<unsigned char>(c);
    // The size has one byte: 22 and the name's length for a method of five characters, so a name
    // can have up to 233. Neither this byte nor the sum is part of the sum.
    out += char(body.size());
    out += char(sum & 0xFF);
    out += body + e.Bytes;
  }
  return out + std::string(1, '\0');  // the end of the archive
}

std::string MissingWriter(const std::string& program, const std::string& package) {
  // Looks in these three directories alone, whereas RunIn searches PATH. An empty result means the
  // program was found.
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((dir + program).c_str(), X_OK) == 0) return {};
  return program + " is not installed (Debian's " + package + "; scripts/install-deps.sh installs it)";
}

int RunIn(const std::filesystem::path& directory, const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // argv points into the strings of words, which must not change or go away before execvp; the
  // null pointer ends the list.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The child leaves by _exit, so it neither flushes the parent's buffered output a second time
    // nor runs its exit handlers. 127 stands for a failed chdir or execvp, which returns only on
    // failure.
    if (chdir(directory.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  // A child ended by a signal has no exit status and gives -1, like a failed fork or wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeLha(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files) {
  // The two names must agree: the first tells the program what to write, the second tells Make
  // what to copy.
  return Make(path, files, "lha", {"a", "OUT.LZH"}, "OUT.LZH");
}

bool Make7z(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files) {
  return Make(path, files, "7zz", {"a", "-t7z", "OUT.7Z"}, "OUT.7Z");
}

}  // namespace testing_support
