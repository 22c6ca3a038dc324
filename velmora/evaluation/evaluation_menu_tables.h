// The item tables of the evaluation menus (message numbers of section 4).
#pragma once

// Items taking the messages first, first + 1, ... in their order.
struct MenuTextRun {
  int firstMessage;
  const int *items;
  int count;
  bool feederMeasurement;  // the feeder menus, which some program types remove
};
// An item worded by measuring system: message for 0, 2, 4 / for 1, 3.
struct MenuSystemText {
  int item, message024, message13;
};
struct MenuSystemDim {
  int item;
  int dimmedFor13;  // 1: dimmed for systems 1 and 3; 0: dimmed for 0, 2 and 4
};

const MenuTextRun *EvaluationMenu_TextRuns(int *count);
const MenuSystemText *EvaluationMenu_SystemTexts(int *count);
const MenuSystemDim *EvaluationMenu_SystemDims(int *count);
