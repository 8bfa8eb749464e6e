/*
 * Ties the graphics viewer's picture to the general row list.
 */
#include "gfxview/CellRows.h"

void CreateCellRows(CellRowList& list) { list.Create(CellWindowRows); }

CellRow* AppendCellRow(CellRowList& list) { return list.Append(); }

void FreeCellRows(CellRowList& list) { list.Free(); }
