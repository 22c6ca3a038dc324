// Records and arrays are plain C allocations, so the caller's view stays a
// set of C structs. A record is complete (counts matching its arrays, unset
// children null) before its children are built, so that a build cut short by
// lack of memory can be freed by the same walk as a finished one.
#include "kxp_records.h"

#include <cstdlib>

namespace {

void FreeBelow(kxp_dom_node *record)
{
    for (int32_t i = 0; i < record->child_count; ++i) {
        kxp_dom_node *child = record->children[i];
        if (child == nullptr)
            continue;
        FreeBelow(child);
        free(child);
    }
    free(record->children);
    free(record->attributes);
    record->children = nullptr;
    record->attributes = nullptr;
}

bool FillChildren(kxp_dom_node *record, const IDomNode *node);

bool FillRecord(kxp_dom_node *record, const IDomNode *node, kxp_dom_node *parent)
{
    record->name = node->GetName().c_str();
    record->text = node->GetText().c_str();
    record->parent = parent;
    record->owner = const_cast<IDomNode *>(node);
    int count = node->GetAttributeCount();
    if (count > 0) {
        record->attributes = static_cast<kxp_dom_attribute *>(calloc(static_cast<size_t>(count), sizeof(kxp_dom_attribute)));
        if (record->attributes == nullptr)
            return false;
        record->attribute_count = count;
        for (int i = 0; i < count; ++i) {
            const std::string &name = node->GetAttributeName(i);
            record->attributes[i].name = name.c_str();
            record->attributes[i].value = node->GetAttribute(name).c_str();
        }
    }
    return FillChildren(record, node);
}

bool FillChildren(kxp_dom_node *record, const IDomNode *node)
{
    int count = node->GetChildCount();
    if (count <= 0)
        return true;
    record->children = static_cast<kxp_dom_node **>(calloc(static_cast<size_t>(count), sizeof(kxp_dom_node *)));
    if (record->children == nullptr)
        return false;
    record->child_count = count;
    for (int i = 0; i < count; ++i) {
        auto child = static_cast<kxp_dom_node *>(calloc(1, sizeof(kxp_dom_node)));
        if (child == nullptr)
            return false;
        record->children[i] = child;
        if (!FillRecord(child, node->GetChild(i), record))
            return false;
    }
    return true;
}

} // namespace

kxp_dom_node *kxp_records_from_tree(std::unique_ptr<IDomNode> tree)
{
    auto root = static_cast<kxp_dom_node *>(calloc(1, sizeof(kxp_dom_node)));
    if (root == nullptr)
        return nullptr;
    IDomNode *owned = tree.release();
    // The root's own texts are empty whatever the tree's root holds.
    static const char empty[] = "";
    root->name = empty;
    root->text = empty;
    root->owner = owned;
    if (!FillChildren(root, owned)) {
        kxp_records_free(root);
        return nullptr;
    }
    return root;
}

void kxp_records_free(kxp_dom_node *root)
{
    if (root == nullptr)
        return;
    delete static_cast<IDomNode *>(root->owner);
    FreeBelow(root);
    free(root);
}
