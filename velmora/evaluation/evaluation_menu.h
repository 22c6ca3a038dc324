// The evaluation menus of the main menu bar before an evaluation or online
// panel opens: every item's text from message section 4, the wording of the
// measuring-system items and the items dimmed for the measuring system of
// the definition loaded last (messystemflag).
#pragma once

// Always 0; items the menu bar lacks are passed over.
int MenuMessungVorbereiten(void);
