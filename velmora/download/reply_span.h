#pragma once
// A text range of a recorder's reply and the search that never leaves it:
// a record list is searched tag by tag inside one record, and a tag the
// range's end cuts is not found.
#include <cstddef>

struct ReplySpan {
  const char *begin, *end;
};

// The first occurrence of what inside span; nullptr when there is none.
const char *find_in_span(ReplySpan span, const char *what);
