/* XML query library: parses an XML text held in memory and answers XPath
 * queries with trees of plain records. A result tree belongs to the caller
 * until it is given back with kxp_free_dom_node; its texts stay valid until
 * then, whatever happens to the parser it came from. */
#ifndef KXP_H
#define KXP_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  define KXP_CALL __stdcall
#  if defined(KXP_BUILDING)
#    define KXP_API __declspec(dllexport)
#  else
#    define KXP_API __declspec(dllimport)
#  endif
#else
#  define KXP_CALL
#  define KXP_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One attribute of a result node: both texts without quote characters. */
typedef struct kxp_dom_attribute {
    const char *name;
    const char *value;
} kxp_dom_attribute;

/* One node of a result tree. The root has an empty name and text and one
 * child per node the query selected; below it, element children only.
 * Arrays are null when their count is 0. owner is the library's node object
 * the record mirrors (the root's owns the whole tree). */
typedef struct kxp_dom_node {
    const char *name;
    const char *text;
    kxp_dom_attribute *attributes;
    struct kxp_dom_node **children;
    struct kxp_dom_node *parent;
    int32_t attribute_count;
    int32_t child_count;
    void *owner;
} kxp_dom_node;

/* The PC program's element-tree node of the command sets it builds. It has
 * the fields of kxp_dom_node in the same order, so that one writer prints
 * both; its texts are copies it owns (attribute values with their quotes). */
typedef struct kxp_form_attribute {
    char *name;
    char *value;
} kxp_form_attribute;

typedef struct kxp_form_node {
    char *name;
    char *text;
    kxp_form_attribute *attributes;
    struct kxp_form_node **children;
    struct kxp_form_node *parent;
    int32_t attribute_count;
    int32_t child_count;
    void *owner;
} kxp_form_node;

/* A parser holding at most one document; opaque to the caller. */
typedef struct kxp_parser *kxp_handle;

/* A new parser without document; null when it cannot be created. */
KXP_API kxp_handle KXP_CALL kxp_initialize(void);

/* Deletes the parser and its document; a null handle is ignored. Results
 * taken from it stay valid. Returns 1. */
KXP_API int KXP_CALL kxp_release(kxp_handle handle);

/* Replaces the parser's document by the length bytes at text (no terminating
 * zero is needed or read). 1 when they are a well-formed document without
 * document type declaration, else 0 and the parser has no document. */
KXP_API int KXP_CALL kxp_parse_buffer(kxp_handle handle, const char *text, int length);

/* Evaluates an XPath expression on the parser's document. Never null save
 * when memory runs out; the root has no children when nothing was found, the
 * expression failed, its value is not a node set or there is no document. */
KXP_API kxp_dom_node *KXP_CALL kxp_xpath_value(kxp_handle handle, const char *expression);

/* Frees a result tree given its root; a null root is ignored. */
KXP_API void KXP_CALL kxp_free_dom_node(kxp_dom_node *root);

#ifdef __cplusplus
}
#endif

/* The PC program reads the records directly and prints result nodes as
 * form nodes: keep both layouts equal and free of padding. */
#ifdef __cplusplus
#  define KXP_STATIC_ASSERT(condition, text) static_assert(condition, text)
#else
#  define KXP_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif
KXP_STATIC_ASSERT(sizeof(kxp_dom_node) == 6 * sizeof(void *) + 2 * sizeof(int32_t),
                  "kxp_dom_node has padding");
KXP_STATIC_ASSERT(sizeof(kxp_dom_node) == sizeof(kxp_form_node),
                  "result and form nodes differ in size");
KXP_STATIC_ASSERT(offsetof(kxp_dom_node, attribute_count) == offsetof(kxp_form_node, attribute_count)
                      && offsetof(kxp_dom_node, child_count) == offsetof(kxp_form_node, child_count)
                      && offsetof(kxp_dom_node, owner) == offsetof(kxp_form_node, owner),
                  "result and form nodes differ in layout");
KXP_STATIC_ASSERT(sizeof(kxp_dom_attribute) == sizeof(kxp_form_attribute),
                  "result and form attributes differ in size");
#undef KXP_STATIC_ASSERT

#endif
