// The entity rows a builder logs, recorded in place of the entity-table
// writer, with a fault that a logged row can arm: the next element of the
// given name is then refused, as when memory runs out.
#pragma once

#include <string>
#include <vector>

struct LoggedRow {
  std::string tag;
  int number, count;
  std::string type;
  int flags;
  std::string value, name;
};

class RowRecorder {
 public:
  RowRecorder();  // records from now on, nothing armed
  ~RowRecorder();  // the writer and the tree as they were
  RowRecorder(const RowRecorder &) = delete;
  RowRecorder &operator=(const RowRecorder &) = delete;

  // After the row of that entity is logged, the next element of that name
  // is refused.
  void fail_after_row(int entity, const char *element);
  const std::vector<LoggedRow> &rows() const;
  std::vector<std::string> names() const;
  void clear();
};
