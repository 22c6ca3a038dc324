// The element tree of the command sets and its text output. A tree is built
// from a root (kxp_form_init), children and attributes hang on it in the
// order they are written, and the whole tree is freed through any of its
// nodes (kxp_form_free_all). Texts are the program's Windows-1252 texts; the
// output is the UTF-8 document the recorder reads, texts escaped.
#pragma once

#include "kxp.h"

// A root (no parent); null without a name or memory. text may be null (an
// element without text) or empty (an element written as a tag pair).
kxp_form_node *kxp_form_init(const char *name, const char *text);
kxp_form_node *kxp_form_get_root(kxp_form_node *node);
// Frees the node and all it owns; only for a root or an unlinked node.
void kxp_form_free(kxp_form_node *node);
void kxp_form_free_all(kxp_form_node *node);
// Asked before every addition to a tree (a child or an attribute) when set:
// an addition it refuses fails as one without memory does. For tests that
// make the k-th addition fail.
extern bool (*g_kxp_form_may_add)(void);

// The new child count, which is also the new child's 1-based position; 0
// when it cannot be added (the tree stays as it was).
int kxp_form_add_child(kxp_form_node *node, const char *name, const char *text);
// The new attribute count; 0 without node, name or value, for an empty name,
// or for a value holding both quote characters. The value is stored between
// double quotes, or single quotes when it holds a double quote.
int kxp_form_add_attribute(kxp_form_node *node, const char *name, const char *value);
// Writes the element at the depth (2 blanks each) into room bytes; the
// position of the terminating zero, null when it does not fit.
char *kxp_form_output_element(const kxp_form_node *node, char *buffer, int room, int depth);
// Writes the whole tree of the node's root, with "<?xml version="1.0"?>"
// first when asked; the text length plus 1, 0 when it does not fit into size
// bytes. Callers send the result minus 1 bytes.
int kxp_form_output_all(const kxp_form_node *node, char *buffer, int size, int with_declaration);
