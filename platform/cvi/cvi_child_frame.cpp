// A child panel's frame, title bar and close box, and what of it shows.
// The close box shows where something answers it: a close control or a
// panel callback, and the panel's close item visible.
#include "cvi_child_frame.h"

#include <algorithm>

#include "cvi_model.h"
#include "cvi_scroll_bar.h"

namespace cvi {

namespace {

int attr(const Panel &p, int attribute) {
  Value v;
  panel_attr_get(p, attribute, &v);
  return static_cast<int>(v.asInt());
}

struct Box {
  int top, left, bottom, right;
  bool meets(const Box &o) const { return top < o.bottom && o.top < bottom && left < o.right && o.left < right; }
  bool inside(const Box &o) const { return top >= o.top && left >= o.left && bottom <= o.bottom && right <= o.right; }
};

Box outer_box(const Panel &p) {
  const ChildFrame f = child_frame(p);
  return Box{f.top, f.left, f.top + f.height, f.left + f.width};
}

// What a panel shows of its client area, in its content pixels.
Box shown_area(const Panel &p) {
  const PanelScrollBars bars = panel_scroll_bars(p);
  const int v = attr(p, ATTR_VSCROLL_OFFSET), h = attr(p, ATTR_HSCROLL_OFFSET);
  return Box{v, h, v + bars.visibleHeight, h + bars.visibleWidth};
}

}  // namespace

ChildFrame child_frame(const Panel &child) {
  ChildFrame f;
  const int frame = attr(child, ATTR_FRAME_THICKNESS);
  f.titleHeight = attr(child, ATTR_TITLEBAR_VISIBLE) ? attr(child, ATTR_TITLEBAR_THICKNESS) : 0;
  const int top = attr(child, ATTR_TOP), left = attr(child, ATTR_LEFT);
  f.top = top - f.titleHeight - frame;
  f.left = left - frame;
  f.height = std::max(0, attr(child, ATTR_HEIGHT)) + f.titleHeight + 2 * frame;
  f.width = std::max(0, attr(child, ATTR_WIDTH)) + 2 * frame;
  const bool answered = attr(child, ATTR_CLOSE_CTRL) != 0 || child.callback != nullptr;
  f.closeBox = f.titleHeight >= 8 && attr(child, ATTR_CLOSE_ITEM_VISIBLE) && answered;
  if (f.closeBox) {
    f.closeSize = f.titleHeight - 6;
    f.closeTop = top - f.titleHeight + 3;
    f.closeLeft = left + attr(child, ATTR_WIDTH) - f.closeSize - 3;
  }
  return f;
}

ChildFramePart child_frame_part(const Panel &child, int y, int x) {
  const ChildFrame f = child_frame(child);
  const int top = attr(child, ATTR_TOP), left = attr(child, ATTR_LEFT);
  if (y < f.top || y >= f.top + f.height || x < f.left || x >= f.left + f.width) return kFrameOutside;
  if (y >= top && y < top + attr(child, ATTR_HEIGHT) && x >= left && x < left + attr(child, ATTR_WIDTH)) return kFrameClient;
  if (f.closeBox && y >= f.closeTop && y < f.closeTop + f.closeSize && x >= f.closeLeft && x < f.closeLeft + f.closeSize)
    return kFrameClose;
  if (y >= top - f.titleHeight && y < top && x >= left && x < left + attr(child, ATTR_WIDTH)) return kFrameTitle;
  return kFrameBorder;
}

bool child_box_hidden(const Panel &child, int top, int left, int height, int width) {
  // The box in the parent's content pixels, then level by level outwards.
  Box box{top + attr(child, ATTR_TOP), left + attr(child, ATTR_LEFT), 0, 0};
  box.bottom = box.top + height;
  box.right = box.left + width;
  for (const Panel *p = &child; p->parent;) {
    const Panel *parent = find_panel(p->parent);
    if (!parent || !p->visible) return true;
    if (!box.inside(shown_area(*parent))) return true;
    for (int handle : parent->children) {
      const Panel *other = find_panel(handle);
      if (other && other != p && other->visible && other->zOrder > p->zOrder && outer_box(*other).meets(box)) return true;
    }
    // One level out: the parent's client pixels in its own parent's.
    const int dy = attr(*parent, ATTR_TOP) - attr(*parent, ATTR_VSCROLL_OFFSET);
    const int dx = attr(*parent, ATTR_LEFT) - attr(*parent, ATTR_HSCROLL_OFFSET);
    box = Box{box.top + dy, box.left + dx, box.bottom + dy, box.right + dx};
    p = parent;
  }
  return false;
}

void child_move_limits(const Panel &child, int *top, int *left) {
  const Panel *parent = find_panel(child.parent);
  if (!parent) return;
  const Box area = shown_area(*parent);
  const ChildFrame f = child_frame(child);
  // Client place minus outer box: what the frame and title bar add before it.
  const int above = attr(child, ATTR_TOP) - f.top, before = attr(child, ATTR_LEFT) - f.left;
  *top = std::max(std::min(*top, area.bottom - f.height + above), area.top + above);
  *left = std::max(std::min(*left, area.right - f.width + before), area.left + before);
}

}  // namespace cvi
