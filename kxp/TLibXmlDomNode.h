// The node tree built from a libxml2 query result. A node owns its children;
// its parent link is a plain back pointer.
#ifndef TLIBXMLDOMNODE_H
#define TLIBXMLDOMNODE_H

#include <memory>
#include <string>
#include <vector>

#include "IDomNode.h"
#include "THashTable.h"

class TLibXmlDomNode : public IDomNode
{
public:
    const std::string &GetName() const override;
    const std::string &GetText() const override;
    IDomNode *GetParent() const override;
    IDomNode *GetChild(int index) const override;
    int GetChildCount() const override;
    const std::string &GetAttributeName(int index) const override;
    const std::string &GetAttribute(const std::string &name) const override;
    int GetAttributeCount() const override;

    void SetName(const std::string &value);
    void SetText(const std::string &value);
    void SetParent(IDomNode *value);
    // Appends and takes ownership; returns the child, now parented here.
    TLibXmlDomNode *AddChild(std::unique_ptr<TLibXmlDomNode> child);
    void AddAttribute(const std::string &attributeName, const std::string &value);

private:
    std::string name;
    std::string text;
    THashTable attributes;
    std::vector<std::unique_ptr<TLibXmlDomNode>> children;
    IDomNode *parent = nullptr;
};

#endif
