#include "device/common/file_sha256.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Digests from another implementation (Python's hashlib), not from the code under test.
TEST(FileSha256, HashesRegularFilesWithinTheBoundAndRefusesTheRest)
{
    TempFolder dir;
    dir.Write("abc", "abc");
    dir.Write("empty", "");
    dir.Write("big", std::string(70000, 'x'));  // more than one read block
    struct Case {
        std::string name;
        uint64_t bound;
        std::string sum;
    };
    const Case cases[] = {
        {"abc", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"empty", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"big", UINT64_MAX, "bca09f4a757d5571c7d9f3341d4301f3c391c090826acc1a3013c6bcb7c01722"},
        {"abc", 2, ""},  // one byte over the bound
        {"missing", UINT64_MAX, ""},
        {".", UINT64_MAX, ""},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " bound " + std::to_string(c.bound));
        std::string error;
        const std::string sum = FileSha256(dir / c.name, c.bound, &error);
        EXPECT_EQ(sum, c.sum);
        EXPECT_EQ(error.empty(), !c.sum.empty()) << error;
    }
}

}  // namespace
