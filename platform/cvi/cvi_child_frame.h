// What a person sees of a child panel inside its parent: the frame and title
// bar around its client area, the close box on the title bar, and whether a
// box of it shows or lies under another panel. The renderer draws the frame
// from it and the display's mouse takes the title bar and the close box
// where they are drawn.
#pragma once

namespace cvi {

struct Panel;

struct ChildFrame {
  // The outer box, in the parent's client pixels (its content, before the
  // parent's scroll offsets).
  int top = 0, left = 0, height = 0, width = 0;
  int titleHeight = 0;  // the title bar lies above the client area, as wide as it
  bool closeBox = false;
  int closeTop = 0, closeLeft = 0, closeSize = 0;
};

ChildFrame child_frame(const Panel &child);

enum ChildFramePart { kFrameOutside, kFrameClient, kFrameBorder, kFrameTitle, kFrameClose };
// The part a point of the parent's client pixels lies on.
ChildFramePart child_frame_part(const Panel &child, int y, int x);

// Whether part of a box of a visible child panel (its client pixels) is
// hidden from a person: outside what its parents show, or under a panel
// (with its frame) that is drawn over it.
bool child_box_hidden(const Panel &child, int top, int left, int height, int width);

// Where a child panel may be moved to by its title bar: its outer box kept
// inside what its parent shows of its client area (the top-left corner
// first, when it is larger).
void child_move_limits(const Panel &child, int *top, int *left);

}  // namespace cvi
