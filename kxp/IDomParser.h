// A parser that holds at most one document and answers XPath queries on it
// with node trees the caller owns.
#ifndef IDOMPARSER_H
#define IDOMPARSER_H

#include <memory>
#include <string>

#include "IDomNode.h"

class IDomParser
{
public:
    virtual ~IDomParser() = default;
    // Both parse operations drop the current document first; false leaves
    // the parser without document.
    virtual bool ParseFile(const std::string &path) = 0;
    virtual bool ParseMemory(const std::string &text) = 0;
    // A root with one child per selected node; null when there is no
    // document or the expression cannot be evaluated.
    virtual std::unique_ptr<IDomNode> EvaluateXPath(const std::string &expression) = 0;
};

#endif
