// libFuzzer target over the exports: the input's first line is an XPath
// expression, the rest the document. Every result is walked for the record
// invariants, once while its parser lives and again after its release.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kxp.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

// Reads every text so that the sanitizers see a freed or unterminated one.
size_t Walk(const kxp_dom_node *node, const kxp_dom_node *parent)
{
    Check(node != nullptr && node->parent == parent);
    Check(node->name != nullptr && node->text != nullptr);
    Check(node->attribute_count >= 0 && node->child_count >= 0);
    Check((node->attributes == nullptr) == (node->attribute_count == 0));
    Check((node->children == nullptr) == (node->child_count == 0));
    size_t seen = strlen(node->name) + strlen(node->text);
    for (int32_t i = 0; i < node->attribute_count; ++i) {
        seen += strlen(node->attributes[i].name) + strlen(node->attributes[i].value);
        // The table is ordered by name bytes and holds each name once.
        if (i > 0)
            Check(strcmp(node->attributes[i - 1].name, node->attributes[i].name) < 0);
    }
    for (int32_t i = 0; i < node->child_count; ++i)
        seen += Walk(node->children[i], node);
    return seen;
}

void CheckRoot(const kxp_dom_node *root)
{
    Check(root != nullptr);
    Check(root->name[0] == '\0' && root->text[0] == '\0' && root->attribute_count == 0);
    Walk(root, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const char *text = reinterpret_cast<const char *>(data);
    const char *newline = static_cast<const char *>(memchr(text, '\n', size));
    size_t expressionLength = newline != nullptr ? static_cast<size_t>(newline - text) : size;
    std::string expression(text, expressionLength);
    const char *document = newline != nullptr ? newline + 1 : text + size;
    int documentLength = static_cast<int>(size - (document - text));

    kxp_handle parser = kxp_initialize();
    Check(parser != nullptr);
    int parsed = kxp_parse_buffer(parser, document, documentLength);
    kxp_dom_node *asked = kxp_xpath_value(parser, expression.c_str());
    CheckRoot(asked);
    if (!parsed)
        Check(asked->child_count == 0);
    kxp_dom_node *everything = kxp_xpath_value(parser, "/ | //node() | //@* | //namespace::*");
    CheckRoot(everything);
    Check(parsed ? everything->child_count >= 2 : everything->child_count == 0);

    // Replace the document by its first half, then drop the parser: the
    // results taken so far must not notice.
    kxp_parse_buffer(parser, document, documentLength / 2);
    kxp_dom_node *half = kxp_xpath_value(parser, expression.c_str());
    CheckRoot(half);
    kxp_release(parser);

    CheckRoot(asked);
    CheckRoot(everything);
    CheckRoot(half);
    kxp_free_dom_node(asked);
    kxp_free_dom_node(everything);
    kxp_free_dom_node(half);
    return 0;
}
