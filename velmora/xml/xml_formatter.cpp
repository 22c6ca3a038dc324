// The element tree and its writer. Every length the writer checks is that of
// the text it writes (escaped and converted), so it never writes past its room.
#include "xml_formatter.h"

#include <cstdlib>
#include <cstring>

#include "xml_text.h"

namespace {

// The arrays start with this many slots and then grow by one per add: the 17th child asks for 17
// slots, the 18th for 18.
enum { kFirstChildren = 16, kFirstAttributes = 8 };

char *copy_text(const char *text) {
  size_t n = std::strlen(text) + 1;
  char *copy = static_cast<char *>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Without an output xml_render_text only measures; the writer makes the same call with an output,
// so both lengths agree.
long long text_length(const char *text) { return text ? static_cast<long long>(xml_render_text(text, kXmlElementText, 0, nullptr)) : 0; }

// An attribute value is stored with its quotes; what is written between them.
long long value_length(const char *stored) {
  // An added value has at least its two quotes, so an empty one measures 2. Keep this in step with
  // write_value, or the room check would cover a different number of bytes than is written.
  size_t n = std::strlen(stored);
  if (n < 2) return static_cast<long long>(n);
  std::string inner(stored + 1, n - 2);
  return 2 + static_cast<long long>(xml_render_text(inner.c_str(), kXmlAttributeValue, stored[0], nullptr));
}

char *write_value(char *out, const char *stored) {
  size_t n = std::strlen(stored);
  if (n < 2) {
    std::memcpy(out, stored, n);
    return out + n;
  }
  std::string inner(stored + 1, n - 2);
  *out++ = stored[0];
  out += xml_render_text(inner.c_str(), kXmlAttributeValue, stored[0], out);
  *out++ = stored[0];
  return out;
}

char *blanks(char *out, int count) {
  std::memset(out, ' ', static_cast<size_t>(count));
  return out + count;
}

char *write_bytes(char *out, const char *text) {
  size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

}  // namespace

// When set, this is asked before a child or an attribute is added, and false refuses the add. Null
// means no such check.
bool (*g_kxp_form_may_add)(void) = nullptr;

// Null text and empty text are kept apart, since the writer gives "<r/>" for the first and
// "<r></r>" for the second. calloc leaves the parent and the arrays null and the counts zero,
// which the add functions rely on.
kxp_form_node *kxp_form_init(const char *name, const char *text) {
  if (!name) return nullptr;
  kxp_form_node *node = static_cast<kxp_form_node *>(std::calloc(1, sizeof(kxp_form_node)));
  if (!node) return nullptr;
  node->name = copy_text(name);
  node->text = text ? copy_text(text) : nullptr;
  if (!node->name || (text && !node->text)) {
    std::free(node->name);
    std::free(node->text);
    std::free(node);
    return nullptr;
  }
  return node;
}

kxp_form_node *kxp_form_get_root(kxp_form_node *node) {
  while (node && node->parent) node = node->parent;
  return node;
}

// Frees the node and everything below it but does not take it out of its parent's array, so call
// it for a root or for a node not yet attached.
void kxp_form_free(kxp_form_node *node) {
  if (!node) return;
  for (int i = 0; i < node->child_count; i++) kxp_form_free(node->children[i]);
  for (int i = 0; i < node->attribute_count; i++) {
    std::free(node->attributes[i].name);
    std::free(node->attributes[i].value);
  }
  std::free(node->children);
  std::free(node->attributes);
  std::free(node->name);
  std::free(node->text);
  std::free(node);
}

void kxp_form_free_all(kxp_form_node *node) { kxp_form_free(kxp_form_get_root(node)); }

// Returns the new child's position, counted from 1, or 0 on failure. The node's count changes only
// once the child and its slot exist, so a failed add leaves the tree's content as it was.
int kxp_form_add_child(kxp_form_node *node, const char *name, const char *text) {
  if (!node || !name || (g_kxp_form_may_add && !g_kxp_form_may_add())) return 0;
  kxp_form_node *child = kxp_form_init(name, text);
  if (!child) return 0;
  const int count = node->child_count + 1;
  if (!node->children || count > kFirstChildren) {
    size_t slots = static_cast<size_t>(count > kFirstChildren ? count : int{kFirstChildren});
    void *grown = std::realloc(node->children, slots * sizeof(kxp_form_node *));
    if (!grown) {
      kxp_form_free(child);
      return 0;
    }
    node->children = static_cast<kxp_form_node **>(grown);
  }
  child->parent = node;
  node->children[node->child_count] = child;
  node->child_count = count;
  return count;
}

int kxp_form_add_attribute(kxp_form_node *node, const char *name, const char *value) {
  if (!node || !name || !value || !*name || (g_kxp_form_may_add && !g_kxp_form_may_add())) return 0;
  const bool hasDouble = std::strchr(value, '"') != nullptr;
  // Either quote would end such a value early, so a value with both kinds is refused.
  if (hasDouble && std::strchr(value, '\'')) return 0;
  const char quote = hasDouble ? '\'' : '"';
  char *storedName = copy_text(name);
  size_t n = std::strlen(value);
  // Two quotes and the zero are added: say "hi" has 8 characters and takes 11 bytes.
  char *stored = static_cast<char *>(std::malloc(n + 3));
  if (!storedName || !stored) {
    std::free(storedName);
    std::free(stored);
    return 0;
  }
  stored[0] = quote;
  std::memcpy(stored + 1, value, n);
  stored[n + 1] = quote;
  stored[n + 2] = '\0';
  const int count = node->attribute_count + 1;
  if (!node->attributes || count > kFirstAttributes) {
    size_t slots = static_cast<size_t>(count > kFirstAttributes ? count : int{kFirstAttributes});
    void *grown = std::realloc(node->attributes, slots * sizeof(kxp_form_attribute));
    if (!grown) {
      std::free(storedName);
      std::free(stored);
      return 0;
    }
    node->attributes = static_cast<kxp_form_attribute *>(grown);
  }
  node->attributes[node->attribute_count] = {storedName, stored};
  node->attribute_count = count;
  return count;
}

// Writes the node and, by recursion, its children. Returns the address of the terminating zero,
// where the caller goes on writing, or null when the room runs out; part of the text may then
// already be in the buffer.
char *kxp_form_output_element(const kxp_form_node *node, char *buffer, int room, int depth) {
  if (!node || !buffer || !node->name) return nullptr;
  const int indent = 2 * depth;
  const bool named = node->name[0] != '\0';
  long long estimate = indent + 4;
  if (named) {
    estimate += static_cast<long long>(std::strlen(node->name)) + text_length(node->text);
    for (int i = 0; i < node->attribute_count; i++)
      estimate += static_cast<long long>(std::strlen(node->attributes[i].name)) +
                  value_length(node->attributes[i].value) + 2;
  }
  char *out = buffer;
  if (named && node->attribute_count == 0 && node->child_count == 0 && !node->text) {
    if (estimate + 4 + 1 > room) return nullptr;
    out = blanks(out, indent);
    *out++ = '<';
    out = write_bytes(out, node->name);
    out = write_bytes(out, "/>\n");
    *out = '\0';
    return out;
  }
  // Covers the opening tag, the text, the line feed before children and the zero, with a byte to
  // spare: at depth 0 the name r with empty text asks for 4 + 1 + 1 = 6 bytes.
  if (estimate + 1 > room) return nullptr;
  out = blanks(out, indent);
  if (named) {
    *out++ = '<';
    out = write_bytes(out, node->name);
    for (int i = 0; i < node->attribute_count; i++) {
      *out++ = ' ';
      out = write_bytes(out, node->attributes[i].name);
      *out++ = '=';
      out = write_value(out, node->attributes[i].value);
    }
    *out++ = '>';
    if (node->text) out += xml_render_text(node->text, kXmlElementText, 0, out);
  }
  if (node->child_count > 0) {
    *out++ = '\n';
    for (int i = 0; i < node->child_count; i++) {
      // Each child starts on the zero left by the one before it and is told only of the room that
      // remains.
      out = kxp_form_output_element(node->children[i], out, room - static_cast<int>(out - buffer), depth + 1);
      if (!out) return nullptr;
    }
  }
  // Without children the closing tag follows the text on the same line, so it gets no blanks.
  const int closingIndent = node->child_count > 0 ? indent : 0;
  const long long nameLength = named ? static_cast<long long>(std::strlen(node->name)) : 0;
  if ((out - buffer) + closingIndent + nameLength + 5 + 1 > room) return nullptr;
  out = blanks(out, closingIndent);
  if (named) {
    out = write_bytes(out, "</");
    out = write_bytes(out, node->name);
    out = write_bytes(out, ">\n");
  }
  *out = '\0';
  return out;
}

int kxp_form_output_all(const kxp_form_node *node, char *buffer, int size, int with_declaration) {
  if (!node || !buffer || size < 1) return 0;
  buffer[0] = '\0';
  while (node->parent) node = node->parent;
  static const char declaration[] = "<?xml version=\"1.0\"?>\n";
  int used = 0;
  if (with_declaration) {
    if (size < 25) return 0;
    std::memcpy(buffer, declaration, sizeof declaration);
    // The declaration's 22 characters are counted without its zero, so the root element overwrites
    // that zero and the text stays in one piece.
    used = static_cast<int>(sizeof declaration - 1);
  }
  char *end = kxp_form_output_element(node, buffer + used, size - used, 0);
  if (!end) return 0;
  // The zero is counted as well, which keeps 0 free to mean failure.
  return static_cast<int>(end - buffer) + 1;
}
