// A strict model of a terminal that shows pixels, for the bytes the front
// end sends in its kitty and sixel forms: cursor positions, erasing, the
// synchronized updates, sixel images (the subset the encoder writes:
// raster attributes, RGB registers, repeats, carriage returns and new
// lines) and kitty graphics commands (transmit and place, delete), decoded
// onto a screen of pixels. Anything else is a fault, as is an image that
// would make the terminal scroll. A frame cut short by the way out (an
// image that ends broken, a sequence ended by an ESC) is counted, as a
// terminal drops it.
#pragma once

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/ScreenModel.h"

namespace testing_support {

// A pixel no image painted: the terminal's own background.
constexpr uint32_t Unpainted = 0xFF000000u;

// Feed runs each byte through a state machine that gathers a sequence in one buffer. Finished
// control sequences then go to Sequence, DCS strings to Sixel and APC strings to Kitty. Sixel
// paints straight into a pixel buffer, while Kitty and Place keep decoded images apart by id, and
// Shown lays them over those pixels on request. Both kinds of image start at the cursor cell, so a
// cursor position has to come first, and a fresh one after a sixel image that decodes to its end.
// Broken rules are recorded rather than thrown, so a test feeds bytes first and then reads the
// faults, counts and pixels.
class PixelScreen {
 public:
  PixelScreen(int columns, int rows, int cellWidth, int cellHeight)
      : Columns(columns), Rows(rows), CellWidth(cellWidth), CellHeight(cellHeight) {
    Width = columns * cellWidth;
    Height = rows * cellHeight;
    sixel_.assign(std::size_t(Width) * std::size_t(Height), Unpainted);
  }

  void Feed(std::string_view bytes) {
    // All decoding state lives in members, so a sequence may be split at any byte between two
    // calls.
    for (char c : bytes) Byte(uint8_t(c));
  }

  // What the screen shows: sixel pixels, with the kitty images over them,
  // lower z first, then lower id first.
  std::vector<uint32_t> Shown() const {
    std::vector<uint32_t> shown = sixel_;
    std::vector<const KittyImage*> order;
    for (const auto& [id, image] : kitty_) order.push_back(&image);
    std::stable_sort(order.begin(), order.end(), [](const KittyImage* a, const KittyImage* b) {
      return a->Z != b->Z ? a->Z < b->Z : a->Id < b->Id;
    });
    for (const KittyImage* image : order)
      for (int y = 0; y < image->H; ++y)
        for (int x = 0; x < image->W; ++x) {
          const int sx = image->X + x, sy = image->Y + y;
          // Place records a fault for an image that passes the screen's edge but still keeps it,
          // so it has to be clipped here.
          if (sx < 0 || sy < 0 || sx >= Width || sy >= Height) continue;
          const uint8_t* p = image->Rgb.data() + (std::size_t(y) * std::size_t(image->W) + std::size_t(x)) * 3;
          // The top byte stays 0, so a painted black pixel (0x000000) differs from Unpainted
          // (0xFF000000).
          shown[std::size_t(sy) * std::size_t(Width) + std::size_t(sx)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return shown;
  }
  // Takes the result of Shown so that one composition serves many lookups. The position is not
  // checked: x must be below Width and y below Height.
  uint32_t At(const std::vector<uint32_t>& shown, int x, int y) const {
    return shown[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
  }

  int Columns, Rows, CellWidth, CellHeight, Width, Height;
  bool OnAlternate = false;
  std::vector<std::string> Faults;
  // The start-up query, as ScreenModel takes it.
  int Queries = 0;
  // Sequence appends Answer to Outgoing when the "CSI c" query comes. Outgoing is never emptied
  // here, so whoever sends it must clear it or the reply goes out again.
  std::string Answer;
  std::string Outgoing;
  std::string NormalText;  // what reached the normal screen
  // Counts since the last ResetCounts.
  int SixelImages = 0;
  int SixelBandsPainted = 0;  // bands of an image with at least one pixel painted
  int KittyTransmits = 0;
  int KittyRowsSent = 0;      // rows of the images transmitted
  int KittyPixelsSent = 0;
  int Clears = 0;
  int CutImages = 0;  // ended broken: the rest of their frame was dropped
  // Queries, CutImages, KittySizes and Faults are not touched and run on over the life of the
  // object.
  void ResetCounts() { SixelImages = SixelBandsPainted = KittyTransmits = KittyRowsSent = KittyPixelsSent = Clears = 0; }
  // Images the terminal holds, and their pixels.
  std::size_t KittyImages() const { return kitty_.size(); }
  // Deleting an image lowers this, unlike KittyPixelsSent. The width is widened first so the
  // product is taken in 64 bits.
  int64_t KittyPixelsHeld() const {
    int64_t n = 0;
    for (const auto& [id, image] : kitty_) n += int64_t(image.W) * image.H;
    return n;
  }
  std::vector<std::pair<int, int>> KittySizes;  // width and height of each image transmitted

 private:
  enum class State { Ground, Escape, Csi, Dcs, Apc, StringEscape };
  // X and Y are the top left corner in screen pixels, not cells. Rgb holds W * H * 3 bytes, row by
  // row without padding.
  struct KittyImage {
    uint32_t Id = 0;
    int W = 0, H = 0, X = 0, Y = 0, Z = 0;
    std::vector<uint8_t> Rgb;
  };

  void Fault(std::string what) {
    // Only the first 20 are kept, since one lost byte can turn everything after it into faults.
    if (Faults.size() < 20) Faults.push_back(std::move(what));
  }

  void Byte(uint8_t b) {
    switch (state_) {
      case State::Escape:
        // Control sequences and strings share this buffer, so it is emptied as each one starts.
        params_.clear();
        if (b == '[') state_ = State::Csi;
        else if (b == 'P') state_ = State::Dcs, stringKind_ = 'P';
        else if (b == '_') state_ = State::Apc, stringKind_ = '_';
        else if (b == '\\') state_ = State::Ground;  // a lone string terminator ends nothing
        else {
          Fault("ESC followed by byte " + std::to_string(b));
          state_ = State::Ground;
        }
        return;
      case State::Csi:
        // This range holds the digits, ';' and '?'. Intermediate bytes (0x20 to 0x2F) belong to
        // neither range and end up as a fault.
        if (b >= 0x30 && b <= 0x3F) {
          params_ += char(b);
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::Ground;
          Sequence(char(b));
        } else if (b == 0x1B) {
          ++CutImages;  // a sequence cut short
          // The ESC already opens the next sequence; going to Ground would take its '[' for text.
          state_ = State::Escape;
        } else {
          Fault("byte " + std::to_string(b) + " inside a control sequence");
          state_ = State::Ground;
        }
        return;
      case State::Dcs:
      case State::Apc:
        if (b == 0x1B) {
          // Both string kinds share StringEscape, so the kind is kept to choose the decoder once
          // the backslash arrives.
          returnTo_ = state_;
          state_ = State::StringEscape;
        } else {
          params_ += char(b);
        }
        return;
      case State::StringEscape:
        state_ = State::Ground;
        // Without the backslash the whole string is dropped undecoded, along with this byte.
        if (b != '\\') {
          Fault("ESC inside a string");
          return;
        }
        if (returnTo_ == State::Dcs) Sixel(params_);
        else Kitty(params_);
        return;
      case State::Ground:
        break;
    }
    if (b == 0x1B) {
      state_ = State::Escape;
    } else if (!OnAlternate) {
      // Bytes are kept raw, line ends included; UTF-8 is not checked.
      NormalText += char(b);
    } else {
      Fault("text on a pixel screen: byte " + std::to_string(b));
    }
  }

  static std::vector<int> Numbers(std::string_view s) { return ParameterNumbers(s); }

  void Sequence(char final) {
    const std::string seq = "CSI " + params_ + final;
    // Tested ahead of the '?' branch, which would fault the two queries that end in S.
    if ((params_ == "16" && final == 't') || (params_.empty() && final == 'c') ||
        ((params_ == "?1;1;0" || params_ == "?2;1;0") && final == 'S')) {
      ++Queries;
      if (final == 'c') Outgoing += Answer;
      return;
    }
    if (!params_.empty() && params_[0] == '?') {
      if (final != 'h' && final != 'l') return Fault(seq);
      const std::string mode = params_.substr(1);
      if (mode == "1049") {
        OnAlternate = final == 'h';
        // Only entering clears the pixels, so the last picture can still be read after the program
        // has left the alternate screen.
        if (OnAlternate) Erase();
      } else if (mode != "25" && mode != "7" && mode != "2026") {
        Fault(seq);
      }
      return;
    }
    // An empty parameter string gives a single 0, so a bare "CSI H" has one number and is a fault
    // below.
    const std::vector<int> n = Numbers(params_);
    switch (final) {
      case 'H':
        // Positions count from 1 and are faulted rather than clamped. This keeps the stored cell
        // on the screen, so an image never starts outside it.
        if (n.size() != 2 || n[0] < 1 || n[1] < 1 || n[0] > Rows || n[1] > Columns) return Fault(seq);
        row_ = n[0] - 1;
        column_ = n[1] - 1;
        return;
      case 'J':
        if (params_ != "2") return Fault(seq);
        ++Clears;
        if (OnAlternate) Erase();
        return;
      case 'm':
      case 'r':
        return;  // colours and margins: nothing a pixel shows
      default:
        return Fault(seq);
    }
  }

  // Images in kitty_ are not touched; they stay until a delete command names them.
  void Erase() { std::fill(sixel_.begin(), sixel_.end(), Unpainted); }

  // Rounds a percentage to 6 bits, then widens it to 8 by repeating the top bits. 50 gives 3200 /
  // 100 = 32, then 128 | 2 = 130; 100 gives 63, then 255. Only 64 levels exist, so an 8-bit colour
  // may come back changed.
  static uint32_t FromPercent(int p) {
    const int six = (p * 63 + 50) / 100;
    return uint32_t((six << 2) | (six >> 4));
  }

  void Sixel(const std::string& s) {
    if (!OnAlternate || column_ < 0 || row_ < 0) return Fault("sixel image off the alternate screen or at no cursor");
    // The 1 in the middle asks for unset pixels to keep what was there, which is how paint treats
    // a clear bit.
    if (s.rfind("0;1;0q", 0) != 0) return Fault("sixel introducer " + s.substr(0, 8));
    ++SixelImages;
    const int left = column_ * CellWidth, top = row_ * CellHeight;
    // Local to the image: each one has to define its registers before painting with them.
    std::map<int, uint32_t> registers;
    int colour = -1, x = 0, band = 0, lastBand = -1;
    std::size_t i = 6;
    // Moves i past the digits and gives 0 when there are none.
    const auto number = [&] {
      int v = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
      return v;
    };
    // Draws one column of six pixels count times, the lowest bit on top. '~' is 126 - 63 = 63, all
    // six pixels; 'A' is 65 - 63 = 2, only the second, which in band 2 lies at top + 13.
    const auto paint = [&](int bits, int count) {
      if (colour < 0 || !registers.count(colour)) {
        // Blank sixels need no colour: they only move x along.
        if (bits != 0) Fault("sixel pixels in an undefined register");
        x += count;
        return;
      }
      // A band drawn in several passes, one for each colour, counts once. This works because band
      // never goes back.
      if (bits != 0 && lastBand != band) {
        lastBand = band;
        ++SixelBandsPainted;
      }
      for (int c = 0; c < count; ++c, ++x)
        for (int k = 0; k < 6; ++k) {
          if (!(bits >> k & 1)) continue;
          const int px = left + x, py = top + band * 6 + k;
          // The skip keeps the index valid; without it a pixel past the right edge would land on
          // the next row.
          if (px >= Width || py >= Height) {
            Fault("sixel pixel off the screen");
            continue;
          }
          sixel_[std::size_t(py) * std::size_t(Width) + std::size_t(px)] = registers[colour];
        }
    };
    // Starts at 1 because an image without '-' still fills one band, and a '-' at the very end
    // counts as one more. On a screen 480 pixels high, an image at the top may have 79 bands
    // (474), while 80 (480) is a fault.
    int bandsSeen = 1;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"') {
        ++i;
        std::string raster;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) raster += s[i++];
        // Only the number of values is checked; they are not compared with what is painted.
        if (Numbers(raster).size() != 4) Fault("sixel raster attributes " + raster);
      } else if (c == '#') {
        ++i;
        const int n = number();
        // "#5;2;100;0;50" sets register 5 to 0xFF0082 without selecting it; a plain "#5" selects
        // it for the sixels that follow.
        if (i < s.size() && s[i] == ';') {
          ++i;
          if (number() != 2) Fault("sixel colour not in RGB");
          int rgb[3] = {0, 0, 0};
          for (int& v : rgb) {
            if (i >= s.size() || s[i] != ';') {
              Fault("sixel colour cut short");
              break;
            }
            ++i;
            v = number();
            if (v > 100) Fault("sixel percent over 100");
          }
          registers[n] = FromPercent(rgb[0]) << 16 | FromPercent(rgb[1]) << 8 | FromPercent(rgb[2]);
        } else {
          colour = n;
        }
      } else if (c == '!') {
        ++i;
        const int n = number();
        // Data that ends right after a repeat count is an image cut short, not a fault. The checks
        // after the loop still run.
        if (i >= s.size()) {
          ++CutImages;
          break;
        }
        if (s[i] < 63 || s[i] > 126) return Fault("sixel repeat without a sixel");
        paint(s[i++] - 63, n);
      } else if (c >= 63 && c <= 126) {
        paint(c - 63, 1);
        ++i;
      } else if (c == '$') {
        // Back to the left edge of the same band, so another colour can be laid over it.
        x = 0;
        ++i;
      } else if (c == '-') {
        x = 0;
        ++band;
        ++bandsSeen;
        ++i;
      } else {
        return Fault(std::string("sixel byte ") + std::to_string(int(uint8_t(c))));
      }
    }
    // The terminal scrolls when the row below the image is off the screen.
    if (top + bandsSeen * 6 >= Height) Fault("sixel image would scroll the screen");
    column_ = row_ = -1;  // the cursor is wherever the image left it
  }

  // Gathers 6 bits per character and emits a byte whenever 8 are there. "TW" is 19 and 22, so 19 *
  // 64 + 22 = 1238, and 1238 >> 4 = 77, 'M'. Old bits run off the top of acc harmlessly, and
  // leftover bits at the end are dropped.
  static std::vector<uint8_t> Base64(std::string_view s) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
      int v;
      if (c >= 'A' && c <= 'Z') v = c - 'A';
      else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
      else if (c >= '0' && c <= '9') v = c - '0' + 52;
      else if (c == '+') v = 62;
      else if (c == '/') v = 63;
      else continue;  // padding
      acc = acc << 6 | uint32_t(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out.push_back(uint8_t(acc >> bits));
      }
    }
    return out;
  }

  void Kitty(const std::string& s) {
    if (s.empty() || s[0] != 'G') return Fault("APC " + s.substr(0, 16));
    const std::size_t semicolon = s.find(';');
    const std::string keys = s.substr(1, semicolon == std::string::npos ? std::string::npos : semicolon - 1);
    const std::string payload = semicolon == std::string::npos ? "" : s.substr(semicolon + 1);
    // The start-up query leaves out q=2, so it has to be recognised before the rule against
    // commands that ask for a reply.
    if (keys == "i=31,s=1,v=1,a=q,t=d,f=24" && payload == "AAAA") {
      ++Queries;
      return;
    }
    std::map<char, std::string> k;
    for (std::size_t at = 0; at < keys.size();) {
      std::size_t end = keys.find(',', at);
      if (end == std::string::npos) end = keys.size();
      const std::string kv = keys.substr(at, end - at);
      // One letter, '=' and at least one character of value. A repeated key keeps its last value.
      if (kv.size() < 3 || kv[1] != '=') return Fault("kitty key " + kv);
      k[kv[0]] = kv.substr(2);
      at = end + 1;
    }
    // While a transmission is open, every graphics command is read as its next chunk, so even a
    // delete would be a fault here.
    if (loading_) {
      // A chunk goes on the transmission before it: m and nothing else.
      if (!k.count('m') || k.size() > 2 || (k.size() == 2 && k['q'] != "2"))
        return Fault("kitty chunk with keys " + keys);
      // The way out ends a transmission it cut short with an empty chunk
      // that the encoder never sends.
      if (k.size() == 2 && payload.empty()) {
        loading_ = false;
        ++CutImages;
        return;
      }
      // Base64 is decoded only once all chunks are joined, so a chunk may end anywhere in the
      // text.
      data_ += payload;
      if (k['m'] == "0") Place();
      return;
    }
    // q=2 silences both success and error replies. The command is still carried out after the
    // fault.
    if (k['q'] != "2") Fault("kitty command that asks for a reply: " + keys);
    // A last chunk of nothing: quiet, it does nothing.
    if (k.size() == 2 && k['m'] == "0" && payload.empty()) return;
    if (k['a'] == "d") {
      if (k['d'] == "A") kitty_.clear();
      else if (k['d'] == "I") {
        // The capital letters free the image data as well as its placement, which is why the image
        // leaves the map.
        if (!kitty_.erase(uint32_t(std::stoul(k['i'])))) Fault("kitty delete of an unknown image");
      } else {
        Fault("kitty delete " + keys);
      }
      return;
    }
    // C=1 leaves the cursor where it is, so unlike a sixel image this one does not make the
    // position unknown.
    if (k['a'] != "T" || (k['f'] != "24" && k['f'] != "100") || k['C'] != "1") return Fault("kitty command " + keys);
    if (!OnAlternate || column_ < 0 || row_ < 0) return Fault("kitty image off the alternate screen or at no cursor");
    command_ = k;
    data_ = payload;
    loading_ = k['m'] == "1";
    if (!loading_) Place();
  }

  void Place() {
    // Cleared first, so that a fault return below does not leave later commands being read as
    // chunks.
    loading_ = false;
    std::map<char, std::string>& k = command_;
    KittyImage image;
    image.Id = uint32_t(std::stoul(k['i']));
    const bool png = k['f'] == "100";
    // A PNG carries its own size, while raw pixels need it from the keys. Tested with count before
    // the [] lookups below, which would add missing keys.
    if (png == (k.count('s') || k.count('v'))) return Fault("kitty size keys where they do not belong");
    image.W = png ? 0 : std::stoi(k['s']);
    image.H = png ? 0 : std::stoi(k['v']);
    image.Z = k.count('z') ? std::stoi(k['z']) : 0;
    const int dx = k.count('X') ? std::stoi(k['X']) : 0, dy = k.count('Y') ? std::stoi(k['Y']) : 0;
    if (dx >= CellWidth || dy >= CellHeight) Fault("kitty offset outside its cell");
    // With cells 8 pixels wide, column 3 and X=5 give 3 * 8 + 5 = 29. The cursor is read now, when
    // the last chunk has arrived.
    image.X = column_ * CellWidth + dx;
    image.Y = row_ * CellHeight + dy;
    std::vector<uint8_t> bytes = Base64(data_);
    std::size_t size = std::size_t(image.W) * std::size_t(image.H) * 3;
    if (png) {
      // A PNG, of the size it says.
      png_image decoded{};
      decoded.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&decoded, bytes.data(), bytes.size())) return Fault("kitty PNG unreadable");
      // Set between the two calls: the first fills in the file's own format, the second converts
      // to the one found here. Its row stride of 0 means tightly packed rows.
      decoded.format = PNG_FORMAT_RGB;
      image.W = int(decoded.width);
      image.H = int(decoded.height);
      size = std::size_t(image.W) * std::size_t(image.H) * 3;
      image.Rgb.resize(size);
      if (!png_image_finish_read(&decoded, nullptr, image.Rgb.data(), 0, nullptr)) return Fault("kitty PNG broken");
    } else if (k['o'] == "z") {
      image.Rgb.resize(size);
      // Goes in as the room available and comes back as the bytes written, so too much data fails
      // the call and too little fails the comparison.
      uLongf length = uLongf(size);
      if (uncompress(image.Rgb.data(), &length, bytes.data(), uLong(bytes.size())) != Z_OK || length != size)
        return Fault("kitty payload does not inflate to its size");
    } else {
      if (bytes.size() != size) return Fault("kitty payload of the wrong size");
      image.Rgb = std::move(bytes);
    }
    if (image.X + image.W > Width || image.Y + image.H > Height) Fault("kitty image off the screen");
    // Reached only by images that decoded, so a broken payload leaves the counts alone.
    ++KittyTransmits;
    KittyRowsSent += image.H;
    KittyPixelsSent += image.W * image.H;
    KittySizes.emplace_back(image.W, image.H);
    // Has to come before the assignment, which replaces the old image even after the fault.
    if (kitty_.count(image.Id)) Fault("kitty image id used twice");
    kitty_[image.Id] = std::move(image);
  }

  State state_ = State::Ground, returnTo_ = State::Ground;
  char stringKind_ = 0;
  std::string params_;
  // The cursor cell, counted from 0; -1 means no known position, and no image may start there.
  int column_ = -1, row_ = -1;
  std::vector<uint32_t> sixel_;
  std::map<uint32_t, KittyImage> kitty_;
  bool loading_ = false;
  // The keys of the first chunk, kept for Place because later chunks do not repeat them.
  std::map<char, std::string> command_;
  std::string data_;
};

}  // namespace testing_support
