#include "stream/ByteSource.h"

void ByteSource::Load() {
  blockStart_ = reader_.Consumed - reader_.BlockPosition;
  const int32_t inBlock = reader_.FileSize - blockStart_;
  position_ = reader_.Buffer + reader_.BlockPosition;
  end_ = reader_.Buffer + (inBlock < BlockSize ? inBlock : BlockSize);
  pastEnd_ = reader_.PastEnd;
}

void ByteSource::Store() {
  reader_.BlockPosition = uint16_t(position_ - reader_.Buffer);
  reader_.Consumed = Consumed();
  reader_.PastEnd = pastEnd_;
}

// A full block ends where the next one starts (it may hold no byte, when the
// file's size is a multiple of the block); a shorter one is the file's last.
void ByteSource::EndOfBlock() {
  if (end_ != reader_.Buffer + BlockSize) return;
  Store();
  RefillBlock(reader_);
  Load();
}

uint8_t ByteSource::PastTheEnd() {
  pastEnd_ = true;
  return PastEndByte;
}
