/* Compiled as C: the public header stays usable from C code, with the same
 * record layout as seen from C++. */
#include "kxp.h"

size_t kxp_header_check_node_size(void);
size_t kxp_header_check_owner_offset(void);

size_t kxp_header_check_node_size(void)
{
    return sizeof(kxp_dom_node);
}

size_t kxp_header_check_owner_offset(void)
{
    return offsetof(kxp_dom_node, owner);
}
