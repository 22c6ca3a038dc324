#pragma once
// Where a test finds the files of the tree it was built from. Test objects
// name their data, programs and scripts only relative to the source or the
// build folder, and this one unit holds the two absolute roots: objects
// compiled in one clone are then the same in every other one, so a compiler
// cache shares them. The path macros of the tests (PQ_CORPUS_DIR,
// CV2APP_PATH, ...) expand to these calls; the build writes them.

#ifdef __cplusplus
extern "C" {
#endif

// The absolute path of `relative` below the source tree ("" for the root).
// The text stays valid for the life of the process.
const char *pq_source_path(const char *relative);

// The same below the build tree (programs, generated files).
const char *pq_binary_path(const char *relative);

// `directory` followed by `tail` ("/file.uir"): what `DIR "/file.uir"` was
// while the macros were literals, kept for the life of the process like them.
const char *pq_joined_path(const char *directory, const char *tail);

#ifdef __cplusplus
}
#endif
