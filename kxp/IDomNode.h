// A node of a query result: name, own text, attributes in name order and
// element children. Texts are returned by reference so that result records
// can point into them for as long as the node lives.
#ifndef IDOMNODE_H
#define IDOMNODE_H

#include <string>

class IDomNode
{
public:
    virtual ~IDomNode() = default;
    virtual const std::string &GetName() const = 0;
    virtual const std::string &GetText() const = 0;
    virtual IDomNode *GetParent() const = 0;
    // Null when index is not below the child count.
    virtual IDomNode *GetChild(int index) const = 0;
    virtual int GetChildCount() const = 0;
    // Empty when index is not below the attribute count.
    virtual const std::string &GetAttributeName(int index) const = 0;
    // Empty when the node has no attribute of that name.
    virtual const std::string &GetAttribute(const std::string &name) const = 0;
    virtual int GetAttributeCount() const = 0;
};

#endif
