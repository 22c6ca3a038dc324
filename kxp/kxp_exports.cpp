// The library's C interface over IDomParser. No exception may leave it: the
// caller is C code, so failures become the documented results.
#include <climits>
#include <new>

#include <libxml/parser.h>

#include "TLibXmlDomNode.h"
#include "TLibXmlDomParser.h"
#include "kxp.h"
#include "kxp_records.h"

namespace {

IDomParser *ParserOf(kxp_handle handle)
{
    return reinterpret_cast<IDomParser *>(handle);
}

kxp_dom_node *EmptyResult()
{
    try {
        return kxp_records_from_tree(std::make_unique<TLibXmlDomNode>());
    } catch (...) {
        return nullptr;
    }
}

} // namespace

extern "C" {

KXP_API kxp_handle KXP_CALL kxp_initialize(void)
{
    // Idempotent; libxml2's own clean-up is never called, as other parsers
    // in the process may still use it.
    xmlInitParser();
    IDomParser *parser = new (std::nothrow) TLibXmlDomParser();
    return reinterpret_cast<kxp_handle>(parser);
}

KXP_API int KXP_CALL kxp_release(kxp_handle handle)
{
    delete ParserOf(handle);
    return 1;
}

KXP_API int KXP_CALL kxp_parse_buffer(kxp_handle handle, const char *text, int length)
{
    IDomParser *parser = ParserOf(handle);
    if (parser == nullptr)
        return 0;
    try {
        if (text == nullptr || length <= 0)
            return parser->ParseMemory(std::string()) ? 1 : 0;
        return parser->ParseMemory(std::string(text, static_cast<size_t>(length))) ? 1 : 0;
    } catch (...) {
        parser->ParseMemory(std::string());
        return 0;
    }
}

KXP_API kxp_dom_node *KXP_CALL kxp_xpath_value(kxp_handle handle, const char *expression)
{
    IDomParser *parser = ParserOf(handle);
    if (parser == nullptr || expression == nullptr)
        return EmptyResult();
    try {
        std::unique_ptr<IDomNode> tree = parser->EvaluateXPath(expression);
        if (tree == nullptr)
            return EmptyResult();
        kxp_dom_node *root = kxp_records_from_tree(std::move(tree));
        return root != nullptr ? root : EmptyResult();
    } catch (...) {
        return EmptyResult();
    }
}

KXP_API void KXP_CALL kxp_free_dom_node(kxp_dom_node *root)
{
    kxp_records_free(root);
}

} // extern "C"
