#include "platform/vga/VgaAdapter.h"

#include <algorithm>
#include <cstring>

namespace pc {

void VgaAdapter::WritePort(uint16_t port, uint8_t value) {
  switch (port) {
    case AttributeIndexData: attr.Write(value); break;
    case MiscOutputWrite: misc_ = value; break;
    case SequencerIndex: seq.WriteIndex(value); break;
    case SequencerData: seq.WriteData(value); break;
    case DacPixelMask: dac.SetPixelMask(value); break;
    case DacReadIndex: dac.WriteReadIndex(value); break;
    case DacWriteIndex: dac.WriteWriteIndex(value); break;
    case DacData: dac.WriteData(value); break;
    case GraphicsIndex: gc.WriteIndex(value); break;
    case GraphicsData: gc.WriteData(value); break;
    // The CRTC answers at both the colour and the mono addresses, so that a
    // program never loses the retrace flag to the I/O address select bit.
    case CrtcIndex:
    case MonoCrtcIndex: crtc.WriteIndex(value); break;
    case CrtcData:
    case MonoCrtcData: crtc.WriteData(value); break;
    case InputStatus1:
    case MonoInputStatus1: featureControl_ = value; break;
    default: break;
  }
}

uint8_t VgaAdapter::ReadPort(uint16_t port, int64_t now) {
  switch (port) {
    case AttributeIndexData: return attr.ReadIndex();
    case AttributeRead: return attr.ReadData();
    case MiscOutputWrite: return 0x10;  // input status 0: switch sense
    case SequencerIndex: return seq.ReadIndex();
    case SequencerData: return seq.ReadData();
    case DacPixelMask: return dac.PixelMask();
    case DacReadIndex: return dac.State();
    case DacWriteIndex: return dac.ReadWriteIndex();
    case DacData: return dac.ReadData();
    case FeatureControlRead: return featureControl_;
    case MiscOutputRead: return misc_;
    case GraphicsIndex: return gc.ReadIndex();
    case GraphicsData: return gc.ReadData();
    case CrtcIndex:
    case MonoCrtcIndex: return crtc.ReadIndex();
    case CrtcData:
    case MonoCrtcData: return crtc.ReadData();
    case InputStatus1:
    case MonoInputStatus1: {
      // Reading input status 1 puts the attribute flip-flop in the index state.
      attr.ResetFlipFlop();
      // Bit 3 vertical retrace; bit 0 display disabled, here during the
      // vertical retrace only (the horizontal blanking is not modelled).
      return InVerticalRetrace(now) ? 0x09 : 0x00;
    }
    default: return 0xFF;
  }
}

void VgaAdapter::ResetFrameClock(int64_t now) {
  frames_ = 0;
  retraceStart_ = retraceEnd_ = -1;
  const FrameTiming t = Timing();
  // The picture starts at line 0: the first retrace comes at its start line.
  const int startLine = std::min(crtc.VerticalRetraceStartLine(), t.LinesPerFrame - 1);
  nextRetrace_ = now + std::max<int64_t>(1, int64_t(startLine * t.LineNs));
  latchedStart_ = crtc.StartAddress();
}

int64_t VgaAdapter::NextEvent(int64_t now) const {
  if (retraceEnd_ > now && retraceEnd_ < nextRetrace_) return retraceEnd_;
  return nextRetrace_;
}

bool VgaAdapter::Advance(int64_t now) {
  if (now < nextRetrace_) return false;
  // Each frame takes the timing in force when its retrace begins.
  const FrameTiming t = Timing();
  retraceStart_ = nextRetrace_;
  retraceEnd_ = retraceStart_ + t.RetraceNs;
  nextRetrace_ = retraceStart_ + t.FrameNs;
  if (nextRetrace_ <= now) {
    // Far behind (a real clock that resynchronised): keep the phase, skip frames.
    nextRetrace_ = now + t.FrameNs;
  }
  ++frames_;
  LatchStartAddress();
  return true;
}

int64_t VgaAdapter::ShownAt(uint64_t frame) const {
  const FrameTiming t = Timing();
  const int64_t later = frame > frames_ + 1 ? int64_t(frame - frames_ - 1) : 0;
  return nextRetrace_ + later * t.FrameNs + t.RetraceNs;
}

uint64_t VgaAdapter::NextPhaseChange() const {
  if (GraphicsShown()) return NoPhaseChange;
  const DisplayState d = Display();
  // The cursor shows every other 8 frames and blinking cells change every
  // 16 (the phases Display() derives from the frame count).
  uint64_t next = NoPhaseChange;
  const uint8_t start = crtc.Get(VgaCrtc::CursorStart);
  const int position = int(crtc.CursorLocation()) - int(latchedStart_);
  const bool cursorShape = !(start & 0x20) && d.CursorStart <= d.CursorEnd && d.CursorStart < d.CharHeight;
  if (cursorShape && position >= 0 && position < d.Columns * d.Rows) next = ((frames_ >> 3) + 1) << 3;
  if (d.BlinkEnabled) {
    const int bytes = d.Columns * d.Rows * 2;
    for (int i = 1; i < bytes; i += 2) {
      if (d.TextCells[i] & 0x80) {
        next = std::min(next, ((frames_ >> 4) + 1) << 4);
        break;
      }
    }
  }
  return next;
}

const uint8_t* VgaAdapter::FontFor(int map, int charHeight) const {
  // The low map keeps cache 0; a second map shown beside it, cache 1.
  FontCache& cache = fontCaches_[map == seq.FontMapLow() ? 0 : 1];
  if (cache.Version != memory.FontVersion() || cache.Height != charHeight || cache.Map != map) {
    cache.Glyphs.assign(size_t(256 * charHeight), 0);
    const int rows = std::min(charHeight, VgaMemory::GlyphBytes);
    const uint8_t* glyphs = memory.FontMemory(map);
    for (int c = 0; c < 256; ++c) {
      std::memcpy(&cache.Glyphs[size_t(c * charHeight)], &glyphs[c * VgaMemory::GlyphBytes], size_t(rows));
    }
    cache.Version = memory.FontVersion();
    cache.Height = charHeight;
    cache.Map = map;
  }
  return cache.Glyphs.data();
}

DisplayState VgaAdapter::Display() const {
  DisplayState d;
  d.Graphics = GraphicsShown();
  d.Dac = dac.Data();
  for (int i = 0; i < 16; ++i) d.AttributePalette[i] = attr.Get(uint8_t(i));
  d.RefreshHz = Timing().RefreshHz;
  d.FrameNumber = frames_;

  const int scanLinesPerRow = crtc.CharacterHeight() * (crtc.DoubleScan() ? 2 : 1);
  const int displayLines = crtc.VerticalDisplayLines();

  if (!d.Graphics) {
    d.CharHeight = crtc.CharacterHeight();
    d.CharWidth = seq.DotsPerChar();
    d.Columns = std::clamp(crtc.HorizontalDisplayChars(), 1, 132);
    // Short letters make many rows, but no more than the text memory holds.
    d.Rows = std::clamp(displayLines / scanLinesPerRow, 1, std::max(1, VgaMemory::TextBytes / (2 * d.Columns)));
    // Text addresses count in words: a cell is two bytes. A line is the
    // offset register's pairs of cells, the screen's own width unless a
    // program lays out a longer line and pans over it.
    const int cells = d.Columns * d.Rows;
    const int pitch = crtc.Get(VgaCrtc::Offset) * 2;
    // 9-dot cells: 8 shows the first dot, 0-7 hide 1-8 dots; 8-dot: 0-7 hide 0-7.
    const int pan = attr.Panning();
    d.TextPanning = d.CharWidth == 9 ? (pan < 8 ? pan + 1 : 0) : pan & 7;
    if (pitch == d.Columns && d.TextPanning == 0) {
      int offset = (latchedStart_ * 2) & (VgaMemory::TextBytes - 1);
      if (offset + cells * 2 > VgaMemory::TextBytes) offset = std::max(0, VgaMemory::TextBytes - cells * 2);
      d.TextCells = MappedText() + offset;
    } else {
      // Row by row, the addresses wrapping in the text window as the
      // address counter does.
      const uint8_t* text = MappedText();
      const auto gather = [&](std::vector<uint8_t>& into, int width) {
        into.resize(std::size_t(width) * std::size_t(d.Rows) * 2);
        for (int row = 0; row < d.Rows; ++row)
          for (int column = 0; column < width; ++column) {
            const int at = ((latchedStart_ + row * pitch + column) * 2) & (VgaMemory::TextBytes - 1);
            uint8_t* out = &into[(std::size_t(row) * std::size_t(width) + std::size_t(column)) * 2];
            out[0] = text[at];
            out[1] = text[at + 1];
          }
      };
      gather(textShown_, d.Columns);
      d.TextCells = textShown_.data();
      if (d.TextPanning != 0) {
        gather(textPanned_, d.Columns + 1);
        d.PannedCells = textPanned_.data();
      }
    }
    d.Font = FontFor(seq.FontMapLow(), d.CharHeight);
    // Two maps: attribute bit 3 picks the glyphs of the second one.
    d.FontHigh = seq.FontMapHigh() == seq.FontMapLow() ? nullptr : FontFor(seq.FontMapHigh(), d.CharHeight);
    d.LineGraphics = attr.LineGraphics();
    d.BlinkEnabled = attr.Blink();
    d.BlinkPhaseOn = ((frames_ >> 4) & 1) == 0;

    const uint8_t start = crtc.Get(VgaCrtc::CursorStart);
    const uint8_t end = crtc.Get(VgaCrtc::CursorEnd);
    d.CursorStart = start & 0x1F;
    d.CursorEnd = end & 0x1F;
    const int position = int(crtc.CursorLocation()) - int(latchedStart_);
    const int linePitch = pitch > 0 ? pitch : d.Columns;
    const bool onScreen = position >= 0 && position < linePitch * d.Rows && position % linePitch < d.Columns;
    // Bit 5 of the start register turns the cursor off; a start below the
    // end line or below the cell shows nothing either.
    const bool shapeShown = !(start & 0x20) && d.CursorStart <= d.CursorEnd && d.CursorStart < d.CharHeight;
    if (onScreen) {
      d.CursorColumn = position % linePitch;
      d.CursorRow = position / linePitch;
    }
    d.CursorVisible = onScreen && shapeShown && ((frames_ >> 3) & 1) == 0;
    return d;
  }

  for (int p = 0; p < 4; ++p) d.Planes[p] = memory.Plane(p);
  const int dots = crtc.HorizontalDisplayChars() * 8;
  d.Width = attr.EightBitColour() ? dots / 2 : dots;
  // Height counts the lines on the monitor: a doubled memory line counts twice.
  d.DoubleLines = scanLinesPerRow >= 2;
  d.Height = std::max(1, displayLines / scanLinesPerRow) * (d.DoubleLines ? 2 : 1);
  // Memory addresses step by the addressing mode; in chain-4 the planes hold
  // every fourth byte, so the plane offsets are a quarter of the CPU's.
  const int multiplier = crtc.AddressMultiplier();
  const int divisor = seq.Chain4() ? 4 : 1;
  d.PitchBytes = crtc.Get(VgaCrtc::Offset) * 2 * multiplier / divisor;
  d.StartAddress = uint16_t(latchedStart_ * multiplier / divisor);
  d.Panning = attr.EightBitColour() ? (attr.Panning() & 0x07) / 2 : (attr.Panning() & 0x07);
  return d;
}

}  // namespace pc
