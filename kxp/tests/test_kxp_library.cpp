// The shared library as the PC program loads it: by file, looking up the
// five exports by name, with nothing of the object model visible.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "kxp.h"

TEST(KxpLibrary, LoadsAndAnswersThroughItsFiveExports)
{
    void *library = dlopen(KXP_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    auto initialize = reinterpret_cast<kxp_handle (*)()>(dlsym(library, "kxp_initialize"));
    auto parse = reinterpret_cast<int (*)(kxp_handle, const char *, int)>(dlsym(library, "kxp_parse_buffer"));
    auto query = reinterpret_cast<kxp_dom_node *(*)(kxp_handle, const char *)>(dlsym(library, "kxp_xpath_value"));
    auto free_node = reinterpret_cast<void (*)(kxp_dom_node *)>(dlsym(library, "kxp_free_dom_node"));
    auto release = reinterpret_cast<int (*)(kxp_handle)>(dlsym(library, "kxp_release"));
    ASSERT_TRUE(initialize && parse && query && free_node && release);

    kxp_handle parser = initialize();
    ASSERT_NE(parser, nullptr);
    const char reply[] = "<command_set_result><command><result><success/></result></command></command_set_result>";
    EXPECT_EQ(parse(parser, reply, static_cast<int>(sizeof reply - 1)), 1);
    kxp_dom_node *result = query(parser, "/command_set_result/command/result/success");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->child_count, 1);
    EXPECT_EQ(release(parser), 1);
    free_node(result);

    // The object model stays inside the library.
    EXPECT_EQ(dlsym(library, "_ZTV16TLibXmlDomParser"), nullptr);
    EXPECT_EQ(dlsym(library, "_ZN10THashTable6InsertERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_"), nullptr);
    EXPECT_EQ(dlsym(library, "_Z21kxp_records_from_treeSt10unique_ptrI8IDomNodeSt14default_deleteIS0_EE"), nullptr);
    dlclose(library);
}
