// The test program embeds resources through pallimer_embed_resources (see this
// folder's CMakeLists.txt); these tests find them as the platform would.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/classes/Resources.h"

namespace {

// TResForm is the component ReadComponentResource succeeds on, while a plain TComponent fails, so
// the lookup depends on the component's class and not only on there being a form resource.
class TResForm : public TComponent {
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TResForm"; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }

private:
    std::string caption_;
};

// Publishing Caption with an empty default lets the form reader set it from the compiled resource.
PUBLISHED_PROPERTIES(TResForm, TComponent)
{
    PUBLISH_STRING(Caption, "");
}

TEST(Resources, RawDataAndBitmapsByNameInAnyCase)
{
    TResourceBlock hello = FindResource(RT_RCDATA, "hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hello.Data), hello.Size), "embedded bytes\n");
    // Lookup ignores case: "HELLO" yields the very same Data pointer as "hello", so both names
    // reach one stored block.
    EXPECT_EQ(FindResource(RT_RCDATA, "HELLO").Data, hello.Data);
    // Types are separate name spaces.
    EXPECT_FALSE(FindResource(RT_BITMAP, "HELLO"));

    // A zero-length resource still counts as found; only its Size is 0.
    TResourceBlock empty = FindResource(RT_RCDATA, "Empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.Size, 0u);

    TResourceBlock bmp = FindBitmapResource("TINY");
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp.Size, 70u);
    EXPECT_EQ(std::memcmp(bmp.Data, "BM", 2), 0);
    EXPECT_FALSE(FindBitmapResource("EXCLAM"));
}

TEST(Resources, StringTableByNumber)
{
    EXPECT_EQ(LoadResString(1), "777171");
    EXPECT_EQ(LoadResString(2), "Line one\nline two");
    EXPECT_EQ(LoadResString(17), "Caf\xE9 costs 3\\4");
    std::string v = "unchanged";
    // FindResString tells an entry whose text is empty (20: returns true and sets v to "") from a
    // missing one (3: returns false), while LoadResString gives "" for both.
    EXPECT_TRUE(FindResString(20, v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(FindResString(3, v));
    EXPECT_EQ(LoadResString(3), "");
}

TEST(Resources, StringTableSourceFormat)
{
    // The table mixes a comment line, leading blanks, a tab separator with an escaped \t, a line
    // without a number, a number one past the 32-bit range (4294967296 = 2^32) and a final entry
    // with neither text nor newline.
    const char table[] = "; comment\r\n  300 padded\r\n301\tTabbed \\t\r\nbad line\n4294967296 too big\n302";
    // sizeof counts the terminating NUL, so subtracting 1 passes only the table text.
    RegisterStringTable(table, sizeof table - 1);
    EXPECT_EQ(LoadResString(300), "padded");
    EXPECT_EQ(LoadResString(301), "Tabbed \t");
    EXPECT_EQ(LoadResString(302), "");
    std::string v;
    EXPECT_TRUE(FindResString(302, v));
}

TEST(Resources, ResourceStreamsAndFormsCompiledByTheBuild)
{
    TResourceStream s("TRESFORM", RT_RCDATA);
    char sig[4];
    s.ReadBuffer(sig, 4);
    EXPECT_EQ(std::string(sig, 4), "TPF0");
    EXPECT_THROW(TResourceStream("NOSUCH", RT_RCDATA), EResNotFound);
    try {
        TResourceStream missing("TFORM9", RT_RCDATA);
    } catch (const EResNotFound& e) {
        // The not-found message names the resource that was asked for.
        EXPECT_EQ(e.Message(), "Resource TFORM9 not found");
    }

    TResForm form(nullptr);
    ASSERT_TRUE(ReadComponentResource(&form));
    EXPECT_EQ(form.Name(), "ResForm1");
    EXPECT_EQ(form.Caption(), "From a resource");
    TComponent other(nullptr);
    EXPECT_FALSE(ReadComponentResource(&other));
}

}  // namespace
