// The model takes further control kinds from a later layer: own attributes,
// own state per control, copied with the control, settable from panel files.
#include <fstream>

#include "cvi_model.h"
#include "cvi_test_fixture.h"
#include "temp_dir.h"

namespace {
enum { ATTR_TEST_PEN_WIDTH = 9001 };

// Per-control state, held through the control's extension pointer; width begins at 1, the smallest
// value the set hook accepts.
struct Pen : cvi::CtrlExtension {
  int width = 1;
  int drawn = 0;
  // Copies the whole Pen through its copy constructor, so a duplicate owns a separate object.
  std::unique_ptr<cvi::CtrlExtension> clone() const override { return std::make_unique<Pen>(*this); }
};

void created(cvi::Ctrl &c) { c.extension = std::make_unique<Pen>(); }

// Returns false for any other attribute and leaves out untouched. The unchecked cast relies on
// created having put a Pen into the control.
bool get(const cvi::Ctrl &c, int attribute, cvi::Value *out) {
  if (attribute != ATTR_TEST_PEN_WIDTH) return false;
  *out = cvi::Value::ofInt(static_cast<Pen *>(c.extension.get())->width);
  return true;
}

// Returns 1 for an attribute that is not its own, 0 once the width is stored, and an error for a
// non-integer or a value below 1, with the old width kept.
int set(cvi::Ctrl &c, int attribute, const cvi::Value &v) {
  if (attribute != ATTR_TEST_PEN_WIDTH) return 1;
  if (v.kind != cvi::Value::Int || v.i < 1) return UIEInvalidAttributeValue;
  static_cast<Pen *>(c.extension.get())->width = static_cast<int>(v.i);
  return 0;
}
}  // namespace

TEST_F(UiTest, LaterLayersAddControlStateAndAttributes) {
  static const cvi::AttrInfo extra[] = {{ATTR_TEST_PEN_WIDTH, "ATTR_TEST_PEN_WIDTH", cvi::Value::Int}};
  cvi::register_attributes(extra, 1);
  const cvi::StyleHooks *builtin = cvi::style_hooks(CTRL_CANVAS);
  // Copied by value before the canvas hooks are replaced, so that the last line can put them back;
  // a null result becomes empty hooks.
  cvi::StyleHooks saved = builtin ? *builtin : cvi::StyleHooks();
  cvi::StyleHooks hooks;
  hooks.get = get;
  hooks.set = set;
  hooks.created = created;
  cvi::register_style_hooks(CTRL_CANVAS, hooks);

  TempDir dir;
  std::ofstream(dir.file("canvas.uir")) << "[Panel 1]\n[Panel 1 Control 2]\nType = Canvas\nAttr.ATTR_TEST_PEN_WIDTH = 3\n";
  int p = LoadPanel(0, dir.file("canvas.uir").c_str(), 1);
  ASSERT_GT(p, 0);
  int width = 0;
  EXPECT_EQ(GetCtrlAttribute(p, 2, ATTR_TEST_PEN_WIDTH, &width), 0);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(SetCtrlAttribute(p, 2, ATTR_TEST_PEN_WIDTH, 0), UIEInvalidAttributeValue);
  int dup = DuplicateCtrl(p, 2, p, nullptr, -1, -1);
  // Changed only after duplicating: state shared between the two would make the copy read 5
  // instead of 3.
  SetCtrlAttribute(p, 2, ATTR_TEST_PEN_WIDTH, 5);
  GetCtrlAttribute(p, dup, ATTR_TEST_PEN_WIDTH, &width);
  EXPECT_EQ(width, 3);  // the copy has its own state
  EXPECT_EQ(SetCtrlAttribute(p, 2, ATTR_DIMMED, 1), 0);  // the common attributes still apply
  // width still holds 3 here, so reading 0 below shows that the call wrote it.
  int other = NewCtrl(p, CTRL_STRING, "", 0, 0);
  EXPECT_EQ(GetCtrlAttribute(p, other, ATTR_TEST_PEN_WIDTH, &width), 0);  // known, with a neutral default
  EXPECT_EQ(width, 0);
  cvi::register_style_hooks(CTRL_CANVAS, saved);
}
