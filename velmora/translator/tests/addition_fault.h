// A fault for the builders' failure paths: the next addition to a tree is
// refused, as one without memory is, right after the row of a given entity
// was logged (entity 0: the first addition of all). It fires once and is
// undone by clear_addition_fault (the fixtures' tear-down calls it).
#pragma once

void refuse_addition_after_row(int entity);
void clear_addition_fault();
