#include "screen/FileWidth.h"

#include "screen/Sauce.h"

int GivenColumns = 0;

int SauceColumns(const SauceRecord& sauce) {
  switch (sauce.DataType) {
    case SauceDataBinaryText:
      // The file type is half the width; writers that leave it 0 put the
      // width in TInfo1.
      return sauce.FileType != 0 ? sauce.FileType * 2 : sauce.TInfo1;
    case SauceDataCharacter:
      // Many writers put 80, or 0, in TInfo1 of any file; only a wider one
      // changes where its lines end.
      return sauce.TInfo1 > NarrowColumns ? sauce.TInfo1 : 0;
    default:
      return 0;
  }
}

PictureWidth WidthOfPicture(int formatColumns, const SauceRecord* sauce, int given, int fallback) {
  int columns = formatColumns;
  if (columns == NoFormatColumns && sauce != nullptr && SauceColumns(*sauce) != 0) columns = SauceColumns(*sauce);
  if (columns == NoFormatColumns && given > 0) columns = given;
  if (columns == NoFormatColumns) columns = fallback;
  if (columns < 0) columns = 0;
  PictureWidth w;
  w.Columns = columns;
  w.Cut = columns > MaxViewColumns;
  w.ViewColumns = w.Cut ? MaxViewColumns : columns;
  return w;
}

PictureWidth TextWidthOf(const SauceRecord* sauce) {
  return WidthOfPicture(NoFormatColumns, sauce, GivenColumns, NarrowColumns);
}

PictureWidth TextFileWidth(std::string_view dosName) {
  SauceRecord sauce;
  const bool has = ReadSauce(dosName, sauce);
  return TextWidthOf(has ? &sauce : nullptr);
}
