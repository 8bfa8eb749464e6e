// Arbitrary bytes as a terminal's answer to the start-up query, with keys
// typed among them: read whole, and cut into two reads at every place the
// first byte chooses. However it is cut, the same replies are found and
// the same bytes are left for the keys, never more than came.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/terminal/TerminalDetect.h"

namespace {

bool Same(const pc::TerminalAbilities& a, const pc::TerminalAbilities& b) {
  return a.Answered == b.Answered && a.Kitty == b.Kitty && a.Sixel == b.Sixel && a.CellWidth == b.CellWidth &&
         a.CellHeight == b.CellHeight && a.SixelRegisters == b.SixelRegisters && a.SixelMaxWidth == b.SixelMaxWidth &&
         a.SixelMaxHeight == b.SixelMaxHeight;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  pc::TerminalReplies whole;
  whole.Feed(bytes);
  whole.Finish();
  if (whole.Typed().size() > bytes.size()) std::abort();
  pc::TerminalReplies halves;
  halves.Feed(bytes.substr(0, cut));
  halves.Feed(bytes.substr(cut));
  halves.Finish();
  if (halves.Typed() != whole.Typed() || !Same(halves.Abilities(), whole.Abilities())) std::abort();
  // The way chosen from it is one of the three.
  const pc::TerminalGraphics g = pc::ChooseGraphics(pc::TerminalChoice::Auto, whole.Abilities(), cut % 2 == 0);
  if (g != pc::TerminalGraphics::Text && g != pc::TerminalGraphics::Kitty && g != pc::TerminalGraphics::Sixel)
    std::abort();
  return 0;
}
