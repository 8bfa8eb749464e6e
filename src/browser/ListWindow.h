// The 19-row list window on the main screen and its movements.
#pragma once

void DrawListWindow();
void MoveUp();
void MoveDown();
void PageUp();
void PageDown();
void MoveHome();
void MoveEnd();
