// A docked tool bar wider than its row continues on further rows below it,
// so that every button shows at its full size without a scroll bar.
#pragma once

enum { kToolbarRowHeight = 30, kToolbarRowPitch = 28 };

// Lays the bar's shown controls out in rows no wider than width, in the
// order of their places in the panel file, keeping their spacing within a
// row; returns the bar's height for that (one row: kToolbarRowHeight).
// With apply false only the height is computed.
int ToolbarRows_Fit(int panel, int width, bool apply);
