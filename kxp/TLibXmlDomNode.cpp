// Accessors answer an empty text for a missing attribute name or position
// instead of passing the table's exception on to the record builder.
#include "TLibXmlDomNode.h"

namespace {

// One string for all nodes, static because callers keep the reference; a local or temporary would
// dangle on return.
const std::string &EmptyText()
{
    static const std::string empty;
    return empty;
}

} // namespace

const std::string &TLibXmlDomNode::GetName() const
{
    return name;
}

const std::string &TLibXmlDomNode::GetText() const
{
    return text;
}

IDomNode *TLibXmlDomNode::GetParent() const
{
    return parent;
}

// The pointer is borrowed: the child stays owned by this node and dies with it.
IDomNode *TLibXmlDomNode::GetChild(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= children.size())
        return nullptr;
    return children[static_cast<size_t>(index)].get();
}

int TLibXmlDomNode::GetChildCount() const
{
    return static_cast<int>(children.size());
}

const std::string &TLibXmlDomNode::GetAttributeName(int index) const
{
    try {
        return attributes.GetName(index);
    } catch (const THashTableException &) {
        return EmptyText();
    }
}

// An attribute present with an empty value gives the same answer as a missing one.
const std::string &TLibXmlDomNode::GetAttribute(const std::string &attributeName) const
{
    try {
        return attributes.Get(attributeName);
    } catch (const THashTableException &) {
        return EmptyText();
    }
}

int TLibXmlDomNode::GetAttributeCount() const
{
    return attributes.GetCount();
}

void TLibXmlDomNode::SetName(const std::string &value)
{
    name = value;
}

void TLibXmlDomNode::SetText(const std::string &value)
{
    text = value;
}

void TLibXmlDomNode::SetParent(IDomNode *value)
{
    parent = value;
}

TLibXmlDomNode *TLibXmlDomNode::AddChild(std::unique_ptr<TLibXmlDomNode> child)
{
    // The parent is set first because child is null once moved from. The returned pointer survives
    // later growth of the vector, which moves the owning pointers and not the nodes, so the parser
    // can fill a child after adding it.
    child->SetParent(this);
    children.push_back(std::move(child));
    return children.back().get();
}

void TLibXmlDomNode::AddAttribute(const std::string &attributeName, const std::string &value)
{
    // Adding "b" and then "a" puts "a" at position 0, so positions and references taken earlier
    // may no longer match; add all attributes before handing any out.
    attributes.Insert(attributeName, value);
}
