// Conversion of a query's node tree into the records that cross the library
// boundary, and their release.
#ifndef KXP_RECORDS_H
#define KXP_RECORDS_H

#include <memory>

#include "IDomNode.h"
#include "kxp.h"

// The root record of a result; it takes the tree over and points into its
// strings. Null only when memory runs out (the tree is then deleted).
kxp_dom_node *kxp_records_from_tree(std::unique_ptr<IDomNode> tree);

// Deletes the tree the root owns and every record and array below it.
void kxp_records_free(kxp_dom_node *root);

#endif
