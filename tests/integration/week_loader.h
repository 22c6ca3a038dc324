// Puts a downloaded measurement back into cv2app's data database as the
// recorder would have stored it, so that the program's transfer downloads
// the same files again: each collection's records become the samples of
// their entities (value, stamp, status) with the index rows of the
// time-line entity, and the CUT events of the recorder's own reply become
// event rows. With the recorder's file storage the samples go to its data
// files instead, through cv2app's own storage chain. For the tests and benchmarks that need a long recording
// without recording it; cv2app must be down while it runs.
#pragma once

#include <string>

namespace week_loader {

// The file types loaded: data file, index file and the collection kind of
// the program's rebuild.
struct KeptType {
  const char *data, *index;
  int kind;
};
extern const KeptType kKeptTypes[4];

struct Stored {
  long long values = 0;  // sample rows
  long long groups = 0;  // index rows
  long long events = 0;  // event rows
  std::string error;     // empty when everything was stored
};

// Unpacks the kept week ("en50160_week.tar.xz" of the corpus) into folder;
// empty, or what failed.
std::string unpack_kept_week(const std::string &folder);

// Replaces the samples, index rows and events of measurement name/version
// in the data database with those of the kept files "<kept>/<short_name>.*"
// and "<kept>/cut_reply.xml". The program's reconstruction settings must be
// readable (its appendix file in the current folder): the record layout is
// the one the transfer rebuilds. files names the file storage's directory
// when cv2app keeps its samples there; empty for sample rows.
Stored store_week(const std::string &database, const std::string &kept, const std::string &short_name,
                  const std::string &name, int version, const std::string &files = "");

// The nanoseconds whose first-generation fraction is the given one (the
// conversion is one to one on the fractions it makes); -1 when none is.
long long fraction_to_nanoseconds(unsigned fraction);

}  // namespace week_loader
