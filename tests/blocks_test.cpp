// The memory blocks that hold the tables, on the platform's own block
// operations, and the loader when the platform refuses a block.
#include <gtest/gtest.h>

#include <string.h>

#include "core/blocks.h"
#include "core/lifecycle.h"
#include "core/state.h"
#include "platform/platform.h"
#include "support/library_fixture.h"

namespace {

TEST(Blocks, ZeroInitialisedOnCreationAndOnGrowth)
{
    void* block;
    ASSERT_EQ(AllocBlock(&block, 64, kBlockMoveable | kBlockZeroInit), 1);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(((unsigned char*)block)[i], 0) << i;
    memset(block, 0xAB, 64);
    ASSERT_EQ(ReallocBlock(&block, 100000, kBlockMoveable | kBlockZeroInit), 1);
    EXPECT_EQ(((unsigned char*)block)[63], 0xAB);  // the old contents move along
    for (int i = 64; i < 100000; ++i) ASSERT_EQ(((unsigned char*)block)[i], 0) << i;
    EXPECT_EQ(FreeBlock(&block), 1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(FreeBlock(&block), 1);  // a null pointer frees at once
}

TEST(Blocks, SizeZeroIsTakenAsOne)
{
    void* block;
    ASSERT_EQ(AllocBlock(&block, 0, kBlockMoveable), 1);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(ReallocBlock(&block, 0, kBlockMoveable), 1);
    EXPECT_EQ(FreeBlock(&block), 1);
}

void* RefuseReAlloc(void*, size_t, uint32_t) { return nullptr; }
void* RefuseAlloc(uint32_t, size_t) { return nullptr; }

TEST(Blocks, AFailedResizeKeepsTheOldBlock)
{
    void* block;
    ASSERT_EQ(AllocBlock(&block, 16, kBlockMoveable), 1);
    memcpy(block, "fifteen letters", 16);
    g_platform.blockReAlloc = RefuseReAlloc;
    EXPECT_EQ(ReallocBlock(&block, 1000, kBlockMoveable), 0);
    g_platform = kPlatformDefaultOps;
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ((const char*)block, "fifteen letters");
    EXPECT_EQ(FreeBlock(&block), 1);
}

TEST(Blocks, AFailedAllocationLeavesANullPointer)
{
    void* block = (void*)&block;
    g_platform.blockAlloc = RefuseAlloc;
    EXPECT_EQ(AllocBlock(&block, 16, kBlockMoveable), 0);
    g_platform = kPlatformDefaultOps;
    EXPECT_EQ(block, nullptr);
}

// The loader, when the relation table cannot be created or cannot grow,
// keeps what it has accepted and writes nothing past its block.
class LoaderWithoutMemory : public LibraryTest {
protected:
    void TearDown() override
    {
        Detach();
        g_platform = kPlatformDefaultOps;
    }

    // Attaches over the text with one platform operation replaced for the
    // length of the attach.
    template <typename Op>
    void AttachWith(const std::string& text, Op PlatformOps::*operation, Op replacement)
    {
        store_ = RegStoreParse(text.data(), text.size());
        PlatformUseRegStore(store_);
        g_platform.*operation = replacement;
        LibraryEntry(nullptr, 1, nullptr);
        g_platform.*operation = kPlatformDefaultOps.*operation;
    }
};

TEST_F(LoaderWithoutMemory, NoTableMeansNoRelations)
{
    std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\CZ\\Krovak_FiLambda]\n"
                       "\"1\"=\"Special,Krovak_FiLambda\"\n";
    AttachWith(text, &PlatformOps::blockAlloc, RefuseAlloc);
    EXPECT_EQ(g_module.relationCount, 0u);
    EXPECT_EQ(g_module.relations, nullptr);
}

TEST_F(LoaderWithoutMemory, ATableThatCannotGrowKeepsItsFirstRelation)
{
    std::string text = "REGEDIT4\n";
    for (const char* name : {"Krovak_FiLambda", "Krovak_Sevrinka", "Krovak_NatGrid"})
        text += std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\CZ\\") + name +
                "]\n\"1\"=\"Special,Krovak_FiLambda\"\n";
    AttachWith(text, &PlatformOps::blockReAlloc, RefuseReAlloc);
    // The one slot the table was created with holds the first relation read.
    EXPECT_EQ(DumpRelations(), "CZ c00002 1 2 1\n");
}

}  // namespace
